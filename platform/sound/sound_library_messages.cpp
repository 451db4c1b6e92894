#include "platform/sound/sound_library_messages.h"

#include <alsa/asoundlib.h>

#include <mutex>

namespace platform {

namespace {
void Drop(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
          const char* /*format*/, ...) {}
}  // namespace

void SilenceSoundLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&Drop); });
}

}  // namespace platform
