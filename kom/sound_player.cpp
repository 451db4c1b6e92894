#include "kom/sound_player.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace kom {

namespace {

constexpr int32_t kRefillBlock = 7056;    // 40 ms
constexpr int32_t kMaxRefill = 42336;     // 240 ms a tick
constexpr int32_t kRefillGuard = 26000;   // kept free behind the play position
constexpr int64_t kSeekLead = 70560;      // half a ring: what sounds before a seek is heard
constexpr int32_t kIdleOffset = 1800;     // play offset shown while the output has not moved
constexpr int32_t kWavHeader = 44;
constexpr auto kTickPeriod = std::chrono::milliseconds(30);
// While the output runs the player ticks when it has taken this much since the last tick (room
// for four refill blocks) or a request came; kOutputWait bounds the wait should it stall.
constexpr int64_t kWakeRoom = 4 * kRefillBlock;
constexpr auto kOutputWait = std::chrono::milliseconds(250);
constexpr int kGrabTries = 12;
constexpr auto kGrabRetry = std::chrono::milliseconds(4);

int64_t PositiveMod(int64_t value, int64_t modulus) {
  const int64_t m = value % modulus;
  return m < 0 ? m + modulus : m;
}

void PutFrame(uint8_t* at, const uint8_t* frame, int bytes) { std::memcpy(at, frame, bytes); }

// 8000 Hz class: per 441 output frames 80 source frames: the first once, then each pair as
// 5 and 6 copies. Worked from the last group back so no source is overwritten before it is read.
void ExpandEightKilohertz(uint8_t* block, int32_t out_bytes, bool stereo) {
  const int unit = stereo ? 4 : 2;
  const int32_t groups = out_bytes / 1764;
  for (int32_t g = groups - 1; g >= 0; --g) {
    const uint8_t* src = block + g * 80 * unit;
    uint8_t* out = block + g * 1764;
    uint8_t first[4];
    std::memcpy(first, src, unit);
    for (int p = 39; p >= 0; --p) {
      uint8_t a[4], b[4];
      std::memcpy(a, src + 2 * p * unit, unit);
      std::memcpy(b, src + (2 * p + 1) * unit, unit);
      if (!stereo) std::memcpy(a + 2, a, 2), std::memcpy(b + 2, b, 2);
      uint8_t* pair = out + (1 + 11 * p) * 4;
      for (int k = 10; k >= 5; --k) PutFrame(pair + k * 4, b, 4);
      for (int k = 4; k >= 0; --k) PutFrame(pair + k * 4, a, 4);
    }
    if (!stereo) std::memcpy(first + 2, first, 2);
    PutFrame(out, first, 4);
  }
}

}  // namespace

int32_t SourceStep(int rate, bool stereo) {
  int32_t step = rate >= 33000 ? 3528 : rate >= 16000 ? 1764 : rate >= 9000 ? 882 : 640;
  return stereo ? step : step / 2;
}

void ExpandTo44k(uint8_t* block, int32_t out_bytes, int32_t step, bool stereo) {
  if (step == kBlock20ms) return;
  if (step == 640 || step == 320) return ExpandEightKilohertz(block, out_bytes, stereo);
  const int32_t ratio = kBlock20ms / step;  // copies of each source unit
  const int unit = stereo ? 4 : 2;
  const int32_t units = out_bytes / (unit * ratio);
  for (int32_t i = units - 1; i >= 0; --i) {
    uint8_t value[4];
    std::memcpy(value, block + i * unit, unit);
    for (int32_t k = ratio - 1; k >= 0; --k) PutFrame(block + (i * ratio + k) * unit, value, unit);
  }
}

void ReverseFrames(uint8_t* block, int32_t bytes) {
  const int32_t frames = bytes / 4;
  for (int32_t i = 0; i < frames / 2; ++i) {
    uint8_t a[4];
    std::memcpy(a, block + i * 4, 4);
    std::memcpy(block + i * 4, block + (frames - 1 - i) * 4, 4);
    std::memcpy(block + (frames - 1 - i) * 4, a, 4);
  }
}

