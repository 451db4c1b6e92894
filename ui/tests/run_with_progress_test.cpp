// Work run beside the windows on a fake screen: the loop keeps answering while it runs, its
// progress window comes once it has lasted its delay by the window system's clock and goes with
// it, a quit meanwhile waits for its end, and what it throws reaches the caller.
#include "ui/run_with_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/fakes/eventually.h"
#include "platform/fakes/fake_window_backend.h"

namespace {

using namespace std::chrono_literals;
using platform::fakes::Eventually;

// A clock that stands where the test puts it; its sleeps and waits pass a moment of real time,
// so that the loop keeps turning while the window system's time stands.
class HeldClock final : public platform::Clock {
 public:
  platform::Millis Now() const override { return now_.load(); }
  void Sleep(platform::Millis) override { std::this_thread::sleep_for(1ms); }
  void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
               platform::Millis) override {
    cv.wait_for(lock, 1ms);
  }
  void Set(platform::Millis now) { now_ = now; }

 private:
  std::atomic<platform::Millis> now_{0};
};

class RunWithProgressTest : public ::testing::Test {
 protected:
  RunWithProgressTest() {
    auto owned = std::make_unique<platform::FakeWindowBackend>(clock_);
    backend_ = owned.get();
    system_ = std::make_unique<platform::WindowSystem>(std::move(owned), clock_);
    platform::WindowSystem::SetCurrent(system_.get());
    platform::WindowOptions main;
    main.title = "Wubo Tunegarden";
    main.width = 750, main.height = 540;
    main_ = system_->Create(main);
    system_->Show(main_, platform::ShowMode::Normal);
  }
  ~RunWithProgressTest() override { platform::WindowSystem::SetCurrent(nullptr); }

  // Main thread: a shown window of that title.
  bool Showing(const std::string& title) {
    for (platform::WindowId id = 1; id < 100; ++id)
      if (const auto* window = backend_->Window(id); window && window->shown && window->title == title)
        return true;
    return false;
  }
  // From the work's thread: runs `task` on the main thread and waits until it ran. The task and
  // its flag are the posted task's own, so a wait the guard gave up on leaves nothing dangling.
  bool OnMainThread(std::function<void()> task) {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    system_->PostToMainThread([task = std::move(task), ran] {
      task();
      *ran = true;
    });
    return Eventually([ran] { return ran->load(); });
  }
  // From the work's thread: whether the main thread shows the window now.
  bool ShowingNow(const std::string& title) {
    auto shown = std::make_shared<std::atomic<bool>>(false);
    EXPECT_TRUE(OnMainThread([this, title, shown] { *shown = Showing(title); }));
    return *shown;
  }

  HeldClock clock_;
  platform::FakeWindowBackend* backend_ = nullptr;
  std::unique_ptr<platform::WindowSystem> system_;
  platform::WindowId main_ = 0;
  platform::FileProgress progress_;
};

// The window system's time decides, not the wall's: work that has lasted longer than the delay
// on the wall but not by the loop's clock shows no window; the window comes as that clock passes
// the delay, and goes with the work.
TEST_F(RunWithProgressTest, ItsWindowComesOnlyOnceTheWorkLastedItsDelayAndGoesWithIt) {
  const platform::Millis delay = ui::kProgressWindowDelay.count();
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ranOn;
  bool shownEarly = false, shownLate = false;
  ui::RunWithProgress("Copy", progress_, main_, [&] {
    ranOn = std::this_thread::get_id();
    clock_.Set(delay - 1);
    // The behaviour itself: more than the delay of real time passes, looked at all along.
    const auto wall = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - wall < ui::kProgressWindowDelay + 200ms)
      shownEarly = ShowingNow("Copy") || shownEarly;
    clock_.Set(delay);
    shownLate = Eventually([&] { return ShowingNow("Copy"); });
  });
  EXPECT_NE(ranOn, caller);
  EXPECT_FALSE(shownEarly) << "the window came before the loop's clock reached the delay";
  EXPECT_TRUE(shownLate) << "the window never came";
  EXPECT_FALSE(Showing("Copy"));
  EXPECT_FALSE(system_->QuitPending());
}

TEST_F(RunWithProgressTest, AQuitMeanwhileWaitsForTheWorksEndThenStandsAgainWithItsCode) {
  bool taken = false, pumpedAfterQuit = false;
  ui::RunWithProgress("Move", progress_, main_, [&] {
    system_->PostQuit(3);
    taken = Eventually([&] { return !system_->QuitPending(); });  // the loop took it
    pumpedAfterQuit = OnMainThread([] {});
  });
  EXPECT_TRUE(taken);
  EXPECT_TRUE(pumpedAfterQuit);
  ASSERT_TRUE(system_->QuitPending());
  EXPECT_EQ(system_->Run(), 3);
}

TEST_F(RunWithProgressTest, WhatTheWorkThrowsReachesTheCallerOnceItsThreadEnded) {
  try {
    ui::RunWithProgress("Delete", progress_, main_, [] { throw std::runtime_error("the folder changed"); });
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "the folder changed");
  }
}

}  // namespace
