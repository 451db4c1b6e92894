/*
 * Sends lines through a socket path to a listener and checks that they arrive in order, and that
 * sending fails before the listener starts and after it is gone.
 */
#include "platform/window_instance_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/fakes/scratch_folder.h"

namespace platform {
namespace {

TEST(InstanceChannelTest, LinesReachTheListenerAndNobodyListensAfterIt) {
  fakes::ScratchFolder folder;
  std::string path = folder.Path() + "/instance.sock";
  EXPECT_FALSE(SendToInstance(path, {"raise"}));
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> lines;
  {
    auto listener = InstanceListener::Start(path, [&](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
      arrived.notify_all();
    });
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(SendToInstance(path, {"Wubo Tunegarden Song Update 100000 100000", "raise"}));
    // Declared after the listener, so the mutex is released before the listener is destroyed.
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers lines that arrived before the wait began; after five seconds the
    // comparison below fails instead of hanging.
    arrived.wait_for(lock, std::chrono::seconds(5), [&] { return lines.size() == 2; });
    EXPECT_EQ(lines, (std::vector<std::string>{"Wubo Tunegarden Song Update 100000 100000",
                                               "raise"}));
  }
  EXPECT_FALSE(SendToInstance(path, {"raise"}));
}

}  // namespace
}  // namespace platform