SoundPlayer::SoundPlayer(PlayerEnvironment environment) : env_(std::move(environment)) {}

SoundPlayer::~SoundPlayer() { Close(); }

bool SoundPlayer::Init(bool start_thread) {
  Close();
  ring_ = env_.ring ? env_.ring() : nullptr;
  if (ring_ == nullptr) return false;
  filled_ = 0;
  ring_full_ = false;
  offset_ = 0;
  sounded_ = 0;
  applied_rate_ = platform::kOutputRate;
  output_ = env_.open_output ? env_.open_output(ring_, kRingBytes) : nullptr;
  if (!output_) {
    if (env_.frees_decoder) BASSDEC_Free();
    return false;
  }
  taken_ = 0;
  wake_taken_ = kWakeRoom;
  output_->OnConsumed([this](uint64_t taken) {
    taken_ = int64_t(taken);
    if (int64_t(taken) >= wake_taken_) Wake();
  });
  if (start_thread) StartThread();
  return true;
}

void SoundPlayer::StartThread() {
  {
    std::lock_guard<std::mutex> lock(stop_mutex_);
    stop_event_ = false;
  }
  stop_flag_ = 0;
  thread_running_ = true;
  thread_ = std::thread(&SoundPlayer::PlayerThread, this);
}

void SoundPlayer::PlayerThread() {
  auto last_tick = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(stop_mutex_);
      // Until the output starts, and while the ring has room, the ticks come every period; a
      // full ring waits for the output to take bytes, which makes room and a new position.
      const auto wait = state_ == 2 && ring_full_ ? kOutputWait : kTickPeriod;
      stop_cv_.wait_for(lock, wait, [this] { return stop_event_ || woken_; });
      // A device faster than playback (a file writer) would wake it at once: ticks stay at
      // least a period apart, so that each position stands a while.
      stop_cv_.wait_until(lock, last_tick + kTickPeriod, [this] { return stop_event_; });
      if (stop_event_) break;
      woken_ = false;
    }
    last_tick = std::chrono::steady_clock::now();
    wake_taken_ = taken_ + kWakeRoom;
    if (stop_flag_ > 0) break;
    PlayerTick();
  }
  ReleasePlayer();  // the device stops reading the ring before it is cleared
  if (ring_ != nullptr) std::memset(ring_, 0, kRingBytes);
  WriteRingOffset(0);
  seek_request_ = 0;
  seek_percent_ = 0;
  state_ = 0;
  stop_flag_ = 0;
  thread_running_ = false;
}

void SoundPlayer::Close() {
  state_ = 0;
  stop_flag_ = 0;
  if (thread_.joinable()) {
    SignalStop();
    thread_.join();
  }
  ReleasePlayer();
  play_time_ = 0;  // after the thread, whose last tick may still have set it
}

void SoundPlayer::ReleasePlayer() {
  if (stream_ != 0) BASSDEC_StreamFree(stream_);
  stream_ = 0;
  if (env_.frees_decoder) BASSDEC_Free();
  output_.reset();
}

void SoundPlayer::Wake() {
  {
    std::lock_guard<std::mutex> lock(stop_mutex_);
    woken_ = true;
  }
  stop_cv_.notify_all();
}

void SoundPlayer::SignalStop() {
  stop_flag_ = 1;
  {
    std::lock_guard<std::mutex> lock(stop_mutex_);
    stop_event_ = true;
  }
  stop_cv_.notify_all();
}

