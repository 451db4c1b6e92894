#pragma once
// Playing times of sound files, told from one open of the file: a look at its first bytes picks
// the reader (WAV header, MPEG audio, or nothing). A plain MP3's length is read from its first
// frames (see mpeg_length.h); any other MPEG file goes to the decoder, which reads through
// buffers of ours with positional reads. Each thread keeps one decoder.
#include <cstdint>
#include <string>

namespace kom {

// Playing time in ms as the player would play the file (rates it resamples counted at 44100
// Hz); 0 when the file cannot be read or is no WAV or MPEG audio. Any thread.
int64_t ProbeDurationMs(const std::string& path);

}  // namespace kom
