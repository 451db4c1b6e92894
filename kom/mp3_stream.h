#pragma once
// MPEG audio files decoded by libmpg123 into 16-bit PCM.
#include <memory>
#include <string>

#include "kom/pcm_stream.h"

struct mpg123_handle_struct;

namespace kom {

// Output keeps the file's channel count and its rate when the player's rate classes take it;
// any other rate is resampled to 44100 Hz by the library.
class Mp3Stream : public PcmStream {
 public:
  // `scan` reads the whole file first for an exact length and seek index; without it the
  // length is the library's estimate (from the header, exact for most files), which is quick.
  static std::unique_ptr<Mp3Stream> Open(const std::string& path, bool scan);
  ~Mp3Stream() override;

  int Rate() const override { return rate_; }
  int Channels() const override { return channels_; }
  int64_t LengthBytes() const override { return length_; }
  size_t Read(uint8_t* out, size_t bytes) override;
  bool Seek(int64_t byte_position) override;
  int64_t Tell() const override { return position_; }
  bool AtEnd() const override { return ended_; }

 private:
  explicit Mp3Stream(mpg123_handle_struct* handle) : handle_(handle) {}
  bool Configure(const std::string& path, bool scan);

  mpg123_handle_struct* handle_;
  int rate_ = 0;
  int channels_ = 0;
  int64_t length_ = 0;
  int64_t position_ = 0;
  bool ended_ = false;
};

}  // namespace kom
