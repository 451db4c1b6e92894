// The skin's BMP reader (24-bit bitmaps of windows and controls).
#include "fuzz/fuzz_support.h"
#include "ui/bitmap_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ui::BitmapImage image;
  image.Load(fuzz::InputFile(data, size, "input.bmp"));
  return 0;
}
