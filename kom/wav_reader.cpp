/*
 * Parses the header of a PCM WAV file and delivers its samples as 16-bit frames, resampled where
 * the player does not take the file's rate. Opening walks the chunks once to find the format and
 * the extent of the data; after that each Read works out which source frames it needs, loads and
 * converts them, and interpolates if necessary. The position is kept as an output frame number and
 * the file is repositioned for every load, so seeking touches no file state. The first failed load
 * is remembered and ends the stream.
 */
#include "kom/wav_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kom {

namespace {

constexpr int64_t kChunkFrames = 16384;  // output frames produced per inner round of Read

// The top byte is widened to unsigned before the shift, since a value of 128 or more shifted by 24
// would not fit a signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Leaves the file positioned at its end, so readers must seek first. A result of -1 falls below
// the 12-byte minimum and is rejected as no WAV file.
int64_t FileSize(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

// Checks a "fmt " chunk body; fills channels, bits and rate.
bool ParseFmt(const uint8_t* body, uint32_t size, WavFormat& format) {
  if (size < 16) return false;
  uint16_t tag = Le16(body);
  if (tag == 0xFFFE && size >= 26) tag = Le16(body + 24);  // extensible: the sub-format's tag
  if (tag != 1) return false;
  format.channels = Le16(body + 2);
  // The cap keeps the conversion to int positive; a capped rate still fails the 768000 limit
  // below.
  format.rate = int(std::min<uint32_t>(Le32(body + 4), 1u << 30));
  format.bits = Le16(body + 14);
  const bool ok_bits = format.bits == 8 || format.bits == 16 || format.bits == 24;
  return ok_bits && (format.channels == 1 || format.channels == 2) && format.rate >= 1000 &&
         format.rate <= 768000 && Le16(body + 12) == format.BlockAlign();
}

}  // namespace

std::optional<WavFormat> ReadWavFormat(const ReadAt& read, int64_t size) {
  uint8_t head[12];
  if (size < 12 || read(0, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  WavFormat format;
  bool have_fmt = false, have_data = false;
  int64_t at = 12;
  // Stops once both chunks are found, in either order. Each round moves on by at least the 8
  // header bytes, so empty chunks cannot hold it up.
  while (at + 8 <= size && !(have_fmt && have_data)) {
    uint8_t chunk[8];
    if (read(at, chunk, 8) != 8) break;
    const uint32_t chunk_size = Le32(chunk + 4);
    const int64_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[40] = {};
      const size_t want = std::min<uint32_t>(chunk_size, sizeof fmt);
      if (read(body, fmt, want) != want || !ParseFmt(fmt, chunk_size, format)) return std::nullopt;
      have_fmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      format.data_offset = body;
      format.data_bytes = std::min<int64_t>(chunk_size, size - body);
      have_data = true;
    }
    at = body + int64_t(chunk_size) + (chunk_size & 1);
  }
  if (!have_fmt || !have_data) return std::nullopt;
  // Trimmed only after the loop because the data chunk may precede the format. With 4-byte frames,
  // 1003 bytes become 1000.
  format.data_bytes -= format.data_bytes % format.BlockAlign();
  return format;
}

std::optional<WavFormat> ReadWavFormat(std::FILE* file) {
  const int64_t size = FileSize(file);
  auto read = [file](int64_t offset, unsigned char* out, size_t bytes) -> size_t {
    if (std::fseek(file, long(offset), SEEK_SET) != 0) return 0;
    return std::fread(out, 1, bytes, file);
  };
  return ReadWavFormat(read, size);
}

std::unique_ptr<WavStream> WavStream::Open(const std::string& path, int* read_error) {
  if (read_error) *read_error = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (read_error) *read_error = errno;
    return nullptr;
  }
  errno = 0;
  const std::optional<WavFormat> format = ReadWavFormat(file);
  if (!format) {
    // The stream's error flag separates a failed read from a file that is merely not WAV, for
    // which *read_error stays 0.
    if (read_error && std::ferror(file)) *read_error = errno != 0 ? errno : EIO;
    std::fclose(file);
    return nullptr;
  }
  return std::unique_ptr<WavStream>(new WavStream(file, *format));
}

// The frame counts build on each other, so the members must stay declared in this order. The
// stream takes over the file and closes it in its destructor.
WavStream::WavStream(std::FILE* file, const WavFormat& format)
    : file_(file),
      format_(format),
      source_frames_(format.data_bytes / format.BlockAlign()),
      out_rate_(IsPlayerRate(format.rate) ? format.rate : kResampleRate),
      out_frames_(out_rate_ == format.rate ? source_frames_
                                           : source_frames_ * kResampleRate / format.rate) {}

WavStream::~WavStream() { std::fclose(file_); }

// The range must lie within the source frames. On failure source_ keeps its former contents, so
// callers must not use it.
bool WavStream::LoadSource(int64_t first, int64_t count) {
  const int block = format_.BlockAlign();
  raw_.resize(size_t(count * block));
  errno = 0;
  if (std::fseek(file_, long(format_.data_offset + first * block), SEEK_SET) != 0 ||
      std::fread(raw_.data(), 1, raw_.size(), file_) != raw_.size()) {
    // The data lies within the file, so a short read is the disk's failure, not an end.
    if (read_error_ == 0) read_error_ = errno != 0 ? errno : EIO;
    return false;
  }
  const size_t samples = size_t(count * format_.channels);
  source_.resize(samples);
  const uint8_t* p = raw_.data();
  for (size_t i = 0; i < samples; ++i) {
    switch (format_.bits) {
      // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      case 8: source_[i] = int16_t((p[i] - 128) * 256); break;
      case 16: source_[i] = int16_t(Le16(p + 2 * i)); break;
      default: source_[i] = int16_t(Le16(p + 3 * i + 1)); break;  // 24-bit: the upper 16 bits
    }
  }
  return true;
}

// Fills whole frames only and returns the bytes written, which can be fewer than asked if a later
// round fails; frame_ then stands after the last delivered frame.
size_t WavStream::Read(uint8_t* out, size_t bytes) {
  const int channels = format_.channels;
  int64_t want = std::min<int64_t>(int64_t(bytes) / FrameBytes(), out_frames_ - frame_);
  size_t written = 0;
  while (want > 0 && read_error_ == 0) {
    const int64_t frames = std::min(want, kChunkFrames);
    std::vector<int16_t> chunk(size_t(frames * channels));
    if (out_rate_ == format_.rate) {
      if (!LoadSource(frame_, frames)) break;
      chunk = source_;
    } else {
      // Output frame k lies at source frame k * rate / 44100.
      const int64_t first = frame_ * format_.rate / kResampleRate;
      // One frame past the last position is loaded as its right-hand neighbour, unless the source
      // ends there.
      const int64_t last = std::min((frame_ + frames - 1) * format_.rate / kResampleRate + 1,
                                    source_frames_ - 1);
      if (!LoadSource(first, last - first + 1)) break;
      for (int64_t k = 0; k < frames; ++k) {
        const int64_t num = (frame_ + k) * format_.rate;
        const int64_t i = num / kResampleRate - first;
        const int64_t frac = num % kResampleRate;
        // At the last source frame there is no neighbour, so the sample is blended with itself.
        const int64_t j = std::min(i + 1, last - first);
        for (int c = 0; c < channels; ++c) {
          const int32_t a = source_[size_t(i * channels + c)];
          const int32_t b = source_[size_t(j * channels + c)];
          // At 66150 Hz output frame 1 lies at source 1.5: i is 1, frac is 22050, and samples 100
          // and 200 give 150.
          chunk[size_t(k * channels + c)] = int16_t(a + (b - a) * frac / kResampleRate);
        }
      }
    }
    std::memcpy(out + written, chunk.data(), chunk.size() * 2);
    written += chunk.size() * 2;
    frame_ += frames;
    want -= frames;
  }
  return written;
}

// Rounds down to a frame and stops at the end: with 4-byte frames, position 10 selects frame 2. A
// recorded read error stays in force.
bool WavStream::Seek(int64_t byte_position) {
  if (byte_position < 0) return false;
  frame_ = std::min(byte_position / FrameBytes(), out_frames_);
  return true;
}

}  // namespace kom
