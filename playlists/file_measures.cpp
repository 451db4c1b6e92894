#include "playlists/file_measures.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "kom/durations.h"

namespace playlists {
namespace {

constexpr size_t kFilesPerWorker = 256;  // below this a thread costs more than it saves
constexpr size_t kBatch = 32;            // files a worker takes at a time
constexpr size_t kMostWorkers = 4;

void Measure(FileMeasure& file, DurationSource measure) {
  struct stat status {};
  file.bytes = ::stat(file.path.c_str(), &status) == 0 ? uint64_t(status.st_size) : 0;
  if (file.timed) file.ms = measure(file.path.c_str());
}

bool IsCdTrack(const FileMeasure& file) { return kom::TrackNumberOfName(file.path).has_value(); }

}  // namespace

void MeasureFiles(std::vector<FileMeasure>& files, DurationSource measure,
                  const std::function<void(const MeasuredYet&)>& meanwhile) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t workers = std::min({kMostWorkers, cores, files.size() / kFilesPerWorker});
  if (workers <= 1) {
    for (FileMeasure& file : files) Measure(file, measure);
    if (meanwhile) meanwhile([](size_t) { return true; });
    return;
  }
  std::vector<char> track(files.size());  // CD tracks the workers left for this thread
  std::vector<std::atomic<bool>> done(files.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t first; (first = next.fetch_add(kBatch)) < files.size();) {
      for (size_t i = first; i < std::min(first + kBatch, files.size()); ++i) {
        if ((track[i] = IsCdTrack(files[i]))) continue;
        Measure(files[i], measure);
        done[i].store(true, std::memory_order_release);
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (size_t i = 0; i < workers; ++i) helpers.emplace_back(work);
    if (meanwhile) meanwhile([&done](size_t i) { return done[i].load(std::memory_order_acquire); });
    work();
  }
  for (size_t i = 0; i < files.size(); ++i)
    if (track[i]) Measure(files[i], measure);
}

}  // namespace playlists
