// The library's entry point, run when a process loads and unloads libzrt_kom.so.
#include "kom/zrt_kom.h"
#include "kom/zrt_kom_sound.h"

namespace kom {

enum class EntryReason { ProcessAttach, ProcessDetach };

int KomDllMain(EntryReason reason) {
  switch (reason) {
    case EntryReason::ProcessAttach:
      // The per-process state (channel, mixer, CD devices) starts empty by static initialisation.
      break;
    case EntryReason::ProcessDetach:
      // Stop whatever still uses the channel first, then leave it.
      SoundClose();
      KomClose();
      break;
  }
  return 1;
}

}  // namespace kom

namespace {
__attribute__((constructor)) void OnLibraryLoad() { kom::KomDllMain(kom::EntryReason::ProcessAttach); }
__attribute__((destructor)) void OnLibraryUnload() { kom::KomDllMain(kom::EntryReason::ProcessDetach); }
}  // namespace
