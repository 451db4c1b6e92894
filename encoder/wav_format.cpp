/*
 * Finds the format and the sample range of a WAV by walking its chunks through a read callback, so
 * the same walk serves a descriptor or a memory buffer. ParseWav checks the signature, then steps
 * from chunk to chunk until it has both format and data; CheckFormat decides whether the format is
 * accepted. A rejected format ends the walk at once.
 */
#include "encoder/wav_format.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace zrtmp3enc {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  // Widened before shifting: a top byte of 0x80 or more would overflow a signed int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Checks a "fmt " chunk body; fills channels and rate when it is 16-bit PCM.
WavStatus CheckFormat(const uint8_t* fmt, uint32_t size, WavLayout& layout) {
  if (size < 16) return WavStatus::kNoFormat;
  uint16_t tag = Le16(fmt);
  if (tag == kFormatExtensible) {
    // The sub-format GUID begins with the plain format tag.
    if (size < 40 || Le16(fmt + 16) < 22 || Le16(fmt + 24) != kFormatPcm) return WavStatus::kNotPcm16;
  } else if (tag != kFormatPcm) {
    return WavStatus::kNotPcm16;
  }
  uint16_t channels = Le16(fmt + 2);
  uint32_t rate = Le32(fmt + 4);
  uint16_t block_align = Le16(fmt + 12);
  uint16_t bits = Le16(fmt + 14);
  // The block size must agree with the channels: 2 for mono, 4 for stereo. The layout is filled
  // only after every check has passed.
  if (bits != 16 || channels < 1 || channels > 2 || rate == 0 || block_align != channels * 2)
    return WavStatus::kNotPcm16;
  layout.channels = channels;
  layout.sample_rate = rate;
  return WavStatus::kOk;
}

}  // namespace

WavParse ParseWav(const ReadAt& read, uint64_t file_size, bool growing) {
  WavParse result;
  uint8_t riff[12];
  if (read(0, riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return result;

  bool have_format = false, have_data = false;
  uint64_t pos = 12;
  while (pos + 8 <= file_size && !(have_format && have_data)) {
    uint8_t head[8];
    if (read(pos, head, 8) != 8) break;
    uint32_t size = Le32(head + 4);
    uint64_t body = pos + 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      uint8_t fmt[40] = {};
      // Extra format bytes beyond 40 are not read, yet CheckFormat gets the declared size, so it
      // can tell a short body from zero fill.
      size_t want = size < sizeof fmt ? size : sizeof fmt;
      if (read(body, fmt, want) != want) { result.status = WavStatus::kNoFormat; return result; }
      result.status = CheckFormat(fmt, size, result.layout);
      if (result.status != WavStatus::kOk) return result;
      have_format = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      have_data = true;
      result.layout.data_offset = body;
      // Cannot wrap: the loop condition guarantees that the 8-byte header, and so body, lies
      // within file_size.
      uint64_t available = file_size - body;
      result.layout.data_size = (growing || size > available) ? available : size;
      // Nothing after this chunk is visited, so a growing file needs its format chunk first or
      // ends as kNoFormat.
      if (growing) break;  // the size field of a file still being written means nothing yet
    }
    // Computed in 64 bits, so a huge size cannot wrap pos backwards; a 5-byte body at 44 leads to
    // 50.
    pos = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!have_format) result.status = WavStatus::kNoFormat;
  else if (!have_data) result.status = WavStatus::kNoData;
  else result.status = WavStatus::kOk;
  return result;
}

WavParse ParseWavFile(int fd, bool growing) {
  struct stat st {};
  // The default result carries kNotWave, so a failed fstat reads as that.
  if (fstat(fd, &st) != 0) return {};
  ReadAt read = [fd](uint64_t offset, void* buffer, size_t length) -> size_t {
    // An error becomes 0, which the parser's length checks treat like a truncated file.
    ssize_t n = pread(fd, buffer, length, static_cast<off_t>(offset));
    return n > 0 ? static_cast<size_t>(n) : 0;
  };
  return ParseWav(read, static_cast<uint64_t>(st.st_size), growing);
}

}  // namespace zrtmp3enc
