#include "platform/windows/instance_channel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "platform/fakes/scratch_folder.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Collects the lines a listener hands over, from its thread.
struct Received {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> lines;

  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
      arrived.notify_all();
    };
  }
  bool WaitFor(size_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, limit, [&] { return lines.size() >= count; });
  }
};

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

int ConnectRaw(const std::string& path, int flags = 0) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  sockaddr_un address = Address(path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(InstanceChannelTest, LinesReachTheListenerAndNobodyListensAfterIt) {
  fakes::ScratchFolder folder;
  std::string path = folder.Path() + "/instance.sock";
  EXPECT_EQ(SendToInstance(path, {"raise"}), InstanceReply::NobodyListens);
  Received received;
  {
    auto listener = InstanceListener::Start(path, received.Sink());
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(SendToInstance(path, {"Wubo Tunegarden Song Update 100000 100000", "raise"}),
              InstanceReply::Delivered);
    received.WaitFor(2, std::chrono::seconds(5));
    EXPECT_EQ(received.lines, (std::vector<std::string>{"Wubo Tunegarden Song Update 100000 100000",
                                                        "raise"}));
  }
  EXPECT_EQ(SendToInstance(path, {"raise"}), InstanceReply::NobodyListens);
}

// A peer that sends a byte every 300 ms: others are served meanwhile, and it is cut off once
// its time is up, however often it sends.
TEST(InstanceChannelTest, ASlowPeerHoldsBackNobodyAndIsCutOffAtItsDeadline) {
  fakes::ScratchFolder folder;
  std::string path = folder.Path() + "/instance.sock";
  Received received;
  auto listener = InstanceListener::Start(path, received.Sink());
  ASSERT_NE(listener, nullptr);
  int slow = ConnectRaw(path);
  ASSERT_GE(slow, 0);
  auto cutOff = std::async(std::launch::async, [slow] {
    Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(8)) {
      if (send(slow, "x", 1, MSG_NOSIGNAL) != 1) return Clock::now() - start;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return Clock::now() - start;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(SendToInstance(path, {"raise"}), InstanceReply::Delivered);
  EXPECT_TRUE(received.WaitFor(1, std::chrono::milliseconds(1000)));
  auto held = cutOff.get();
  close(slow);
  EXPECT_LT(held, std::chrono::milliseconds(InstanceListener::kConnectionLimitMs + 1500));
}

// A socket whose owner never accepts: the sender gives up in time instead of waiting for good.
TEST(InstanceChannelTest, SenderGivesUpOnAnInstanceThatTakesNothing) {
  fakes::ScratchFolder folder;
  std::string path = folder.Path() + "/instance.sock";
  int stuck = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = Address(path);
  ASSERT_EQ(bind(stuck, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(stuck, 0), 0);
  std::vector<int> waiting;
  for (int fd; waiting.size() < 64 && (fd = ConnectRaw(path, SOCK_NONBLOCK)) >= 0;)
    waiting.push_back(fd);
  auto reply = std::make_shared<std::promise<InstanceReply>>();
  std::future<InstanceReply> answer = reply->get_future();
  std::thread([path, reply] { reply->set_value(SendToInstance(path, {"raise"}, 500)); }).detach();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get(), InstanceReply::NoAnswer);
  for (int fd : waiting) close(fd);
  close(stuck);
}

}  // namespace
}  // namespace platform
