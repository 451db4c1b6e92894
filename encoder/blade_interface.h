#pragma once
// The Blade-style encoder interface: five be* entry points over one stream handle.
// The front-end loads a library offering it; adapters/blade_lame.cpp is ours.

#include <cstdint>

extern "C" {

#pragma pack(push, 1)
// Configuration record, MP3 variant; packed, 27 bytes.
struct BladeConfig {
  uint32_t kind;         // 0: MP3
  uint32_t sample_rate;
  uint8_t mode;          // 0 stereo, 1 joint stereo, 3 mono
  uint16_t bit_rate;     // kbit/s
  int32_t flags[4];      // private, copyright, CRC, original: 0 or 1
};
#pragma pack(pop)
static_assert(sizeof(BladeConfig) == 27, "the configuration record is packed");

struct BladeVersion {
  uint8_t library_major, library_minor;
  uint8_t engine_major, engine_minor;
  uint8_t day, month;
  uint16_t year;
  char home_page[129];
};

typedef void* BladeStream;

typedef uint32_t (*beVersion_t)(BladeVersion* version);
// Fills the chunk size in 16-bit samples (all channels), the output buffer size and the stream.
typedef uint32_t (*beInitStream_t)(const BladeConfig* config, uint32_t* chunk_samples,
                                   uint32_t* output_bytes, BladeStream* stream);
typedef uint32_t (*beEncodeChunk_t)(BladeStream stream, uint32_t samples, const int16_t* input,
                                    uint8_t* output, uint32_t* produced);
typedef uint32_t (*beDeinitStream_t)(BladeStream stream, uint8_t* output, uint32_t* produced);
typedef uint32_t (*beCloseStream_t)(BladeStream stream);
}

namespace blade {
enum Mode : uint8_t { kStereo = 0, kJointStereo = 1, kMono = 3 };
enum Answer : uint32_t { kOk = 0, kBadConfig = 1, kBadStream = 2, kEncodeError = 3 };
}  // namespace blade
