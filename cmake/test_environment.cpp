// Linked into every test program: headless SDL drivers unless the caller chose others.
// (CTest's ENVIRONMENT property cannot carry several variables through gtest discovery.)
#include <cstdlib>

namespace {
const bool kHeadless = [] {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::setenv("TG_STAGE", TG_STAGE_DIR, 0);
  return true;
}();
}  // namespace
