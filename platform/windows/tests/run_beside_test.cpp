// The one runner of in-process work without a window system (the installer on a terminal, the
// player's tests): the work runs on a thread of its own, what it posts runs on the caller's
// thread before the runner returns, and what it throws reaches the caller.
#include "platform/windows/run_beside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/fakes/eventually.h"
#include "platform/windows/window_system.h"

namespace {

TEST(RunBeside, WithoutAWindowSystemWhatTheWorkPostsRunsOnTheCallersThreadMeanwhile) {
  ASSERT_EQ(platform::WindowSystem::Current(), nullptr);
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id workedOn;
  std::vector<std::thread::id> ranOn;
  bool answeredMeanwhile = false;
  EXPECT_TRUE(platform::RunBeside([&] {
    workedOn = std::this_thread::get_id();
    std::atomic<bool> ran{false};
    platform::PostToMain([&] {
      ranOn.push_back(std::this_thread::get_id());
      ran = true;
    });
    // The caller runs it while the work still runs.
    answeredMeanwhile = platform::fakes::Eventually([&] { return ran.load(); });
    platform::PostToMain([&] { ranOn.push_back(std::this_thread::get_id()); });
  }));
  EXPECT_NE(workedOn, caller);
  EXPECT_TRUE(answeredMeanwhile);
  EXPECT_EQ(ranOn, (std::vector<std::thread::id>{caller, caller})) << "the last post was lost";
}

TEST(RunBeside, WhatTheWorkThrowsReachesTheCaller) {
  EXPECT_THROW(platform::RunBeside([] { throw std::runtime_error("gone"); }), std::runtime_error);
}

}  // namespace