int SoundPlayer::PlayFile(const std::string& path, int value, bool start_thread) {
  if (!Init(start_thread)) {
    position_ = 1000;
    return kPlayNoOutput;
  }
  grab_mode_ = false;
  filled_ = 0;
  position_ = 0;
  DecoderHandle handle = 0;
  try {
    handle = BASSDEC_StreamInitialize(0, path.c_str(), 0, 0, kStreamDecode);
  } catch (...) {
    stream_ = 0;
    BASSDEC_Free();
    return 2000;
  }
  if (handle == 0) {
    Close();  // nothing to play: the sound device is not kept
    position_ = 1000;
    return 0;
  }
  BASSDEC_ChannelSetLooping(handle, value == 1);
  return OpenTitle(handle, value);
}

int SoundPlayer::PlayHandle(DecoderHandle handle, bool start_thread) {
  if (!Init(start_thread)) {
    BASSDEC_StreamFree(handle);
    position_ = 1000;
    return kPlayNoOutput;
  }
  grab_mode_ = false;
  position_ = 0;
  return OpenTitle(handle, 0);
}

int SoundPlayer::OpenTitle(DecoderHandle handle, int value) {
  loop_ = value == 1;
  int rate = 0, flags = 0;
  const int64_t length = BASSDEC_StreamGetLength(handle, 0);
  if (length < 0 || !BASSDEC_ChannelGetInfo(handle, &rate, &flags) || rate <= 0) {
    BASSDEC_StreamFree(handle);
    Close();
    position_ = 1000;
    return 0;
  }
  const int channels = (flags & kChannelMono) ? 1 : 2;
  stereo_ = channels == 2;
  step_ = SourceStep(rate, stereo_);
  source_frame_bytes_ = 2 * channels;
  source_rate_ = rate;
  source_dry_ = false;
  SetTitleLength(length);
  stream_ = handle;
  state_ = 1;
  return 1;
}

void SoundPlayer::SetTitleLength(int64_t source_bytes) {
  source_length_ = source_bytes;
  // Output bytes exactly as the expansion makes them (also right for the 8000 Hz class).
  title_length_ = source_bytes * kBlock20ms / step_;
  const int64_t title_ms = source_bytes / std::max(1, source_rate_ * source_frame_bytes_ / 1000);
  divisor_ = std::max<int64_t>(1, title_ms / 125 * 22);
}

// A file on a slow share opens with an estimated length, which becomes exact once its decoder
// has reached the end, a little ahead of the sound.
void SoundPlayer::FollowLength() {
  const int64_t length = BASSDEC_StreamGetLength(stream_, 0);
  if (length >= 0 && length != source_length_) SetTitleLength(length);
}

bool SoundPlayer::SoundGoesOn() const { return !grab_mode_ && reverse_ != 1 && !source_dry_; }

int SoundPlayer::PlayGrowingFile(const std::string& path, int final_bytes, bool start_thread) {
  if (!Init(start_thread)) {
    position_ = 1000;
    return kPlayNoOutput;
  }
  filled_ = 0;
  position_ = 0;
  loop_ = final_bytes == 1;
  grab_mode_ = true;
  grab_file_ = path;
  grab_shift_ = 0;
  title_length_ = final_bytes;
  divisor_ = std::max<int64_t>(1, int64_t(final_bytes) / kBytesPerMs / 125 * 22);
  stereo_ = true;
  step_ = kBlock20ms;
  source_frame_bytes_ = 4;
  state_ = 1;
  return 1;
}

void SoundPlayer::Pitch(int rate) {
  rate = std::clamp(rate, 100, 100000);
  if ((rate > 43288 && rate < 44200) || rate == kJogOff) rate = 44100;  // jog off: normal
  requested_rate_ = rate;
  Wake();
}

void SoundPlayer::Seek(int percent) {
  seek_request_ = 0;
  seek_percent_ = percent;
  seek_request_ = 1;
  Wake();
}

void SoundPlayer::WriteRingOffset(int32_t value) {
  if (ring_ == nullptr || !env_.offset_word_before_ring) return;
  std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(ring_ - 4))
      .store(value, std::memory_order_relaxed);
}

