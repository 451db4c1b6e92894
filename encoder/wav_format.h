#pragma once
// RIFF/WAVE parsing shared by the encoder front-end and the LAME adapters.
// Only 16-bit PCM in one or two channels is encodable; everything else is refused.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zrtmp3enc {

// Reads up to `length` bytes at `offset`; answers the count read (0 at end or on error).
using ReadAt = std::function<size_t(uint64_t offset, void* buffer, size_t length)>;

enum class WavStatus {
  kOk,
  kNotWave,      // no "RIFF" ... "WAVE" signature
  kNoFormat,     // "fmt " chunk missing or truncated
  kNotPcm16,     // a format other than 16-bit PCM in one or two channels
  kNoData,       // "data" chunk missing
};

struct WavLayout {
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint64_t data_offset = 0;  // first sample byte
  uint64_t data_size = 0;    // sample bytes, clamped to the file; unused for a growing file
};

struct WavParse {
  WavStatus status = WavStatus::kNotWave;
  WavLayout layout;
};

// Walks the chunks of a WAV of `file_size` bytes. For a file that is still being
// written (`growing`), the data chunk's size field is not trusted and the walk ends at it.
WavParse ParseWav(const ReadAt& read, uint64_t file_size, bool growing);

// Convenience for a whole file on disk, through a descriptor (pread, position untouched).
WavParse ParseWavFile(int fd, bool growing);

}  // namespace zrtmp3enc
