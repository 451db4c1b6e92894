#include "playlists/line_workers.h"

namespace playlists {

namespace {
constexpr size_t kLinesPerThread = 512;  // below this a thread costs more than it saves
constexpr size_t kMostThreads = 6;
}  // namespace

size_t ThreadsFor(size_t lines) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<size_t>(lines / kLinesPerThread, 1, std::min(kMostThreads, cores));
}

}  // namespace playlists
