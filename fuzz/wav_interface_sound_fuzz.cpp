// The reader of the interface sounds (start-up and about sounds).
#include "fuzz/fuzz_support.h"
#include "ui/interface_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ui::ReadInterfaceSound(fuzz::InputFile(data, size, "input.wav"));
  return 0;
}
