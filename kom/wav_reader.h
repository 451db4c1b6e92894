#pragma once
// Checked reader of PCM WAV files (8, 16 or 24 bits, mono or stereo), giving 16-bit samples.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kom/pcm_stream.h"
#include "kom/read_at.h"

namespace kom {

struct WavFormat {
  int channels = 0;
  int bits = 0;
  int rate = 0;
  int64_t data_offset = 0;
  int64_t data_bytes = 0;  // whole frames that are really in the file
  int BlockAlign() const { return channels * bits / 8; }
};

// Reads the header of a RIFF/WAVE file of `size` bytes: chunks in any order, odd chunks padded,
// a data chunk longer than the file cut to what is there. Nothing for anything else.
std::optional<WavFormat> ReadWavFormat(const ReadAt& read, int64_t size);
// The same, of an open file.
std::optional<WavFormat> ReadWavFormat(std::FILE* file);

// A WAV file as 16-bit PCM. Rates outside the player's rate classes come out resampled to
// 44100 Hz (linear interpolation, computed per output frame, so seeking stays exact).
class WavStream : public PcmStream {
 public:
  // Null for a file that is no WAV file, or whose header could not be read: then the read's
  // errno in *read_error when given (0 when the file was read).
  static std::unique_ptr<WavStream> Open(const std::string& path, int* read_error = nullptr);
  ~WavStream() override;

  int Rate() const override { return out_rate_; }
  int Channels() const override { return format_.channels; }
  int64_t LengthBytes() const override { return out_frames_ * FrameBytes(); }
  size_t Read(uint8_t* out, size_t bytes) override;
  bool Seek(int64_t byte_position) override;
  int64_t Tell() const override { return frame_ * FrameBytes(); }
  bool AtEnd() const override { return frame_ >= out_frames_ || read_error_ != 0; }
  int ReadError() const override { return read_error_; }

 private:
  WavStream(std::FILE* file, const WavFormat& format);
  // Loads source frames [first, first + count) as 16-bit samples into source_.
  bool LoadSource(int64_t first, int64_t count);

  std::FILE* file_;
  WavFormat format_;
  int64_t source_frames_;
  int out_rate_;
  int64_t out_frames_;
  int64_t frame_ = 0;
  int read_error_ = 0;  // the errno of the first read of the file that failed
  std::vector<uint8_t> raw_;
  std::vector<int16_t> source_;
};

}  // namespace kom
