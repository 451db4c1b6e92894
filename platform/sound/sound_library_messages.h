// ALSA prints its own complaints ("ALSA lib ... Unknown PCM default") on standard error when the
// sound output is looked for on a machine without a sound card: eight lines at every start. The
// program says itself, once, when no output opens, so those lines are dropped.
#pragma once

namespace platform {

// Any thread; idempotent. Takes effect for every later use of the sound library in the process
// (SDL loads the same library).
void SilenceSoundLibraryMessages();

}  // namespace platform
