// Work run beside the windows on a fake screen: the loop keeps answering while it runs, its
// progress window comes once it lasts and goes with it, a quit meanwhile waits for its end, and
// what it throws reaches the caller.
#include "ui/run_with_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/fakes/fake_window_backend.h"

namespace {

using namespace std::chrono_literals;

// Polls `condition` from the work's thread; a guard of a minute, never a measure.
bool WaitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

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
  // From the work's thread: runs `task` on the main thread and waits until it ran.
  bool OnMainThread(const std::function<void()>& task) {
    std::atomic<bool> ran{false};
    system_->PostToMainThread([&] {
      task();
      ran = true;
    });
    return WaitFor([&] { return ran.load(); });
  }

  platform::ManualClock clock_;
  platform::FakeWindowBackend* backend_ = nullptr;
  std::unique_ptr<platform::WindowSystem> system_;
  platform::WindowId main_ = 0;
  platform::FileProgress progress_;
};

TEST_F(RunWithProgressTest, TheWindowsAnswerWhileItRunsAndItsWindowComesOnceItLastsAndGoesWithIt) {
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ranOn;
  bool shown = false;
  ui::RunWithProgress("Copy", progress_, main_, [&] {
    ranOn = std::this_thread::get_id();
    // Each look is a task the main thread runs: it keeps pumping all along.
    WaitFor([&] {
      OnMainThread([&] { shown = Showing("Copy"); });
      return shown;
    });
  });
  EXPECT_NE(ranOn, caller);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(Showing("Copy"));
  EXPECT_FALSE(system_->QuitPending());
}

TEST_F(RunWithProgressTest, AQuitMeanwhileWaitsForTheWorksEndThenStandsAgainWithItsCode) {
  bool pumpedAfterQuit = false;
  ui::RunWithProgress("Move", progress_, main_, [&] {
    system_->PostQuit(3);
    WaitFor([&] { return !system_->QuitPending(); });  // the loop took it
    OnMainThread([&] { pumpedAfterQuit = true; });
  });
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
