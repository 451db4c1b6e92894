// The encoder's WAV header walk, for a finished file and for one still being written.
#include <cstring>

#include "encoder/wav_format.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zrtmp3enc::ReadAt read = [data, size](uint64_t offset, void* buffer, size_t length) -> size_t {
    if (offset >= size) return 0;
    size_t n = std::min<uint64_t>(length, size - offset);
    std::memcpy(buffer, data + offset, n);
    return n;
  };
  for (bool growing : {false, true}) {
    zrtmp3enc::WavParse parse = zrtmp3enc::ParseWav(read, size, growing);
    if (parse.status == zrtmp3enc::WavStatus::kOk && !growing &&
        parse.layout.data_offset + parse.layout.data_size > size)
      __builtin_trap();  // the data must lie inside the file
  }
  return 0;
}
