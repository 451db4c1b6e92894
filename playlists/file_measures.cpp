/*
 * Takes size and playing time from a single measurement by the sound library where it can,
 * otherwise the size from stat.
 */
#include "playlists/file_measures.h"

#include <sys/stat.h>

#include "kom/durations.h"

namespace playlists {

bool IsCdTrack(const std::string& path) { return kom::TrackNumberOfName(path).has_value(); }

void MeasureFile(const std::string& path, FileMeasure& file, DurationSource measure) {
  if (file.timed && !measure) {
    const kom::SoundFileMeasure measured = kom::MeasureSoundFile(path);
    file.ms = measured.ms;
    file.bytes = measured.bytes;
    return;
  }
  struct stat status {};
  file.bytes = ::stat(path.c_str(), &status) == 0 ? uint64_t(status.st_size) : 0;
  // A timed file without a source returned above, so `measure` is not null here.
  if (file.timed) file.ms = measure(path.c_str());
}

}  // namespace playlists
