#pragma once
// MPEG audio files decoded by libmpg123 into 16-bit PCM.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "kom/pcm_stream.h"
#include "platform/files/unique_fd.h"

struct mpg123_handle_struct;

namespace kom {

// How long an opening may read the file's frames for an exact length: a whole 60-minute file
// takes a fraction of it on a local disk, while on a slow share it would hold up the caller
// for minutes.
constexpr std::chrono::milliseconds kScanBudget{1000};

// Output keeps the file's channel count and its rate when the player's rate classes take it;
// any other rate is resampled to 44100 Hz by the library.
class Mp3Stream : public PcmStream {
 public:
  // `scan` reads the whole file first for an exact length and seek index, unless that takes
  // longer than `budget`: the stream then starts afresh with the library's estimate (from the
  // header, exact for most files), which becomes exact when reading reaches the end, and seeks
  // land by estimate. Without `scan` the estimate is taken at once.
  // A read of the file that fails during the scan fails the opening, with its errno in
  // *read_error when given (0 when the file was read and is no MPEG audio).
  static std::unique_ptr<Mp3Stream> Open(const std::string& path, bool scan,
                                         std::chrono::milliseconds budget = kScanBudget,
                                         int* read_error = nullptr);
  ~Mp3Stream() override;

  int Rate() const override { return rate_; }
  int Channels() const override { return channels_; }
  int64_t LengthBytes() const override { return length_; }
  // Whether LengthBytes is the decoded length, not an estimate.
  bool LengthExact() const { return exact_; }
  size_t Read(uint8_t* out, size_t bytes) override;
  bool Seek(int64_t byte_position) override;
  int64_t Tell() const override { return position_; }
  bool AtEnd() const override { return ended_; }
  int ReadError() const override { return read_error_; }

 private:
  explicit Mp3Stream(mpg123_handle_struct* handle) : handle_(handle) {}
  bool Configure(const std::string& path, bool scan, std::chrono::milliseconds budget);
  bool OpenFromStart();
  bool ScanWithin(std::chrono::milliseconds budget);
  static ssize_t ReadFile(void* self, void* out, size_t bytes);
  static off_t SeekFile(void* self, off_t offset, int whence);

  mpg123_handle_struct* handle_;
  platform::UniqueFd fd_;
  // While a scan runs: when it is given up. The file's reads fail from then on.
  std::optional<std::chrono::steady_clock::time_point> scan_deadline_;
  bool scan_cut_ = false;
  int read_error_ = 0;  // the errno of the first read of the file that failed
  int rate_ = 0;
  int channels_ = 0;
  int64_t length_ = 0;
  bool exact_ = false;
  int64_t position_ = 0;
  bool ended_ = false;
};

}  // namespace kom
