#include "kom/duration_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "kom/mp3_stream.h"
#include "kom/mpeg_length.h"
#include "kom/pcm_stream.h"
#include "kom/wav_reader.h"
#include "platform/files/regular_file.h"
#include "platform/files/unique_fd.h"

namespace kom {

namespace {

constexpr size_t kLook = 4096;         // bytes looked at before any reader is chosen
constexpr size_t kBlock = 16 * 1024;   // what the decoder reads past those, at a time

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

// The file as the decoder's reader: positional reads, the first bytes kept from the look at
// them and one block for the rest, so the decoder's seeks to the end tag and back cost no call.
class ProbeFile {
 public:
  ProbeFile(int fd, const unsigned char* head, size_t headSize, off_t size,
            std::chrono::milliseconds scanBudget)
      : fd_(fd), head_(head), headSize_(headSize), size_(size), scanBudget_(scanBudget) {}

  ssize_t Read(void* out, size_t bytes) {
    if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
      cut_ = true;
      return -1;
    }
    if (position_ >= size_ || bytes == 0) return 0;
    const unsigned char* from = Buffered();
    if (from == nullptr) return -1;
    const size_t n = std::min<size_t>({bytes, size_t(size_ - position_), Available()});
    std::memcpy(out, from, n);
    position_ += off_t(n);
    return ssize_t(n);
  }
  // Up to `bytes` at `offset`, as many as the file holds.
  size_t ReadAt(int64_t offset, unsigned char* out, size_t bytes) {
    size_t total = 0;
    for (Seek(off_t(offset), SEEK_SET); total < bytes;) {
      const ssize_t got = Read(out + total, bytes - total);
      if (got <= 0) break;
      total += size_t(got);
    }
    return total;
  }
  // ReadAt as the header readers take it.
  kom::ReadAt Reader() {
    return [this](int64_t offset, unsigned char* out, size_t bytes) {
      return ReadAt(offset, out, bytes);
    };
  }
  off_t Size() const { return size_; }
  // From now until EndBudget, reads fail once the scan's budget has passed, and Cut tells that
  // they did.
  void StartBudget() {
    cut_ = false;
    deadline_ = std::chrono::steady_clock::now() + scanBudget_;
  }
  void EndBudget() { deadline_.reset(); }
  bool Cut() const { return cut_; }
  off_t Seek(off_t offset, int whence) {
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size_;
    if (base + offset < 0) return -1;
    return position_ = base + offset;
  }

 private:
  // The bytes at the position, read into the block when neither buffer holds them.
  const unsigned char* Buffered() {
    if (position_ < off_t(headSize_)) return head_ + position_;
    if (position_ >= blockStart_ && position_ < blockStart_ + off_t(blockSize_))
      return block_.data() + (position_ - blockStart_);
    if (block_.empty()) block_.resize(kBlock);
    ssize_t got;
    do got = ::pread(fd_, block_.data(), block_.size(), position_); while (got < 0 && errno == EINTR);
    if (got <= 0) return nullptr;
    blockStart_ = position_;
    blockSize_ = size_t(got);
    return block_.data();
  }
  size_t Available() const {
    if (position_ < off_t(headSize_)) return headSize_ - size_t(position_);
    return size_t(blockStart_ + off_t(blockSize_) - position_);
  }

  int fd_;
  const unsigned char* head_;
  size_t headSize_;
  off_t size_;
  off_t position_ = 0;
  std::vector<unsigned char> block_;
  off_t blockStart_ = 0;
  size_t blockSize_ = 0;
  std::chrono::milliseconds scanBudget_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool cut_ = false;
};

// The PCM WAV file's time, its header read from the bytes the probe holds; nothing when its
// header is no PCM the reader takes (such a RIFF file may still hold MPEG audio).
std::optional<int64_t> WavMs(ProbeFile& file) {
  const std::optional<WavFormat> format = ReadWavFormat(file.Reader(), file.Size());
  if (!format || format->BlockAlign() <= 0) return std::nullopt;
  return PlayedMs(format->data_bytes / format->BlockAlign(), format->rate);
}

ssize_t ReadThrough(void* handle, void* out, size_t bytes) {
  return static_cast<ProbeFile*>(handle)->Read(out, bytes);
}
off_t SeekThrough(void* handle, off_t offset, int whence) {
  return static_cast<ProbeFile*>(handle)->Seek(offset, whence);
}

// One decoder handle per thread, made once: making one costs more than probing a file.
mpg123_handle* ThreadDecoder() {
  struct Owner {
    mpg123_handle* handle = nullptr;
    ~Owner() {
      if (handle != nullptr) mpg123_delete(handle);
    }
  };
  thread_local Owner owner;
  if (owner.handle == nullptr) {
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr) return nullptr;
    if (mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK ||
        mpg123_replace_reader_handle(handle, ReadThrough, SeekThrough, nullptr) != MPG123_OK) {
      mpg123_delete(handle);
      return nullptr;
    }
    owner.handle = handle;
  }
  return owner.handle;
}

