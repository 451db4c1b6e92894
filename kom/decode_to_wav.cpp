#include "kom/decode_to_wav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kom/sound_player.h"
#include "platform/files/file_names.h"

namespace kom {

namespace {

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
void Put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

// Every byte at offset, going on after an interrupted or short write; false on any error.
bool WriteAt(int fd, const uint8_t* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
    offset += n;
  }
  return true;
}

bool WriteHeader(int fd, int64_t data_bytes) {
  const auto header = CanonicalWavHeader(uint32_t(std::clamp<int64_t>(data_bytes, 0, UINT32_MAX - 36)));
  return WriteAt(fd, header.data(), header.size(), 0);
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
  CloseTarget();
}

void WavDecodeJob::FreeStream() {
  if (stream_ != 0) BASSDEC_StreamFree(stream_);
  stream_ = 0;
}

void WavDecodeJob::CloseTarget() { output_.reset(); }

int WavDecodeJob::Prepare(const std::string& source, const std::string& target) {
  FreeStream();  // a decode prepared before gives way
  CloseTarget();
  prepared_ = false;
  failure_ = {};
  DecoderHandle handle = 0;
  try {
    handle = BASSDEC_StreamInitialize(0, source.c_str(), 0, 0, kStreamDecode);
  } catch (...) {
    BASSDEC_Free();
    return 2000;
  }
  // The source is opened first, so that an unreadable one leaves the target as it was.
  if (handle == 0) {
    const int error = DecoderOpenError();
    failure_ = {DecodeFault::kSource, error != 0 ? std::strerror(error) : ""};
    return 0;
  }
  target_ = target;
  output_ = std::make_unique<platform::NamedOutput>(target);
  if (!output_->IsOpen()) {
    failure_ = {DecodeFault::kTarget, output_->Failure().reason};
    output_.reset();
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
  if (!WriteHeader(output_->Descriptor(), title_length_)) {
    FailTarget(errno);
    return 0;
  }
  prepared_ = true;
  return 1;
}

int WavDecodeJob::Step(int force) {
  if (!prepared_) return 1000;
  const int32_t want = kDecodeStepBytes / kBlock20ms * step_;
  int32_t got = -1;
  try {
    got = BASSDEC_ChannelDecode(stream_, work_.data(), uint32_t(want));
  } catch (...) {
  }
  if (got < 0) return Finish();  // the stream is gone (freed by SoundClose): end here
  // A source that could not be read is no song that ended: nothing short is left.
  if (const int error = DecoderReadError(stream_); error != 0)
    return Fail(DecodeFault::kSource, std::strerror(error));
  got = std::min(got, want);
  // A short last block is expanded whole (a partial 8 kHz group needs its rest defined), but
  // only the output of the decoded samples is written: the file is exactly the title.
  std::memset(work_.data() + got, 0, size_t(want - got));
  ExpandTo44k(work_.data(), kDecodeStepBytes, step_, stereo_);
  const size_t out = OutputBytes(got);
  // A short write (a full disk) leaves no file that looks whole: the target goes.
  if (!WriteAt(output_->Descriptor(), work_.data(), out, off_t(kWavHeaderBytes + written_)))
    return FailTarget(errno);
  written_ += int64_t(out);
  // A wait for the disk that reports a write error: the data written is not what is there.
  if (!output_->Wrote(off_t(kWavHeaderBytes + written_))) return FailTarget(errno);
  const int64_t hundredth = title_length_ / 100;
  // A step short of a whole block is the decoder's end.
  if (got == want && force != kForceFinish) {
    // 1000 means finished to the caller, so an unfinished file never reports it.
    return hundredth > 0 ? int(std::min<int64_t>((written_ * 10 + 50) / hundredth, 999)) : 0;
  }
  return Finish();
}

// Output bytes for source bytes, in whole 44100 Hz stereo frames.
size_t WavDecodeJob::OutputBytes(int32_t source_bytes) const {
  const int64_t out = int64_t(source_bytes) * kBlock20ms / step_;
  return size_t(out - out % 4);
}

// The data went to the disk as it was written, so the last sync is short; it fails, too, when
// an earlier wait for the disk reported an error that a sync now would no longer tell.
int WavDecodeJob::Finish() {
  if (!WriteHeader(output_->Descriptor(), written_)) return FailTarget(errno);
  prepared_ = false;
  FreeStream();
  // A failure takes the file with it.
  if (!output_->Finish()) failure_ = {DecodeFault::kTarget, output_->Failure().reason};
  CloseTarget();
  return 1000;
}

int WavDecodeJob::FailTarget(int error) {
  return Fail(DecodeFault::kTarget, std::strerror(error != 0 ? error : EIO));
}

int WavDecodeJob::Fail(DecodeFault side, std::string reason) {
  failure_ = {side, std::move(reason)};
  if (output_) output_->Remove();
  CloseTarget();
  prepared_ = false;
  FreeStream();
  return 1000;
}

}  // namespace kom
