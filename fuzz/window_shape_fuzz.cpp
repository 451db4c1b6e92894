// Window shape files: x, y pairs, stretched and filled as a window of the skin's size.
#include "fuzz/fuzz_support.h"
#include "ui/region.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto points = ui::ReadRegionFile(fuzz::InputFile(data, size));
  if (!points) return 0;
  ui::StretchRegionPoints(*points, 37, -11);
  ui::RasterisePolygon(*points, 97, 61);
  return 0;
}
