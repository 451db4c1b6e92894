// Percent escaping: unescaping any bytes is safe, and escaping then unescaping gives them back.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/files/percent_escape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::Text(data, size);
  for (auto set : {platform::EscapeSet::KeepNonAscii, platform::EscapeSet::AsciiOnly}) {
    platform::PercentUnescape(text, set);
    std::string escaped = platform::PercentEscape(text, set);
    if (platform::PercentUnescape(escaped, set) != std::string(text)) std::abort();
  }
  return 0;
}
