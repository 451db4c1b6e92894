#include "zazodur/owner_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zazodur {
namespace {

using std::chrono::milliseconds;

// The watch ends the worker only when its program is gone and its thread has stood still; a
// program that is there, or a worker that still beats, keeps it running.
TEST(OwnerWatchTest, EndsOnlyAStillWorkerWhoseProgramHasGone) {
  const OwnerWatch::Limits limits{milliseconds(150), milliseconds(100), milliseconds(10)};
  const struct {
    const char* what;
    bool ownerPresent;
    bool beating;
    bool ends;
  } cases[] = {
      {"program there, worker stuck", true, false, false},
      {"program gone, worker beating", false, true, false},
      {"program gone, worker stuck", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<int> ends{0};
    OwnerWatch watch([&] { return c.ownerPresent; }, [&] { ++ends; }, limits);
    for (int i = 0; i < 40; ++i) {  // 400 ms, well past both limits
      if (c.beating) watch.Beat();
      std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_EQ(ends.load(), c.ends ? 1 : 0);
  }
}

}  // namespace
}  // namespace zazodur
