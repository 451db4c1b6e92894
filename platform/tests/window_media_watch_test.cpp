#include "platform/window_media_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {
namespace {

TEST(MediaWatchTest, InsertsAndRemovalsAreReportedOnceEach) {
  std::mutex mutex;
  std::condition_variable changed;
  // What the drives hold at each poll: D gets a disc, then E, then D loses it, then E goes away.
  std::vector<std::map<std::string, bool>> polls = {
      {{"D", false}},
      {{"D", true}},
      {{"D", true}, {"E", true}},
      {{"D", false}, {"E", true}},
      {{"D", false}},
  };
  size_t poll = 0;
  std::vector<bool> events;
  {
    MediaWatch watch(
        [&] {
          std::lock_guard<std::mutex> lock(mutex);
          return polls[std::min(poll++, polls.size() - 1)];
        },
        [&](bool arrival) {
          std::lock_guard<std::mutex> lock(mutex);
          events.push_back(arrival);
          changed.notify_all();
        },
        5);
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return events.size() >= 4; });
  }
  EXPECT_EQ(events, (std::vector<bool>{true, true, false, false}));
}

}  // namespace
}  // namespace platform
