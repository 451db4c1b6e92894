#include "kom/decode_to_wav.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "kom/sound_player.h"

namespace kom {

namespace {

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
void Put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

bool WriteHeader(std::FILE* file, int64_t data_bytes) {
  const auto header = CanonicalWavHeader(uint32_t(std::clamp<int64_t>(data_bytes, 0, UINT32_MAX - 36)));
  return std::fseek(file, 0, SEEK_SET) == 0 &&
         std::fwrite(header.data(), 1, header.size(), file) == header.size();
}

}  // namespace

std::array<uint8_t, kWavHeaderBytes> CanonicalWavHeader(uint32_t data_bytes) {
  std::array<uint8_t, kWavHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  Put32(&h[4], data_bytes + 36);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  Put32(&h[16], 16);
  Put16(&h[20], 1);
  Put16(&h[22], 2);
  Put32(&h[24], 44100);
  Put32(&h[28], 176400);
  Put16(&h[32], 4);
  Put16(&h[34], 16);
  std::memcpy(&h[36], "data", 4);
  Put32(&h[40], data_bytes);
  return h;
}

void WavDecodeJob::Abandon() {
  prepared_ = false;
  FreeStream();
}

void WavDecodeJob::FreeStream() {
  if (stream_ != 0) BASSDEC_StreamFree(stream_);
  stream_ = 0;
}

int WavDecodeJob::Prepare(const std::string& source, const std::string& target) {
  FreeStream();  // a decode prepared before gives way
  prepared_ = false;
  DecoderHandle handle = 0;
  try {
    handle = BASSDEC_StreamInitialize(0, source.c_str(), 0, 0, kStreamDecode);
  } catch (...) {
    BASSDEC_Free();
    return 2000;
  }
  // The source is opened first, so that an unreadable one leaves the target as it was.
  if (handle == 0) return 0;
  std::FILE* file = std::fopen(target.c_str(), "wb");
  if (file == nullptr) {
    BASSDEC_StreamFree(handle);
    return 0;
  }
  BASSDEC_ChannelSetLooping(handle, 0);
  int rate = 0, flags = 0;
  const int64_t length = BASSDEC_StreamGetLength(handle, 0);
  BASSDEC_ChannelGetInfo(handle, &rate, &flags);
  stereo_ = (flags & kChannelMono) == 0;
  step_ = SourceStep(rate, stereo_);
  title_length_ = std::max<int64_t>(length, 0) * kBlock20ms / step_;
  written_ = 0;
  stream_ = handle;
  target_ = target;
  const bool ok = WriteHeader(file, title_length_);
  if (std::fclose(file) != 0 || !ok) {
    RemoveTarget();
    FreeStream();
    return 0;
  }
  prepared_ = true;
  return 1;
}

int WavDecodeJob::Step(int force) {
  if (!prepared_) return 1000;
  std::FILE* file = std::fopen(target_.c_str(), "r+b");
  if (file == nullptr) {
    prepared_ = false;
    FreeStream();
    return 1000;
  }
  const int32_t want = kDecodeStepBytes / kBlock20ms * step_;
  int32_t got = -1;
  try {
    got = BASSDEC_ChannelDecode(stream_, work_.data(), uint32_t(want));
  } catch (...) {
  }
  if (got < 0) return Finish(file);  // the stream is gone (freed by SoundClose): end here
  got = std::min(got, want);
  // A short last block is expanded whole (a partial 8 kHz group needs its rest defined), but
  // only the output of the decoded samples is written: the file is exactly the title.
  std::memset(work_.data() + got, 0, size_t(want - got));
  ExpandTo44k(work_.data(), kDecodeStepBytes, step_, stereo_);
  const size_t out = OutputBytes(got);
  size_t wrote = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) wrote = std::fwrite(work_.data(), 1, out, file);
  written_ += int64_t(wrote);
  // A short write (a full disk) leaves no file that looks whole: the target goes.
  if (wrote != out) return Fail(file);
  const int64_t hundredth = title_length_ / 100;
  // A step short of a whole block is the decoder's end.
  if (got == want && force != kForceFinish) {
    if (std::fclose(file) != 0) return Fail(nullptr);
    // 1000 means finished to the caller, so an unfinished file never reports it.
    return hundredth > 0 ? int(std::min<int64_t>((written_ * 10 + 50) / hundredth, 999)) : 0;
  }
  return Finish(file);
}

// Output bytes for source bytes, in whole 44100 Hz stereo frames.
size_t WavDecodeJob::OutputBytes(int32_t source_bytes) const {
  const int64_t out = int64_t(source_bytes) * kBlock20ms / step_;
  return size_t(out - out % 4);
}

int WavDecodeJob::Finish(std::FILE* file) {
  const bool ok = WriteHeader(file, written_) && std::fflush(file) == 0;
  if (!ok) return Fail(file);
  prepared_ = false;
  FreeStream();
  if (std::fclose(file) != 0) return Fail(nullptr);
  return 1000;
}

int WavDecodeJob::Fail(std::FILE* file) {
  if (file) std::fclose(file);
  RemoveTarget();
  prepared_ = false;
  FreeStream();
  return 1000;
}

// Only a file this decode made is removed: a device or a link named as target stays.
void WavDecodeJob::RemoveTarget() {
  struct stat st {};
  if (::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(target_.c_str());
}

}  // namespace kom
