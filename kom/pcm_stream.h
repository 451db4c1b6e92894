#pragma once
// A source of 16-bit PCM at its own rate and channel count, read in bytes and seekable by byte.
#include <cstddef>
#include <cstdint>

namespace kom {

class PcmStream {
 public:
  virtual ~PcmStream() = default;
  virtual int Rate() const = 0;
  virtual int Channels() const = 0;  // 1 or 2
  // Decoded length in bytes; positions and reads use the same unit.
  virtual int64_t LengthBytes() const = 0;
  // Reads up to `bytes` bytes (whole frames); 0 at the end or after an unrecoverable error.
  virtual size_t Read(uint8_t* out, size_t bytes) = 0;
  // Moves to a byte position (rounded down to a frame); false when it cannot.
  virtual bool Seek(int64_t byte_position) = 0;
  virtual int64_t Tell() const = 0;
  virtual bool AtEnd() const = 0;
  // The errno of a read of the file that failed: the stream stopped there, short of its end.
  // 0 when every read worked (a damaged stream that ends early is no read error).
  virtual int ReadError() const { return 0; }

  int FrameBytes() const { return 2 * Channels(); }
};

// Rates that the player's rate classes expand exactly; others are resampled to 44100 Hz.
constexpr int kResampleRate = 44100;
inline bool IsPlayerRate(int rate) {
  return rate == 44100 || rate == 22050 || rate == 11025 || rate == 8000;
}

}  // namespace kom
