// Long lists worked through in slices on a few threads at once.
#include "playlists/line_workers.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Every index is worked on exactly once, in slices of the asked length, on at most the asked
// number of threads, the calling thread among them.
TEST(LineWorkers, EveryIndexOnceInSlices) {
  struct Case {
    size_t count, slice, threads;
  } cases[] = {{0, 64, 4}, {1, 64, 4}, {64, 64, 1}, {1000, 64, 4}, {1000, 7, 6}, {5, 1, 8}};
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> seen(c.count);
    std::mutex lock;
    std::set<std::thread::id> threads;
    size_t badSlices = 0;
    playlists::InSlices(c.count, c.slice, c.threads, [&](size_t first, size_t last) {
      for (size_t i = first; i < last; ++i) ++seen[i];
      std::lock_guard hold(lock);
      threads.insert(std::this_thread::get_id());
      badSlices += first % c.slice != 0 || (last - first != c.slice && last != c.count);
    });
    for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(seen[i], 1) << c.count << " at " << i;
    EXPECT_EQ(badSlices, 0u) << c.count;
    EXPECT_LE(threads.size(), c.threads) << c.count;
    if (c.threads == 1 && c.count > 0)
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
  }
}

// A short list stays on the calling thread; a long one takes more threads where there are
// cores for them, never more than the cores.
TEST(LineWorkers, AShortListStaysOnOneThread) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(playlists::ThreadsFor(0), 1u);
  EXPECT_EQ(playlists::ThreadsFor(500), 1u);
  EXPECT_GE(playlists::ThreadsFor(100000), 1u);
  EXPECT_LE(playlists::ThreadsFor(100000), cores);
  if (cores > 1) EXPECT_GT(playlists::ThreadsFor(100000), 1u);
}

}  // namespace
