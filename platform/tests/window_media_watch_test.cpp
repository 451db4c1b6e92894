#include "platform/window_media_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return events.size() >= 4; });
  }
  EXPECT_EQ(events, (std::vector<bool>{true, true, false, false}));
}

// A source that tells the changes the test makes.
class SignalledDrives : public DriveSource {
 public:
  SignalledDrives() : change_(::eventfd(0, EFD_CLOEXEC)) {}
  ~SignalledDrives() override { ::close(change_); }
  std::map<std::string, bool> Look() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++looks;
    return drives_;
  }
  void Sleep(Millis ms, int wake) override {
    pollfd fds[2] = {{change_, POLLIN, 0}, {wake, POLLIN, 0}};
    ::poll(fds, 2, ms < 0 ? -1 : static_cast<int>(ms));
    uint64_t count = 0;
    if (fds[0].revents & POLLIN) EXPECT_EQ(::read(change_, &count, sizeof count), 8);
  }
  bool TellsChanges() const override { return true; }
  void Change(std::map<std::string, bool> drives) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      drives_ = std::move(drives);
    }
    uint64_t one = 1;
    EXPECT_EQ(::write(change_, &one, sizeof one), 8);
  }
  int Looks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return looks;
  }

 private:
  int change_;
  std::mutex mutex_;
  std::map<std::string, bool> drives_;
  int looks = 0;
};

// A machine without a drive is not looked at every second; a drive that comes is, and a watch
// asleep without limit still ends with its owner.
TEST(MediaWatchTest, WithNoDriveTheWatchSleepsUntilTheSourceTellsOfAChange) {
  using namespace std::chrono_literals;
  auto source = std::make_unique<SignalledDrives>();
  SignalledDrives* drives = source.get();
  std::atomic<int> arrivals{0}, removals{0};
  auto waitFor = [](const std::atomic<int>& count) {
    for (int i = 0; i < 500 && count == 0; ++i) std::this_thread::sleep_for(10ms);
    return count.load();
  };
  MediaWatch watch(std::move(source), [&](bool arrival) { ++(arrival ? arrivals : removals); }, 5);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(drives->Looks(), 1);
  drives->Change({{"/dev/sr0", true}});
  EXPECT_EQ(waitFor(arrivals), 1);
  int looks = drives->Looks();
  std::this_thread::sleep_for(100ms);
  EXPECT_GT(drives->Looks(), looks + 5);  // a drive is looked at every interval
  drives->Change({});
  EXPECT_EQ(waitFor(removals), 1);
}

}  // namespace
}  // namespace platform
