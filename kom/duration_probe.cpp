#include "kom/duration_probe.h"

#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "kom/pcm_stream.h"
#include "kom/wav_reader.h"

namespace kom {

namespace {

constexpr size_t kLook = 4096;         // bytes looked at before any reader is chosen
constexpr size_t kBuffer = 64 * 1024;  // what the decoder reads through

// Frames at the file's rate as the player counts them: resampled rates at 44100 Hz.
int64_t PlayedMs(int64_t frames, long rate) {
  if (rate <= 0 || frames <= 0) return 0;
  if (IsPlayerRate(int(rate))) return frames * 1000 / rate;
  return frames * kResampleRate / rate * 1000 / kResampleRate;
}

bool IsWav(const unsigned char* head, size_t size) {
  return size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

// An ID3v2 tag, or an MPEG audio frame header: sync, a layer, a bit rate and a sample rate
// that exist.
bool LooksLikeMpeg(const unsigned char* head, size_t size) {
  if (size >= 3 && std::memcmp(head, "ID3", 3) == 0) return true;
  for (size_t i = 0; i + 3 < size; ++i) {
    if (head[i] != 0xFF || (head[i + 1] & 0xE0) != 0xE0) continue;
    const int version = (head[i + 1] >> 3) & 3, layer = (head[i + 1] >> 1) & 3;
    const int bitrate = head[i + 2] >> 4, rate = (head[i + 2] >> 2) & 3;
    if (version != 1 && layer != 0 && bitrate != 15 && rate != 3) return true;
  }
  return false;
}

// The PCM WAV file's time; nothing when its header is no PCM the reader takes (such a RIFF file
// may still hold MPEG audio). The descriptor stays open.
std::optional<int64_t> WavMs(int fd) {
  const int copy = ::dup(fd);
  std::FILE* file = copy < 0 ? nullptr : ::fdopen(copy, "rb");
  if (file == nullptr) {
    if (copy >= 0) ::close(copy);
    return std::nullopt;
  }
  const std::optional<WavFormat> format = ReadWavFormat(file);
  std::fclose(file);
  if (!format || format->BlockAlign() <= 0) return std::nullopt;
  return PlayedMs(format->data_bytes / format->BlockAlign(), format->rate);
}

// The file through a buffer, as the decoder's reader.
struct BufferedFile {
  int fd;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kBuffer);
  size_t start = 0, end = 0;  // the buffered bytes
  off_t filePosition = 0;     // of buffer[end]

  ssize_t Read(void* out, size_t bytes) {
    if (start == end) {
      if (bytes >= buffer.size()) return Direct(out, bytes);
      ssize_t got;
      do got = ::read(fd, buffer.data(), buffer.size()); while (got < 0 && errno == EINTR);
      if (got <= 0) return got;
      start = 0;
      end = size_t(got);
      filePosition += got;
    }
    const size_t n = std::min(bytes, end - start);
    std::memcpy(out, buffer.data() + start, n);
    start += n;
    return ssize_t(n);
  }
  ssize_t Direct(void* out, size_t bytes) {
    ssize_t got;
    do got = ::read(fd, out, bytes); while (got < 0 && errno == EINTR);
    if (got > 0) filePosition += got;
    return got;
  }
  off_t Seek(off_t offset, int whence) {
    if (whence == SEEK_CUR) {
      offset += filePosition - off_t(end - start);
      whence = SEEK_SET;
    }
    const off_t at = ::lseek(fd, offset, whence);
    if (at >= 0) {
      start = end = 0;
      filePosition = at;
    }
    return at;
  }
};

ssize_t ReadThrough(void* handle, void* out, size_t bytes) {
  return static_cast<BufferedFile*>(handle)->Read(out, bytes);
}
off_t SeekThrough(void* handle, off_t offset, int whence) {
  return static_cast<BufferedFile*>(handle)->Seek(offset, whence);
}

// Opens the stream on the file from its start; a rate the player resamples is asked of the
// library at 44100 Hz, so the length counts what the player plays.
bool OpenStream(mpg123_handle* handle, BufferedFile& file, long& rate) {
  int channels = 0, encoding = 0;
  if (file.Seek(0, SEEK_SET) != 0 || mpg123_open_handle(handle, &file) != MPG123_OK ||
      mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
    return false;
  }
  return channels == 1 || channels == 2;
}

// The decoder's estimate of the length, as a stream opened without a scan gives it.
int64_t MpegMs(int fd) {
  BufferedFile file{fd};
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return 0;
  int64_t ms = 0;
  long rate = 0;
  if (mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) == MPG123_OK &&
      mpg123_replace_reader_handle(handle, ReadThrough, SeekThrough, nullptr) == MPG123_OK &&
      OpenStream(handle, file, rate)) {
    if (!IsPlayerRate(int(rate))) {
      mpg123_close(handle);
      if (mpg123_param(handle, MPG123_FORCE_RATE, kResampleRate, 0.0) != MPG123_OK ||
          !OpenStream(handle, file, rate)) {
        rate = 0;
      }
    }
    const off_t frames = rate > 0 ? mpg123_length(handle) : 0;
    ms = frames > 0 ? int64_t(frames) * 1000 / rate : 0;
  }
  mpg123_close(handle);
  mpg123_delete(handle);
  return ms;
}

}  // namespace

int64_t ProbeDurationMs(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char head[kLook];
  ssize_t got;
  do got = ::pread(fd, head, sizeof head, 0); while (got < 0 && errno == EINTR);
  const size_t size = got > 0 ? size_t(got) : 0;
  int64_t ms = 0;
  const bool wav = IsWav(head, size);
  if (const std::optional<int64_t> pcm = wav ? WavMs(fd) : std::nullopt) {
    ms = *pcm;
  } else if (wav || LooksLikeMpeg(head, size)) {
    ms = MpegMs(fd);
  }
  ::close(fd);
  return ms;
}

}  // namespace kom