int64_t SoundPlayer::ToSourceBytes(int64_t output_bytes) const {
  const int64_t source = output_bytes * step_ / kBlock20ms;
  return source - PositiveMod(source, source_frame_bytes_);
}

void SoundPlayer::PlayerTick() {
  if (!output_ || state_ == 0) return;
  const int rate = requested_rate_;
  if (rate != applied_rate_) {
    applied_rate_ = rate;
    output_->SetRate(rate);
  }
  output_->SetGain(env_.gain ? env_.gain() : platform::kUnityGain);
  const int64_t played = int64_t(output_->PlayedBytes());
  if (!grab_mode_) FollowLength();
  if (seek_request_ == 1) ApplySeek(played);
  if (!Report(played)) return;
  // The ring may be refilled up to the guard behind what the device has taken, which is ahead
  // of what it has sounded by up to one of its buffers.
  const int64_t taken = int64_t(output_->TakenBytes());
  Refill(taken);
  // A refill is bounded: while it leaves room, the next tick comes a period later.
  ring_full_ = taken + kRingBytes - filled_ - kRefillGuard < kRefillBlock;
  if (state_ == 1 && filled_ >= kStartFill) {
    state_ = 2;
    output_->Start();
  }
}

void SoundPlayer::ApplySeek(int64_t played) {
  const int64_t target = (title_length_ / 100 * seek_percent_) & ~int64_t(15);
  seek_request_ = 0;
  offset_ = (played == 0 ? target : target - played - kSeekLead) & ~int64_t(15);
  // The next refill continues from the target: the decoder moves, or the grab file is read there.
  if (grab_mode_) {
    grab_shift_ = target - filled_;
  } else {
    BASSDEC_ChannelSetPosition(stream_, ToSourceBytes(target));
    source_dry_ = false;
  }
}

bool SoundPlayer::Report(int64_t played) {
  const int64_t p = played & ~int64_t(3);
  WriteRingOffset(p == 0 ? kIdleOffset : int32_t(p % kRingBytes));
  sounded_ = p + offset_;
  const int64_t length = std::max<int64_t>(title_length_, 1);
  const int64_t at = p + offset_;
  // Past an estimated length that falls short the time goes on rather than starting over.
  const int64_t into = at >= length && !loop_ && SoundGoesOn() ? at : PositiveMod(at, length);
  play_time_ = int((reverse_ == 1 ? length - into : into) / kBytesPerMs);

  int64_t per_mille = (played + offset_) / divisor_;
  if (loop_) {
    per_mille = PositiveMod(per_mille, 1000);
  } else if (per_mille >= 1000 && SoundGoesOn()) {
    per_mille = 999;  // 1000 would end the song for the main program
  } else if (per_mille > 1000) {
    position_ = 1000;  // the title is over
    SignalStop();
    return false;
  }
  per_mille = std::max<int64_t>(per_mille, 0);
  position_ = int(reverse_ == 1 ? 1000 - per_mille : per_mille);
  return true;
}

void SoundPlayer::Refill(int64_t taken) {
  int64_t n = taken + kRingBytes - filled_ - kRefillGuard;
  n = std::min<int64_t>(n / kRefillBlock * kRefillBlock, kMaxRefill);
  if (n < kRefillBlock) return;
  const int64_t start = filled_;
  const int32_t a = int32_t(start % kRingBytes);
  filled_ += n;
  const int32_t e = int32_t(filled_ % kRingBytes);
  const bool wraps = e > 0 && e < a;
  const int32_t first = wraps || e == 0 ? kRingBytes - a : e - a;
  FillPiece(a, first, start);
  if (wraps) FillPiece(0, e, start + first);
}

