/*
 * Plays a looping PCM ring through SDL and keeps account of how much of it was consumed. Submit
 * raises an absolute byte count and wakes the device callback, whose Fill renders through
 * RingReader up to that count, pads with silence and reports the total taken. Positions count from
 * the start of playback and are reduced to the ring's size only when indexing. The ring is
 * borrowed, so it must outlive the output. Open has to succeed before Start.
 */
#include "platform/sound/audio_output.h"
#include "platform/sound/sound_library_messages.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <chrono>
#include <cstring>

namespace platform {

namespace {
constexpr int kMinRate = 100;
constexpr int kMaxRate = 100000;

// Ring frames to advance per output frame, in 32.32 fixed point: 22050 Hz gives 0.5 (1 << 31) and
// 88200 Hz gives 2.0 (2 << 32).
uint64_t StepFor(int hz) {
  hz = std::clamp(hz, kMinRate, kMaxRate);
  return (uint64_t(hz) << 32) / kOutputRate;
}
}  // namespace

// A stereo frame takes 4 bytes. At least one frame is assumed, so that the modulo by ring_frames_
// never divides by zero.
RingReader::RingReader(const uint8_t* ring, uint32_t ring_bytes)
    : ring_(reinterpret_cast<const int16_t*>(ring)),
      ring_frames_(std::max<uint64_t>(ring_bytes / 4, 1)),
      step_(StepFor(kOutputRate)) {}

void RingReader::SetRate(int hz) { step_.store(StepFor(hz), std::memory_order_relaxed); }

void RingReader::SetGain(uint32_t gain) {
  // Capped at unity, so scaling can only shrink a sample and needs no clipping to 16 bits.
  gain_.store(std::min(gain, kUnityGain), std::memory_order_relaxed);
}

// At the ring's own rate the frames are the ring's bytes: copied a run at a time, then scaled.
size_t RingReader::Copy(int16_t* out, size_t frames, uint64_t avail_frames, uint32_t gain) {
  size_t k = 0;
  while (k < frames) {
    const uint64_t i = pos_ >> 32;
    if (i >= avail_frames) break;
    const uint64_t at = i % ring_frames_;
    // A run ends at the request, at the submitted data or at the ring's end, whichever comes
    // first. At frame 90 of a 100-frame ring, with 125 frames available and 40 wanted, the runs
    // are 10 and then 25 frames, 35 in all.
    const size_t run = size_t(std::min<uint64_t>({frames - k, avail_frames - i, ring_frames_ - at}));
    std::memcpy(out + 2 * k, ring_ + at * 2, run * 4);
    if (gain != kUnityGain)
      for (int16_t* s = out + 2 * k; s != out + 2 * (k + run); ++s) *s = int16_t((int32_t{*s} * int64_t{gain}) >> 16);
    k += run;
    pos_ += uint64_t(run) << 32;
  }
  // Release pairs with the acquire in PlayedBytes: whoever sees the new count knows the reader is
  // done with those bytes.
  played_.store((pos_ >> 32) * 4, std::memory_order_release);
  return k;
}

size_t RingReader::Render(int16_t* out, size_t frames, uint64_t available) {
  const uint64_t avail_frames = available / 4;
  const uint64_t step = step_.load(std::memory_order_relaxed);
  const uint32_t gain = gain_.load(std::memory_order_relaxed);
  // The rate alone is not enough. After another rate the position may lie between two frames, and
  // copying would ignore that fraction, so the loop below goes on interpolating.
  if (step == StepFor(kOutputRate) && uint32_t(pos_) == 0) return Copy(out, frames, avail_frames, gain);
  size_t k = 0;
  for (; k < frames; ++k) {
    const uint64_t i = pos_ >> 32;
    const uint32_t frac = uint32_t(pos_);
    // Between two frames the next one is needed too; exactly on a frame, the last available one
    // can sound by itself.
    if (i >= avail_frames || (frac != 0 && i + 1 >= avail_frames)) break;
    const int16_t* a = ring_ + (i % ring_frames_) * 2;
    int32_t left = a[0];
    int32_t right = a[1];
    if (frac != 0) {
      const int16_t* b = ring_ + ((i + 1) % ring_frames_) * 2;
      // The 64-bit product is needed because a 17-bit difference meets a 32-bit fraction. At 0.75
      // between 0 and 10 the result is 7; the shift rounds down, so 0 to -10 gives -8.
      left += int32_t((int64_t(b[0] - left) * frac) >> 32);
      right += int32_t((int64_t(b[1] - right) * frac) >> 32);
    }
    if (gain != kUnityGain) {
      left = int32_t((int64_t(left) * gain) >> 16);
      right = int32_t((int64_t(right) * gain) >> 16);
    }
    out[2 * k] = int16_t(left);
    out[2 * k + 1] = int16_t(right);
    pos_ += step;
  }
  played_.store((pos_ >> 32) * 4, std::memory_order_release);
  return k;
}

uint64_t HeardBytes(uint64_t before, uint64_t taken, int64_t at, int64_t buffer_ns, int64_t now) {
  // With an unknown buffer time, or once that time has passed, everything taken counts as heard.
  if (buffer_ns <= 0 || now - at >= buffer_ns) return before + taken;
  // A clock reading from before the take counts as no time passed, so the result never falls below
  // a whole-frame `before`.
  const int64_t elapsed = std::max<int64_t>(now - at, 0);
  const uint64_t part = uint64_t((static_cast<__int128>(taken) * elapsed) / buffer_ns);
  // Rounds down to whole frames. With 16384 bytes taken on top of 1000, half the buffer's time
  // gives 1000 + 8192 = 9192.
  return (before + part) & ~uint64_t(3);
}

size_t FakeAudioOutput::Advance(size_t frames) {
  if (!started_) return 0;
  std::vector<int16_t> block(frames * 2, 0);
  const size_t got = reader_.Render(block.data(), frames, submitted_);
  // Only frames that had data are kept; the silent rest of the block is not recorded.
  sounded_.insert(sounded_.end(), block.begin(), block.begin() + got * 2);
  TellConsumed(reader_.PlayedBytes());
  return got;
}

namespace {

// End-to-end tests name a folder in TUNEGARDEN_DISK_AUDIO and pick SDL's "disk" driver: each
// process then writes what it sounds to <folder>/<process name>.raw (rewritten at each open).
void NameDiskAudioFile() {
  const char* folder = std::getenv("TUNEGARDEN_DISK_AUDIO");
  if (!folder || !*folder) return;
  const std::string file = std::string(folder) + "/" + program_invocation_short_name + ".raw";
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
}

// The SDL device: its callback sounds the ring. When the player has not yet written the bytes
// due next, the callback waits a little for them rather than sounding stale ring content.
class SdlAudioOutput : public AudioOutput {
 public:
  SdlAudioOutput(const uint8_t* ring, uint32_t ring_bytes, uint16_t buffer_frames, bool smooth)
      : reader_(ring, ring_bytes), buffer_frames_(buffer_frames), smooth_(smooth) {}
  // Raising closing_ first lets a callback that waits for data leave at once, as
  // SDL_CloseAudioDevice waits for a running callback to end. The flag is set under the mutex so
  // that the wake-up cannot slip in between the callback's check and its sleep.
  ~SdlAudioOutput() override {
    if (device_ != 0) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
      }
      cv_.notify_all();
      SDL_CloseAudioDevice(device_);
    }
    if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open() {
    // Both calls come before SDL starts its audio, since the driver reads the variable and the
    // sound library prints its messages while being opened.
    NameDiskAudioFile();
    SilenceSoundLibraryMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    sdl_audio_ = true;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = buffer_frames_;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes to the format are allowed, so SDL converts where the device differs and Fill can
    // count on 4-byte frames.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // 1024 frames at 44100 Hz make about 23.2 ms. If this stays 0, HeardBytes reports each take as
    // heard at once.
    if (device_ != 0 && have.freq > 0) buffer_ns_ = int64_t(have.samples) * 1000000000 / have.freq;
    return device_ != 0;
  }

