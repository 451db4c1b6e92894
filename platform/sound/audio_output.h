#pragma once
// Sound output: sounds a looping ring of 44100 Hz 16-bit stereo PCM at a chosen playback rate.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

constexpr int kOutputRate = 44100;
constexpr uint32_t kUnityGain = 65536;

// Reads a looping ring of 44100 Hz S16 stereo frames at a playback rate by linear interpolation.
// The SDL callback and the fake share it, so both sound the ring alike. One reader thread.
class RingReader {
 public:
  RingReader(const uint8_t* ring, uint32_t ring_bytes);
  void SetRate(int hz);         // clamped to 100..100000
  void SetGain(uint32_t gain);  // kUnityGain = unchanged samples
  // Writes up to `frames` output frames, never reading ring bytes at or beyond `available`
  // (an absolute count of bytes written into the ring). Returns the frames written.
  size_t Render(int16_t* out, size_t frames, uint64_t available);
  // Ring bytes consumed since the start: monotonic, a multiple of 4.
  uint64_t PlayedBytes() const { return played_.load(std::memory_order_acquire); }

 private:
  size_t Copy(int16_t* out, size_t frames, uint64_t avail_frames, uint32_t gain);

  const int16_t* ring_;
  uint64_t ring_frames_;
  uint64_t pos_ = 0;  // absolute ring frame position, 32.32 fixed point
  std::atomic<uint64_t> step_;
  std::atomic<uint32_t> gain_{kUnityGain};
  std::atomic<uint64_t> played_{0};
};

// A sound device playing one ring. Every call but the constructor comes from one thread.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts sounding the ring in a loop from its first byte.
  virtual void Start() = 0;
  // The next `bytes` bytes of the ring (after those submitted before) are ready to be sounded.
  virtual void Submit(uint32_t bytes) = 0;
  // Ring bytes sounded since Start: monotonic, a multiple of 4.
  virtual uint64_t PlayedBytes() = 0;
  // Ring bytes the device has taken since Start, sounded or still in its buffer: what the ring
  // may be refilled behind. Monotonic, a multiple of 4, never below PlayedBytes.
  virtual uint64_t TakenBytes() { return PlayedBytes(); }
  virtual void SetRate(int hz) = 0;
  virtual void SetGain(uint32_t gain) = 0;
  // Called on the device's thread each time it has taken ring bytes, with the bytes it has taken
  // in all, so that a refill need not poll for room. Set before Start.
  void OnConsumed(std::function<void(uint64_t taken)> consumed) { consumed_ = std::move(consumed); }

 protected:
  void TellConsumed(uint64_t taken) {
    if (consumed_) consumed_(taken);
  }

 private:
  std::function<void(uint64_t)> consumed_;
};

using AudioOutputFactory = std::unique_ptr<AudioOutput> (*)(const uint8_t* ring, uint32_t ring_bytes);

// Opens the default sound device (SDL) for the ring; null when no device opens. Its buffer is
// short, for interface sounds that must start at once.
std::unique_ptr<AudioOutput> OpenAudioOutput(const uint8_t* ring, uint32_t ring_bytes);
// The same for music, whose ring holds far more than the device's buffer: a buffer of about
// 186 ms, so the device wakes eight times less often. Its played bytes move on smoothly within
// each buffer's time rather than by whole buffers.
std::unique_ptr<AudioOutput> OpenMusicOutput(const uint8_t* ring, uint32_t ring_bytes);

// Ring bytes heard by now, when the device took `taken` bytes at `at` (ns) on top of `before`
// for a buffer that sounds for `buffer_ns`: what was taken, spread over the buffer's time.
// Never above before + taken; a multiple of 4.
uint64_t HeardBytes(uint64_t before, uint64_t taken, int64_t at, int64_t buffer_ns, int64_t now);

// In-memory output on a virtual clock: Advance renders as the device callback would and keeps
// what was sounded.
class FakeAudioOutput : public AudioOutput {
 public:
  FakeAudioOutput(const uint8_t* ring, uint32_t ring_bytes) : reader_(ring, ring_bytes) {}
  void Start() override { started_ = true; }
  void Submit(uint32_t bytes) override { submitted_ += bytes; }  // may come from another thread
  uint64_t PlayedBytes() override { return reader_.PlayedBytes(); }
  void SetRate(int hz) override { rate_ = hz; reader_.SetRate(hz); }
  void SetGain(uint32_t gain) override { reader_.SetGain(gain); }

  // Sounds `frames` output frames (nothing before Start); returns the frames that had data.
  size_t Advance(size_t frames);
  bool started() const { return started_; }
  int rate() const { return rate_; }
  uint64_t submitted() const { return submitted_; }
  const std::vector<int16_t>& sounded() const { return sounded_; }

 private:
  RingReader reader_;
  bool started_ = false;
  int rate_ = kOutputRate;
  std::atomic<uint64_t> submitted_{0};
  std::vector<int16_t> sounded_;
};

}  // namespace platform
