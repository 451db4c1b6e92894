// Sizes and playing times of the files a playlist names. Each file costs an open and a read or
// two, so the song list measures a long list's files on a few threads at once (line_workers.h).
#pragma once

#include <cstdint>
#include <string>

namespace playlists {

// Playing time of a file or CD track in ms; 0 when unknown (SoundDuration of zrt_kom).
using DurationSource = int32_t (*)(const char* path);

struct FileMeasure {
  bool timed = false;  // the playing time is wanted
  int32_t ms = 0;      // the playing time, once measured
  uint64_t bytes = 0;  // the size; 0 when the file cannot be looked at
};

// True for a CD track's name. Its time is asked of the drive, which serves one caller at a
// time, so only the thread that fills the list measures it.
bool IsCdTrack(const std::string& path);

// Fills the size and, when wanted, the playing time of the file at `path`. Without a source the
// sound library measures, taking the size from the same open of the file; a source is asked for
// the time only and the size comes from stat. Any thread for a path that is no CD track, when
// `measure` may be called from any thread.
void MeasureFile(const std::string& path, FileMeasure& file, DurationSource measure);

}  // namespace playlists
