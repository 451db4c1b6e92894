#include "kom/mp3_stream.h"

#include <mpg123.h>

#include <algorithm>

namespace kom {

std::unique_ptr<Mp3Stream> Mp3Stream::Open(const std::string& path, bool scan) {
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return nullptr;
  std::unique_ptr<Mp3Stream> stream(new Mp3Stream(handle));
  if (!stream->Configure(path, scan)) return nullptr;
  return stream;
}

Mp3Stream::~Mp3Stream() {
  mpg123_close(handle_);
  mpg123_delete(handle_);
}

// Opens once to learn the native format, then again with the output format fixed, so that a
// stream that changes format midway still comes out in one format.
bool Mp3Stream::Configure(const std::string& path, bool scan) {
  long native_rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK ||
      mpg123_open(handle_, path.c_str()) != MPG123_OK ||
      mpg123_getformat(handle_, &native_rate, &channels, &encoding) != MPG123_OK) {
    return false;
  }
  mpg123_close(handle_);
  if (channels != 1 && channels != 2) return false;
  channels_ = channels;
  rate_ = IsPlayerRate(int(native_rate)) ? int(native_rate) : kResampleRate;
  if (rate_ != native_rate &&
      mpg123_param(handle_, MPG123_FORCE_RATE, rate_, 0.0) != MPG123_OK) {
    return false;
  }
  if (mpg123_format_none(handle_) != MPG123_OK ||
      mpg123_format(handle_, rate_, channels_ == 1 ? MPG123_MONO : MPG123_STEREO,
                    MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_open(handle_, path.c_str()) != MPG123_OK) {
    return false;
  }
  long rate = 0;
  if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate != rate_ ||
      channels != channels_ || encoding != MPG123_ENC_SIGNED_16) {
    return false;
  }
  // A scan that fails leaves the library's estimate of the length, which still plays.
  if (scan) mpg123_scan(handle_);
  const off_t samples = mpg123_length(handle_);
  length_ = samples > 0 ? int64_t(samples) * FrameBytes() : 0;
  return true;
}

size_t Mp3Stream::Read(uint8_t* out, size_t bytes) {
  bytes -= bytes % FrameBytes();
  size_t total = 0;
  while (total < bytes && !ended_) {
    size_t done = 0;
    const int result = mpg123_read(handle_, out + total, bytes - total, &done);
    done = std::min(done, bytes - total);
    total += done;
    if (result == MPG123_DONE) {
      ended_ = true;
    } else if (result == MPG123_NEW_FORMAT || result == MPG123_OK) {
      if (done == 0 && result == MPG123_OK) ended_ = true;  // no progress: treat as the end
    } else {
      ended_ = true;  // a damaged stream ends with what was sound
    }
  }
  total -= total % FrameBytes();
  position_ += int64_t(total);
  return total;
}

bool Mp3Stream::Seek(int64_t byte_position) {
  if (byte_position < 0) return false;
  const off_t sample = off_t(byte_position / FrameBytes());
  const off_t at = mpg123_seek(handle_, sample, SEEK_SET);
  if (at < 0) return false;
  position_ = int64_t(at) * FrameBytes();
  ended_ = length_ > 0 && position_ >= length_;
  return true;
}

}  // namespace kom
