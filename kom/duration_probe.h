#pragma once
// Playing times of sound files, told from one open of the file: a look at its first bytes picks
// the reader (WAV header, MPEG audio, or nothing). A plain MP3's length is read from its first
// frames (see mpeg_length.h); any other MPEG file goes to the decoder, which reads through
// buffers of ours with positional reads. Each thread keeps one decoder.
#include <cstdint>
#include <string>

namespace kom {

// What one open of a file tells.
struct ProbedFile {
  uint64_t bytes = 0;  // the size, as stat tells it (links followed); 0 when there is no file
  int64_t ms = 0;      // as ProbeDurationMs
};

// The file's size and playing time from one open; only a regular file is read. Any thread.
ProbedFile ProbeSoundFile(const std::string& path);
// Playing time in ms as the player would play the file (rates it resamples counted at 44100
// Hz); 0 when the file cannot be read or is no WAV or MPEG audio. Any thread.
int64_t ProbeDurationMs(const std::string& path);

}  // namespace kom
