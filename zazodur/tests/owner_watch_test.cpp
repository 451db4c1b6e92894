#include "zazodur/owner_watch.h"
#include "platform/fakes/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace zazodur {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

using platform::fakes::Eventually;

// A worker's thread that beats until the object goes.
class Beating {
 public:
  explicit Beating(OwnerWatch& watch) : thread_([this, &watch] {
    while (!stop_) {
      watch.Beat();
      std::this_thread::sleep_for(milliseconds(1));
    }
  }) {}
  ~Beating() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The watch ends the worker only when its program is gone and its thread has stood still; a
// program that is there, or a worker that still beats, keeps it running. A watch that did not
// end is judged at its own look made after both limits had passed, not after a fixed sleep.
TEST(OwnerWatchTest, EndsOnlyAStillWorkerWhoseProgramHasGone) {
  const OwnerWatch::Limits limits{milliseconds(300), milliseconds(1000), milliseconds(10)};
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
    std::atomic<Clock::rep> lastLook{0};
    const Clock::time_point start = Clock::now();
    OwnerWatch watch([&] {
      lastLook = Clock::now().time_since_epoch().count();
      return c.ownerPresent;
    }, [&] { ++ends; }, limits);
    std::optional<Beating> beats;
    if (c.beating) beats.emplace(watch);
    const Clock::time_point due = start + limits.ownerGone + limits.still;
    ASSERT_TRUE(Eventually([&] {
      return ends.load() > 0 || Clock::time_point(Clock::duration(lastLook.load())) > due;
    }));
    if (c.ends) {
      ASSERT_TRUE(Eventually([&] { return ends.load() > 0; }));
      EXPECT_GE(Clock::now() - start, limits.still);
    }
    EXPECT_EQ(ends.load(), c.ends ? 1 : 0);
  }
}

// While the worker beats, nothing can be due before its beat is `still` old: the watch asks for
// the program only about once per `still`, not on every check. Counted against the time the
// looks really took, so that a slow machine does not fail it.
TEST(OwnerWatchTest, AWatchOnABeatingWorkerWakesOncePerStillPeriod) {
  const OwnerWatch::Limits limits{milliseconds(60000), milliseconds(200), milliseconds(5)};
  std::atomic<int> asked{0};
  Clock::duration took{};
  {
    OwnerWatch watch([&] { return ++asked, true; }, [] {}, limits);
    Beating beats(watch);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(Eventually([&] { return asked.load() >= 5; }));
    took = Clock::now() - start;
  }
  // A watch that woke on every check would have asked five times within 25 ms.
  EXPECT_LE(asked.load(), took / limits.still + 2);
}

}  // namespace
}  // namespace zazodur