  void Start() override { SDL_PauseAudioDevice(device_, 0); }
  void Submit(uint32_t bytes) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      available_ += bytes;
    }
    cv_.notify_all();
  }
  uint64_t PlayedBytes() override {
    if (!smooth_) return reader_.PlayedBytes();
    // The take's start, size and time are only meaningful together, so they are read under one
    // lock.
    std::lock_guard<std::mutex> lock(heard_mutex_);
    return HeardBytes(before_, taken_, taken_at_, buffer_ns_, NowNs());
  }
  uint64_t TakenBytes() override { return reader_.PlayedBytes(); }
  void SetRate(int hz) override { reader_.SetRate(hz); }
  void SetGain(uint32_t gain) override { reader_.SetGain(gain); }

 private:
  static int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  static void Callback(void* self, Uint8* stream, int len) {
    static_cast<SdlAudioOutput*>(self)->Fill(reinterpret_cast<int16_t*>(stream), size_t(len) / 4);
  }

  void Fill(int16_t* out, size_t frames) {
    const uint64_t before = reader_.PlayedBytes();
    size_t done = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (done < frames) {
        done += reader_.Render(out + done * 2, frames - done, available_);
        if (done == frames || closing_) break;
        const uint64_t seen = available_;
        // Sleeps until Submit adds bytes or the output closes. Each arrival that still leaves the
        // buffer short starts a new wait of up to 100 ms; a wait that runs out leaves the rest of
        // the buffer silent.
        if (!cv_.wait_for(lock, std::chrono::milliseconds(100),
                          [&] { return closing_ || available_ != seen; })) {
          break;
        }
      }
    }
    std::memset(out + done * 2, 0, (frames - done) * 4);
    {
      std::lock_guard<std::mutex> lock(heard_mutex_);
      before_ = before;
      taken_ = reader_.PlayedBytes() - before;
      // Read after any waiting, so the spreading starts when the buffer is handed over and not
      // when it was asked for.
      taken_at_ = NowNs();
    }
    // Called with neither mutex held, so the listener may call Submit or PlayedBytes without
    // deadlock. Reading taken_ unlocked is fine here because only this thread writes it.
    TellConsumed(before + taken_);
  }

  RingReader reader_;
  const uint16_t buffer_frames_;
  const bool smooth_;
  SDL_AudioDeviceID device_ = 0;
  bool sdl_audio_ = false;
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t available_ = 0;
  bool closing_ = false;
  // What the last callback took, and when: PlayedBytes spreads it over the buffer's time.
  std::mutex heard_mutex_;
  uint64_t before_ = 0, taken_ = 0;
  int64_t taken_at_ = 0, buffer_ns_ = 0;
};

std::unique_ptr<AudioOutput> OpenSdlOutput(const uint8_t* ring, uint32_t ring_bytes,
                                           uint16_t buffer_frames, bool smooth) {
  auto output = std::make_unique<SdlAudioOutput>(ring, ring_bytes, buffer_frames, smooth);
  // On failure the destructor undoes as much as Open had done, guided by device_ and sdl_audio_.
  if (!output->Open()) return nullptr;
  return output;
}

}  // namespace

std::unique_ptr<AudioOutput> OpenAudioOutput(const uint8_t* ring, uint32_t ring_bytes) {
  return OpenSdlOutput(ring, ring_bytes, 1024, false);
}

std::unique_ptr<AudioOutput> OpenMusicOutput(const uint8_t* ring, uint32_t ring_bytes) {
  return OpenSdlOutput(ring, ring_bytes, 8192, true);
}

}  // namespace platform
