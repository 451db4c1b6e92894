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

// While the worker beats, nothing can be due before its beat is `still` old: the watch asks for
// the program only about once per `still`, not on every check.
TEST(OwnerWatchTest, AWatchOnABeatingWorkerWakesOncePerStillPeriod) {
  const OwnerWatch::Limits limits{milliseconds(1500), milliseconds(100), milliseconds(10)};
  std::atomic<int> asked{0};
  {
    OwnerWatch watch([&] { return ++asked, true; }, [] {}, limits);
    for (int i = 0; i < 60; ++i) {  // 600 ms of beats, 60 checks' worth
      watch.Beat();
      std::this_thread::sleep_for(milliseconds(10));
    }
  }
  EXPECT_LE(asked.load(), 10);
  EXPECT_GE(asked.load(), 3);
}

}  // namespace
}  // namespace zazodur
