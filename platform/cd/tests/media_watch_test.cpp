#include "platform/cd/media_watch.h"
#include "platform/files/unique_fd.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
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
    changed.wait_for(lock, std::chrono::minutes(1), [&] { return events.size() >= 4; });
  }
  EXPECT_EQ(events, (std::vector<bool>{true, true, false, false}));
}

// A source that tells the changes the test makes, and records every sleep the watch takes.
class SignalledDrives : public DriveSource {
 public:
  SignalledDrives() : change_(::eventfd(0, EFD_CLOEXEC)) {}
  std::map<std::string, bool> Look() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++looks_;
    return drives_;
  }
  void Sleep(Millis ms, int wake) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sleeps_.push_back({ms, looks_});
      slept_.notify_all();
    }
    pollfd fds[2] = {{change_.Get(), POLLIN, 0}, {wake, POLLIN, 0}};
    ::poll(fds, 2, ms < 0 ? -1 : static_cast<int>(ms));
    uint64_t count = 0;
    if (fds[0].revents & POLLIN) {
      EXPECT_EQ(::read(change_.Get(), &count, sizeof count), 8);
    }
  }
  bool TellsChanges() const override { return true; }
  void Change(std::map<std::string, bool> drives) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      drives_ = std::move(drives);
    }
    uint64_t one = 1;
    EXPECT_EQ(::write(change_.Get(), &one, sizeof one), 8);
  }

  struct Nap {
    Millis ms;  // < 0: without limit
    int looksBefore;
  };
  // The sleeps taken so far, once `enough` holds for them (a generous guard: empty after a
  // minute without).
  std::vector<Nap> SleepsOnce(const std::function<bool(const std::vector<Nap>&)>& enough) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!slept_.wait_for(lock, std::chrono::minutes(1), [&] { return enough(sleeps_); })) return {};
    return sleeps_;
  }
  std::vector<Nap> SleepsOnce(size_t count) {
    return SleepsOnce([count](const std::vector<Nap>& naps) { return naps.size() >= count; });
  }

 private:
  UniqueFd change_;
  std::mutex mutex_;
  std::condition_variable slept_;
  std::map<std::string, bool> drives_;
  int looks_ = 0;
  std::vector<Nap> sleeps_;
};

// A machine without a drive is not looked at every second; a drive that comes is, and a watch
// asleep without limit still ends with its owner. Judged by the sleeps the watch takes.
TEST(MediaWatchTest, WithNoDriveTheWatchSleepsUntilTheSourceTellsOfAChange) {
  auto source = std::make_unique<SignalledDrives>();
  SignalledDrives* drives = source.get();
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<bool> events;
  auto eventsOnce = [&](size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::minutes(1), [&] { return events.size() >= count; });
    return events;
  };
  MediaWatch watch(std::move(source), [&](bool arrival) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(arrival);
    changed.notify_all();
  }, 5);
  // No drive: one look, then a sleep without limit.
  std::vector<SignalledDrives::Nap> naps = drives->SleepsOnce(1);
  ASSERT_EQ(naps.size(), 1u);
  EXPECT_LT(naps[0].ms, 0);
  EXPECT_EQ(naps[0].looksBefore, 1);

  // A drive with a disc: told, then looked at after every interval.
  drives->Change({{"/dev/sr0", true}});
  EXPECT_EQ(eventsOnce(1), std::vector<bool>{true});
  naps = drives->SleepsOnce(8);
  ASSERT_GE(naps.size(), 8u);
  for (size_t i = 1; i < naps.size(); ++i) {
    EXPECT_EQ(naps[i].ms, 5) << "sleep " << i;
    EXPECT_EQ(naps[i].looksBefore, int(i) + 1) << "one look after each sleep";
  }

  // The drive goes: its removal is told, and the watch sleeps without limit again.
  const size_t before = drives->SleepsOnce(0).size();
  drives->Change({});
  EXPECT_EQ(eventsOnce(2), (std::vector<bool>{true, false}));
  naps = drives->SleepsOnce([before](const std::vector<SignalledDrives::Nap>& all) {
    return all.size() > before && all.back().ms < 0;
  });
  EXPECT_FALSE(naps.empty()) << "no sleep without limit once the drive was gone";
}

}  // namespace
}  // namespace platform