// Opens the stream on the file from its start; a rate the player resamples is asked of the
// library at 44100 Hz, so the length counts what the player plays.
bool OpenStream(mpg123_handle* handle, ProbeFile& file, long& rate) {
  int channels = 0, encoding = 0;
  if (file.Seek(0, SEEK_SET) != 0 || mpg123_open_handle(handle, &file) != MPG123_OK ||
      mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
    return false;
  }
  return channels == 1 || channels == 2;
}

// Reads every frame of the open stream for its exact length, as the player does before it
// plays, unless that takes longer than the file's scan budget; false when the scan was cut or
// failed.
bool ScanWithin(mpg123_handle* handle, ProbeFile& file) {
  file.StartBudget();
  // The library may take a failing read for the file's end, so only the cut tells a cut scan.
  const bool scanned = mpg123_scan(handle) == MPG123_OK && !file.Cut();
  file.EndBudget();
  return scanned;
}

// The stream's length in ms from a scan of its frames; where the scan runs out, the estimate
// from the first frames, or else the decoder's own. A rate the player resamples is counted at
// 44100 Hz, as it plays.
int64_t ScannedMs(mpg123_handle* handle, ProbeFile& file, const std::optional<MpegLength>& estimate) {
  long rate = 0;
  if (!OpenStream(handle, file, rate)) return 0;
  if (!IsPlayerRate(int(rate))) {
    mpg123_close(handle);
    if (mpg123_param(handle, MPG123_FORCE_RATE, kResampleRate, 0.0) != MPG123_OK ||
        !OpenStream(handle, file, rate)) {
      return 0;
    }
  }
  if (!ScanWithin(handle, file)) {
    if (estimate) return estimate->samples > 0 ? estimate->samples * 1000 / estimate->rate : 0;
    mpg123_close(handle);
    if (!OpenStream(handle, file, rate)) return 0;
  }
  const off_t frames = mpg123_length(handle);
  return frames > 0 ? int64_t(frames) * 1000 / rate : 0;
}

// A frame count in the first frames tells the length at once; without one the bit rate may
// change from frame to frame, so the frames are counted. The thread's handle is left closed
// and without a forced rate for the next file.
int64_t MpegMs(ProbeFile& file) {
  const std::optional<MpegLength> plain = PlainMpegLength(file.Reader(), file.Size());
  if (plain && !plain->estimated) return plain->samples > 0 ? plain->samples * 1000 / plain->rate : 0;
  mpg123_handle* handle = ThreadDecoder();
  if (handle == nullptr) return 0;
  const int64_t ms = ScannedMs(handle, file, plain);
  mpg123_close(handle);
  mpg123_param(handle, MPG123_FORCE_RATE, 0, 0.0);
  return ms;
}

// The playing time of an open regular file of `size` bytes, from a look at its first bytes.
int64_t OpenFileMs(int fd, off_t size, std::chrono::milliseconds scanBudget) {
  unsigned char head[kLook];
  ssize_t got;
  do got = ::pread(fd, head, sizeof head, 0); while (got < 0 && errno == EINTR);
  const size_t headSize = got > 0 ? size_t(got) : 0;
  ProbeFile file(fd, head, headSize, size, scanBudget);
  const bool wav = IsWav(head, headSize);
  if (const std::optional<int64_t> pcm = wav ? WavMs(file) : std::nullopt) return *pcm;
  if (!wav && !LooksLikeMpeg(head, headSize)) return 0;
  return MpegMs(file);
}

}  // namespace

ProbedFile ProbeSoundFile(const std::string& path, std::chrono::milliseconds scanBudget) {
  ProbedFile probed;
  struct stat status {};
  // Only regular files hold sound: a playlist may name a pipe, which must not hang the list.
  const platform::UniqueFd fd(platform::OpenRegularFile(path));
  if (!fd) {
    // A file that cannot be read still has a size.
    if (::stat(path.c_str(), &status) == 0) probed.bytes = uint64_t(status.st_size);
    return probed;
  }
  if (::fstat(fd.Get(), &status) == 0) {
    probed.bytes = uint64_t(status.st_size);
    probed.ms = OpenFileMs(fd.Get(), status.st_size, scanBudget);
  }
  return probed;
}

int64_t ProbeDurationMs(const std::string& path) { return ProbeSoundFile(path).ms; }

}  // namespace kom
