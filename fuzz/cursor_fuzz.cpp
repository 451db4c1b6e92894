// Cursor files (.cur and .ani).
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/windows/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ParseCursor(std::vector<uint8_t>(data, data + size));
  return 0;
}
