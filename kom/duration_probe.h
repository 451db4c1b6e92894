#pragma once
// Playing times of sound files, told from one open of the file: a look at its first bytes picks
// the reader (WAV header, MPEG audio, or nothing). An MP3 whose first frames hold its frame
// count is told from them (see mpeg_length.h); any other MPEG file has its frames counted by the
// decoder, within the player's scan budget, which reads through buffers of ours with positional
// reads. Each thread keeps one decoder.
#include <chrono>
#include <cstdint>
#include <string>

#include "kom/mp3_stream.h"

namespace kom {

// What one open of a file tells.
struct ProbedFile {
  uint64_t bytes = 0;  // the size, as stat tells it (links followed); 0 when there is no file
  int64_t ms = 0;      // as ProbeDurationMs
};

// The file's size and playing time from one open; only a regular file is read. An MP3's
// frames are counted for at most `scanBudget`; past it the length is an estimate. Any thread.
ProbedFile ProbeSoundFile(const std::string& path,
                          std::chrono::milliseconds scanBudget = kScanBudget);
// Playing time in ms as the player would play the file (rates it resamples counted at 44100
// Hz); 0 when the file cannot be read or is no WAV or MPEG audio. Any thread.
int64_t ProbeDurationMs(const std::string& path);

}  // namespace kom
