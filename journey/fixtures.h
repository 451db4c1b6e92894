// Files a journey puts in place before it starts the program: songs with a known tone, and CD
// images for TUNEGARDEN_CD_IMAGES. A tone's frequency is what the audio probe finds again.
#pragma once

#include <string>
#include <vector>

#include "journey/screen.h"

namespace journey {

struct Tone {
  double hz = 440;
  double seconds = 5;
  double level = 0.5;  // peak amplitude, 0..1
};

// A 44100 Hz 16-bit stereo WAV of a sine tone at `path`; false when it cannot be written.
bool WriteToneWav(const std::string& path, const Tone& tone);
// A WAV of tones one after the other (e.g. 440 Hz then 880 Hz, to hear where playback is).
bool WriteTonesWav(const std::string& path, const std::vector<Tone>& parts);
// An MP3 of the tone (128 kbit/s), made by `lame` from a generated WAV.
bool WriteToneMp3(const std::string& path, const Tone& tone);

// Writes <folder>/<name>.cue and <name>.bin of audio tracks, each holding its tone (a track is
// rounded up to whole 1/75 s sectors); gives the CUE path, empty on failure.
std::string WriteCdImage(const std::string& folder, const std::string& name,
                         const std::vector<Tone>& tracks);

// Runs a program (looked up in PATH) to its end, up to 60 s; true when it exits with 0.
bool RunTool(const std::vector<std::string>& command);

// How many times what stands in text (a message in the program's output, say).
size_t Count(const std::string& text, const std::string& what);

// Pixels of the screen's area that change between two pictures taken `apart` from each other
// (a moving visualiser view; waited on, never taken as "nothing moves").
int Movement(const Screen& screen, const Rect& area, Seconds apart = Seconds(0.2));

}  // namespace journey