void SoundPlayer::FillPiece(int32_t at, int32_t bytes, int64_t source_position) {
  if (stop_flag_ > 0) return;
  uint8_t* piece = ring_ + at;
  if (grab_mode_) {
    const int64_t title_at = source_position + grab_shift_;
    ReadGrabFile(piece, bytes,
                 PositiveMod(title_at, std::max<int64_t>(title_length_, 1)) + kWavHeader);
  } else if (reverse_ == 1) {
    DecodeBackwards(piece, bytes, source_position);
  } else if (BASSDEC_ChannelIsActive(stream_)) {
    if (!DecodeForward(piece, bytes)) {
      SignalStop();
      return;
    }
  } else {
    source_dry_ = true;
    std::memset(piece, 0, bytes);
  }
  output_->Submit(uint32_t(bytes));
}

int32_t SoundPlayer::DecodeInto(uint8_t* buffer, int64_t source_bytes) {
  try {
    return BASSDEC_ChannelDecode(stream_, buffer, uint32_t(source_bytes));
  } catch (...) {
    return -1;
  }
}

bool SoundPlayer::DecodeForward(uint8_t* piece, int32_t bytes) {
  const int64_t want = int64_t(bytes) * step_ / kBlock20ms;
  const int32_t got = DecodeInto(piece, want);
  if (got < 0) return false;
  source_dry_ = got < want;
  std::memset(piece + got, 0, size_t(want - got));  // a source that ran dry gives silence
  ExpandTo44k(piece, bytes, step_, stereo_);
  return true;
}

void SoundPlayer::DecodeBackwards(uint8_t* piece, int32_t bytes, int64_t source_position) {
  const int64_t target = title_length_ - (source_position + offset_) - bytes;
  std::memset(piece, 0, bytes);
  // Before the title's start the piece stays silent, in whole 40 ms blocks.
  int64_t lead = target < 0 ? (-target + kRefillBlock - 1) / kRefillBlock * kRefillBlock : 0;
  if (lead < bytes) {
    const int32_t body = int32_t(bytes - lead);
    const int64_t want = ToSourceBytes(target + lead);
    BASSDEC_ChannelSetPosition(stream_, want);
    const int64_t went = BASSDEC_ChannelGetPosition(stream_);
    BASSDEC_ChannelSetPosition(stream_, std::max<int64_t>(went - 64, 0));
    int64_t skip = want - BASSDEC_ChannelGetPosition(stream_);
    const int64_t body_source = int64_t(body) * step_ / kBlock20ms;
    uint8_t* at = piece + lead;
    while (skip > 0) {
      const int64_t chunk = std::min(skip, body_source);
      if (DecodeInto(at, chunk) <= 0) break;
      skip -= chunk;
    }
    const int32_t got = std::max(DecodeInto(at, body_source), 0);
    std::memset(at + got, 0, size_t(body_source - got));
    ExpandTo44k(at, body, step_, stereo_);
  }
  ReverseFrames(piece, bytes);
}

void SoundPlayer::ReadGrabFile(uint8_t* piece, int32_t bytes, int64_t file_offset) {
  // Past the title's final size nothing will come: only the bytes before it are awaited.
  const int64_t due = std::clamp<int64_t>(title_length_ + kWavHeader - file_offset, 0, bytes);
  bool read = due == 0;
  if (std::FILE* file = due > 0 ? std::fopen(grab_file_.c_str(), "rb") : nullptr) {
    bool landed = false;
    for (int i = 0; i < kGrabTries && !landed; ++i) {
      landed = std::fseek(file, long(file_offset), SEEK_SET) == 0 && std::ftell(file) == file_offset;
      if (!landed) std::this_thread::sleep_for(kGrabRetry);
    }
    for (int i = 0; i < kGrabTries && landed && !read; ++i) {
      std::clearerr(file);
      std::fseek(file, long(file_offset), SEEK_SET);
      read = std::fread(piece, 1, size_t(due), file) == size_t(due);
      if (!read) std::this_thread::sleep_for(kGrabRetry);
    }
    std::fclose(file);
  }
  std::memset(piece + (read ? due : 0), 0, size_t(bytes - (read ? due : 0)));
}

}  // namespace kom
