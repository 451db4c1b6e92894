#pragma once
// Playing times of sound files and of CD tracks named "<letter>:/TrackNN.cda".
#include <cstdint>
#include <optional>
#include <string>

namespace kom {

constexpr int32_t kLongestDurationMs = 7200000;

// The CD track number that a track file name gives (the two digits before the ".cda", in any
// case, that ends it; "00" gives 0); nullopt when the name is no track file.
std::optional<int> TrackNumberOfName(const std::string& path);
// Playing time in ms; 0 when it cannot be told or exceeds two hours.
int32_t Duration(const std::string& path);

// A file's playing time (as Duration) and size. A sound file is opened once for both; a CD
// track's time is asked of the drive, which serves one caller at a time. Any thread for files.
struct SoundFileMeasure {
  int32_t ms = 0;
  uint64_t bytes = 0;  // as stat tells it; 0 when there is no file
};
SoundFileMeasure MeasureSoundFile(const std::string& path);

}  // namespace kom
