#include "kom/durations.h"

#include <algorithm>
#include <cctype>

#include "kom/cd_audio.h"
#include "kom/duration_probe.h"
#include "kom/zrt_kom_sound.h"

namespace kom {

namespace {
constexpr size_t kLongestPath = 300;
}  // namespace

std::optional<int> TrackNumberOfName(const std::string& path) {
  std::string upper = path.substr(0, kLongestPath);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  const size_t at = upper.size() > 2 ? upper.find(".CDA", 2) : std::string::npos;
  if (at == std::string::npos) return std::nullopt;
  return (upper[at - 2] - '0') * 10 + (upper[at - 1] - '0');
}

int32_t Duration(const std::string& path) {
  const std::optional<int> track = TrackNumberOfName(path);
  int64_t result = 0;
  if (!track) {
    result = ProbeDurationMs(path);
  } else if (*track >= 1) {
    result = int64_t(cdgettrackduration(*track)) * 1000;
    ReleaseCdSelection();
  }
  // An unreadable track (-1 s) is unknown like any other failure.
  return result < 0 || result > kLongestDurationMs ? 0 : int32_t(result);
}

}  // namespace kom
