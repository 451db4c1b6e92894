// The visualiser's BMP reader (pictures and masks).
#include "fuzz/fuzz_support.h"
#include "visualiser/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  visualiser::DecodeBmp(std::string(fuzz::Text(data, size)));
  return 0;
}
