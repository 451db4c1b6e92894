#pragma once
// Playing times of sound files, told from one open of the file: a look at its first bytes picks
// the reader (WAV header, MPEG audio, or nothing), and the MPEG decoder reads through a buffer
// of ours, so a file that is no audio costs a few reads instead of one per byte.
#include <cstdint>
#include <string>

namespace kom {

// Playing time in ms as the player would play the file (rates it resamples counted at 44100
// Hz); 0 when the file cannot be read or is no WAV or MPEG audio. Any thread.
int64_t ProbeDurationMs(const std::string& path);

}  // namespace kom
