// Sizes and playing times of the files a playlist names, looked up before its rows are built.
// Each file costs an open, a read and a stat, so a long list is measured on a few worker
// threads; CD tracks are asked for on the calling thread, since the drive takes one user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace playlists {

// Playing time of a file or CD track in ms; 0 when unknown (SoundDuration of zrt_kom).
using DurationSource = int32_t (*)(const char* path);

struct FileMeasure {
  std::string path;    // normalised
  bool timed = false;  // the playing time is wanted
  int32_t ms = 0;      // the playing time, once measured
  uint64_t bytes = 0;  // the size; 0 when the file cannot be looked at
};

// Tells whether files[index] is measured already; its fields may be read once it is.
using MeasuredYet = std::function<bool(size_t index)>;

// Fills every file's size and, where wanted, its playing time, and returns once all are done.
// For a long list `measure` is called on worker threads for every path that is no CD track, so
// it must be safe to call from any thread. `meanwhile` runs once on the calling thread while the
// workers measure; it may read the files that `MeasuredYet` tells are done, and no other.
void MeasureFiles(std::vector<FileMeasure>& files, DurationSource measure,
                  const std::function<void(const MeasuredYet&)>& meanwhile = {});

}  // namespace playlists
