// MP3 lengths read from the first frames: any bytes give a length or "ask the decoder", never a
// read outside the file or a rate of zero.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kom/mpeg_length.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto read = [data, size](int64_t offset, unsigned char* out, size_t bytes) -> size_t {
    if (offset < 0 || static_cast<uint64_t>(offset) >= size) return 0;
    const size_t got = std::min(bytes, size - static_cast<size_t>(offset));
    std::memcpy(out, data + offset, got);
    return got;
  };
  const auto length = kom::PlainMpegLength(read, static_cast<int64_t>(size));
  if (length && length->rate <= 0) std::abort();
  return 0;
}
