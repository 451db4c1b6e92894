// Interface sounds (the start-up and about sounds): a WAV file played once, asynchronously, on
// the program's sound output, with no fall-back sound. A new sound replaces one still playing;
// the output closes once the sound has played. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound/audio_output.h"

namespace ui {

// A sound as 16-bit stereo frames at its own rate.
struct InterfaceSound {
  std::vector<uint8_t> frames;
  int rate = 44100;
};

// The PCM samples of a WAV file (8 or 16 bits, mono or stereo, 8000 to 96000 Hz); nothing when
// the file is missing or not such a file. Every size in the file is checked against its length.
std::optional<InterfaceSound> ReadInterfaceSound(const std::string& path);

// Starts the sound; false when the file cannot be played (nothing else is sounded then).
bool PlayInterfaceSound(const std::string& path);

// Replaces the player (tests record the requests); an empty function puts the real one back.
using InterfaceSoundPlayer = std::function<bool(const std::string& path)>;
void SetInterfaceSoundPlayer(InterfaceSoundPlayer player);
// Replaces the output the real player opens (tests); null puts the sound device back.
void SetInterfaceSoundOutput(platform::AudioOutputFactory factory);

}  // namespace ui
