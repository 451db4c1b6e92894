#pragma once
// The sound player: decodes one title into a looping ring of 44100 Hz 16-bit stereo a little
// ahead of the output's play position, on a thread woken every 30 ms. Exports run on the
// caller's thread and hand requests over as single atomic values; PlayerTick runs on the
// player thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kom/channel.h"
#include "kom/decoder.h"
#include "platform/sound/audio_output.h"

namespace kom {

constexpr int32_t kRingBytes = layout::kAudioRingSize;  // 0.8 s
constexpr int32_t kBlock20ms = 3528;       // output bytes of 20 ms
constexpr int32_t kBytesPerMs = 176;
constexpr int32_t kStartFill = kRingBytes / 4;
// What the Play calls answer when no sound output opens: the title itself is not at fault.
constexpr int kPlayNoOutput = 3000;

// What a player needs from outside: where its ring lies and how it sounds.
struct PlayerEnvironment {
  // The ring (kRingBytes) and the word before it that shows the play offset; called by Init.
  std::function<uint8_t*()> ring;
  bool offset_word_before_ring = false;
  std::function<std::unique_ptr<platform::AudioOutput>(const uint8_t*, uint32_t)> open_output;
  std::function<uint32_t()> gain;  // platform::kUnityGain = full
  bool frees_decoder = false;      // releasing a title also frees every file stream
};

// Source bytes that make 20 ms of output (rate classes of the player).
int32_t SourceStep(int rate, bool stereo);
// Expands the source bytes at the start of `block` to `out_bytes` of 44100 Hz stereo in place.
void ExpandTo44k(uint8_t* block, int32_t out_bytes, int32_t step, bool stereo);
// Reverses the order of the 4-byte frames of a block.
void ReverseFrames(uint8_t* block, int32_t bytes);

class SoundPlayer {
 public:
  explicit SoundPlayer(PlayerEnvironment environment);
  ~SoundPlayer();

  // Stops any title, opens the output and (when asked) starts the player thread; false when no
  // output opens.
  bool Init(bool start_thread = true);
  // Stops the thread and releases stream and output.
  void Close();
  // Opens a file title (value 1 loops). 1 started; 0 cannot open (position 1000); 2000 fault;
  // kPlayNoOutput when no sound output opens (position 1000, the file is not looked at).
  int PlayFile(const std::string& path, int value, bool start_thread = true);
  // Plays a WAV file that is still being written, whose final size is `final_bytes`; 1 started,
  // kPlayNoOutput when no sound output opens.
  int PlayGrowingFile(const std::string& path, int final_bytes, bool start_thread = true);
  // Plays a stream that the caller registered with the decoder; the player frees it.
  int PlayHandle(DecoderHandle handle, bool start_thread = true);

  // One player tick (the thread calls it every 30 ms until the output starts and while the ring
  // has room; with the ring full, when the output has taken 160 ms more or a request came;
  // tests call it on a virtual clock).
  void PlayerTick();

  int Position() const { return position_; }
  void SetPosition(int value) { position_ = value; }
  int PlayTime() const { return play_time_; }
  void Pitch(int rate);
  void Seek(int percent);
  void Jog(int flag) { reverse_ = flag; }
  int State() const { return state_; }
  bool Running() const { return thread_running_; }
  // Bytes of the title sounded so far (played bytes plus the seek offset).
  int64_t SoundedBytes() const { return sounded_; }
  int64_t TitleLength() const { return title_length_; }
  int RequestedRate() const { return requested_rate_; }

 private:
  int OpenTitle(DecoderHandle handle, int value);
  // Title length, time and per-mille divisor from the stream's length in source bytes.
  void SetTitleLength(int64_t source_bytes);
  // Takes up a length that the decoder has learnt since the title opened.
  void FollowLength();
  // A title whose estimated length has run out while its decoder still gives sound plays on.
  bool SoundGoesOn() const;
  void StartThread();
  void PlayerThread();
  void SignalStop();  // asks the player thread to end (from either thread)
  void Wake();        // asks the player thread for a tick now (from any thread)
  void ReleasePlayer();
  void ApplySeek(int64_t played);
  // Play offset, time and position; false when the title is over.
  bool Report(int64_t played);
  void Refill(int64_t taken);
  void WriteRingOffset(int32_t value);
  void FillPiece(int32_t at, int32_t bytes, int64_t source_position);
  bool DecodeForward(uint8_t* piece, int32_t bytes);
  void DecodeBackwards(uint8_t* piece, int32_t bytes, int64_t source_position);
  void ReadGrabFile(uint8_t* piece, int32_t bytes, int64_t file_offset);
  int64_t ToSourceBytes(int64_t output_bytes) const;
  int32_t DecodeInto(uint8_t* buffer, int64_t source_bytes);

  PlayerEnvironment env_;
  uint8_t* ring_ = nullptr;
  std::unique_ptr<platform::AudioOutput> output_;

  std::thread thread_;
  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  bool stop_event_ = false;  // guarded by stop_mutex_; private to this process
  bool woken_ = false;       // guarded by stop_mutex_: a tick is due now
  // Ring bytes the output has taken in all (its thread writes it), and how many it must have
  // taken before it wakes the player thread for the next tick.
  std::atomic<int64_t> taken_{0}, wake_taken_{0};
  bool ring_full_ = false;  // the last tick left no room for a refill block (player thread)
  std::atomic<bool> thread_running_{false};

  std::atomic<int> state_{0};
  std::atomic<int> stop_flag_{0};
  std::atomic<int> position_{0};
  std::atomic<int> play_time_{0};
  std::atomic<int> requested_rate_{44100};
  std::atomic<int> reverse_{0};
  std::atomic<int> seek_request_{0};
  std::atomic<int> seek_percent_{0};
  std::atomic<int64_t> sounded_{0};

  DecoderHandle stream_ = 0;
  bool grab_mode_ = false;
  std::string grab_file_;
  int64_t grab_shift_ = 0;  // file bytes ahead of the filled count (moved by seeks)
  bool loop_ = false;
  int applied_rate_ = 44100;
  int64_t title_length_ = 0;
  int64_t divisor_ = 1;
  int64_t offset_ = 0;
  int64_t filled_ = 0;
  bool stereo_ = true;
  int32_t step_ = kBlock20ms;
  int source_frame_bytes_ = 4;
  int source_rate_ = 44100;
  int64_t source_length_ = 0;  // the stream's length as last told, in source bytes
  bool source_dry_ = false;    // the forward decoder has given all it has
  bool fault_ = false;
};

}  // namespace kom
