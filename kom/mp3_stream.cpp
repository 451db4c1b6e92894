#include "kom/mp3_stream.h"

#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/regular_file.h"

namespace kom {

std::unique_ptr<Mp3Stream> Mp3Stream::Open(const std::string& path, bool scan,
                                           std::chrono::milliseconds budget, int* read_error) {
  if (read_error) *read_error = 0;
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return nullptr;
  std::unique_ptr<Mp3Stream> stream(new Mp3Stream(handle));
  const bool configured = stream->Configure(path, scan, budget);
  if (read_error) *read_error = stream->read_error_;
  // A file that could not be read whole is no stream: its length would be a guess.
  if (!configured || stream->read_error_ != 0) return nullptr;
  return stream;
}

Mp3Stream::~Mp3Stream() {
  mpg123_close(handle_);
  mpg123_delete(handle_);
}

// The file is read through our own descriptor, so that a scan can be given up between reads.
ssize_t Mp3Stream::ReadFile(void* self, void* out, size_t bytes) {
  auto* stream = static_cast<Mp3Stream*>(self);
  if (stream->scan_deadline_ && std::chrono::steady_clock::now() >= *stream->scan_deadline_) {
    stream->scan_cut_ = true;
    return -1;
  }
  ssize_t got;
  do got = ::read(stream->fd_.Get(), out, bytes); while (got < 0 && errno == EINTR);
  // The library may take a failing read for the file's end; this keeps it an error.
  if (got < 0 && stream->read_error_ == 0) stream->read_error_ = errno != 0 ? errno : EIO;
  return got;
}

off_t Mp3Stream::SeekFile(void* self, off_t offset, int whence) {
  return ::lseek(static_cast<Mp3Stream*>(self)->fd_.Get(), offset, whence);
}

bool Mp3Stream::OpenFromStart() {
  return ::lseek(fd_.Get(), 0, SEEK_SET) == 0 && mpg123_open_handle(handle_, this) == MPG123_OK;
}

// Opens once to learn the native format, then again with the output format fixed, so that a
// stream that changes format midway still comes out in one format.
bool Mp3Stream::Configure(const std::string& path, bool scan, std::chrono::milliseconds budget) {
  // A FIFO or a device named as a song would hold the reader: only a regular file is read.
  fd_.Reset(platform::OpenRegularFile(path));
  if (!fd_) read_error_ = errno;
  long native_rate = 0;
  int channels = 0, encoding = 0;
  if (!fd_ || mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK ||
      mpg123_replace_reader_handle(handle_, ReadFile, SeekFile, nullptr) != MPG123_OK ||
      !OpenFromStart() ||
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
      !OpenFromStart()) {
    return false;
  }
  long rate = 0;
  if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate != rate_ ||
      channels != channels_ || encoding != MPG123_ENC_SIGNED_16) {
    return false;
  }
  exact_ = scan && ScanWithin(budget);
  if (scan && !exact_ && !OpenFromStart()) return false;
  // Without a whole seek index a seek would read every frame before its target: on a slow
  // share that is minutes, so it lands where the bit rate puts it instead.
  if (!exact_ && mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_FUZZY, 0.0) != MPG123_OK) return false;
  const off_t samples = mpg123_length(handle_);
  length_ = samples > 0 ? int64_t(samples) * FrameBytes() : 0;
  return true;
}

// Reads every frame for the exact length and the seek index; false, with the stream closed,
// when the scan fails or the budget runs out.
bool Mp3Stream::ScanWithin(std::chrono::milliseconds budget) {
  scan_cut_ = false;
  scan_deadline_ = std::chrono::steady_clock::now() + budget;
  // The library may take a failing read for the file's end, so only our flag tells a cut scan.
  const bool scanned = mpg123_scan(handle_) == MPG123_OK && !scan_cut_;
  scan_deadline_.reset();
  if (!scanned) mpg123_close(handle_);
  return scanned;
}

size_t Mp3Stream::Read(uint8_t* out, size_t bytes) {
  bytes -= bytes % FrameBytes();
  size_t total = 0;
  while (total < bytes && !ended_ && read_error_ == 0) {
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
  // A failed read is no end: the stream stops there, and its length stays what it was.
  if (read_error_ != 0) {
    ended_ = true;
    return total;
  }
  // An estimated length gives way to where the sound really ended.
  if (ended_ && !exact_) {
    length_ = position_;
    exact_ = true;
  }
  return total;
}

bool Mp3Stream::Seek(int64_t byte_position) {
  if (byte_position < 0) return false;
  const off_t sample = off_t(byte_position / FrameBytes());
  const off_t at = mpg123_seek(handle_, sample, SEEK_SET);
  if (at < 0) return false;
  // A seek by estimate lands near the sample asked for, and the library may tell a place far
  // from both: the stream counts on from the sample asked for.
  position_ = int64_t(exact_ ? at : sample) * FrameBytes();
  // An estimate may fall short of the sound: only a known end ends the stream here.
  ended_ = exact_ && length_ > 0 && position_ >= length_;
  return true;
}

}  // namespace kom
