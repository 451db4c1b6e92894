#include "platform/windows/instance_channel.h"

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/eventually.h"
#include "platform/files/unique_fd.h"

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
  // A minute is only a guard.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, std::chrono::minutes(1), [&] { return lines.size() >= count; });
  }
};

// Whether the listener has read everything sent on `fd` (a Unix socket counts what its peer
// has not yet taken).
bool AllTaken(int fd) {
  int unread = -1;
  return ::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread == 0;
}

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// The connected socket; empty when the connection failed.
UniqueFd ConnectRaw(const std::string& path, int flags = 0) {
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0));
  sockaddr_un address = Address(path);
  if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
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
    received.WaitFor(2);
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
  std::atomic<int> slow{-1};
  std::atomic<bool> slowStillOpen{false};
  // On the listener's thread, which alone ends its peers: whether the slow one still stands.
  auto sink = received.Sink();
  auto listener = InstanceListener::Start(path, [&](const std::string& line) {
    pollfd ended{slow, POLLRDHUP, 0};
    slowStillOpen = ::poll(&ended, 1, 0) == 0;
    sink(line);
  });
  ASSERT_NE(listener, nullptr);
  UniqueFd slowPeer = ConnectRaw(path);
  ASSERT_TRUE(slowPeer);
  slow = slowPeer.Get();
  // The listener has taken the slow peer in once it has read its first byte.
  ASSERT_EQ(send(slow, "x", 1, MSG_NOSIGNAL), 1);
  ASSERT_TRUE(platform::fakes::Eventually([&] { return AllTaken(slow); })) << "the listener never read the slow peer";
  auto cutOff = std::async(std::launch::async, [slow = slow.load()] {
    Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(8)) {
      if (send(slow, "x", 1, MSG_NOSIGNAL) != 1) return Clock::now() - start;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return Clock::now() - start;
  });
  EXPECT_EQ(SendToInstance(path, {"raise"}), InstanceReply::Delivered);
  EXPECT_TRUE(received.WaitFor(1));
  EXPECT_TRUE(slowStillOpen) << "the line waited for the slow peer's end";
  auto held = cutOff.get();
  slowPeer.Reset();
  // The deadline is the behaviour: the peer goes at its time, not at its last byte.
  EXPECT_LT(held, std::chrono::milliseconds(InstanceListener::kConnectionLimitMs + 1500));
}

// A socket whose owner never accepts: the sender gives up in time instead of waiting for good.
TEST(InstanceChannelTest, SenderGivesUpOnAnInstanceThatTakesNothing) {
  fakes::ScratchFolder folder;
  std::string path = folder.Path() + "/instance.sock";
  UniqueFd stuck(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address = Address(path);
  ASSERT_EQ(bind(stuck.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(stuck.Get(), 0), 0);
  std::vector<UniqueFd> waiting;
  for (UniqueFd fd; waiting.size() < 64 && (fd = ConnectRaw(path, SOCK_NONBLOCK));)
    waiting.push_back(std::move(fd));
  auto reply = std::make_shared<std::promise<InstanceReply>>();
  std::future<InstanceReply> answer = reply->get_future();
  std::thread([path, reply] { reply->set_value(SendToInstance(path, {"raise"}, 500)); }).detach();
  // It gives up after its 500 ms; a minute only guards against waiting for good.
  ASSERT_EQ(answer.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_EQ(answer.get(), InstanceReply::NoAnswer);
}

}  // namespace
}  // namespace platform
