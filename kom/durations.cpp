#include "kom/durations.h"

#include <sys/stat.h>

#include <string_view>

#include "kom/cd_audio.h"
#include "kom/duration_probe.h"
#include "kom/zrt_kom_sound.h"

namespace kom {
namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<int> TrackNumberOfName(const std::string& path) {
  // Asked of every line of a playlist: compared in place, without an upper-case copy.
  // A track address ends in ".cda"; a song that only holds it in its name is the user's file.
  const std::string_view name = path;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  if (name.size() < 6) return std::nullopt;
  const size_t at = name.size() - 4;
  if (name[at] != '.' || upper(name[at + 1]) != 'C' || upper(name[at + 2]) != 'D' ||
      upper(name[at + 3]) != 'A')
    return std::nullopt;
  // Only two digits name a track; "Trackab.cda" is a file the decoder is asked about.
  const char tens = name[at - 2], ones = name[at - 1];
  if (!IsDigit(tens) || !IsDigit(ones)) return std::nullopt;
  return (tens - '0') * 10 + (ones - '0');
}

namespace {
// An unreadable track (-1 s) is unknown like any other failure.
int32_t Told(int64_t ms) { return ms < 0 || ms > kLongestDurationMs ? 0 : int32_t(ms); }

int32_t TrackMs(int track) {
  if (track < 1) return 0;
  const int64_t ms = int64_t(cdgettrackduration(track)) * 1000;
  ReleaseCdSelection();
  return Told(ms);
}
}  // namespace

int32_t Duration(const std::string& path) {
  const std::optional<int> track = TrackNumberOfName(path);
  return track ? TrackMs(*track) : Told(ProbeDurationMs(path));
}

SoundFileMeasure MeasureSoundFile(const std::string& path) {
  if (const std::optional<int> track = TrackNumberOfName(path)) {
    struct stat status {};
    const bool sized = ::stat(path.c_str(), &status) == 0;
    return {TrackMs(*track), sized ? uint64_t(status.st_size) : 0};
  }
  const ProbedFile probed = ProbeSoundFile(path);
  return {Told(probed.ms), probed.bytes};
}

}  // namespace kom
