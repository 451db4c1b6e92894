// The server side of late-bound automation: serves one class on a Unix socket named after its
// ProgID and runs every member call on the thread of the program's FormLoop, so calls and timer
// ticks never overlap and a long call holds back the calls behind it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "isoburn/rpc_wire.h"
#include "platform/files/unique_fd.h"
#include "platform/process/form_loop.h"

namespace isoburn {

enum class RpcType { Text, Int32, Bool };

// One member of a class: its parameter types and its handler, which may change the by-reference
// arguments and answers the result (monostate for none).
struct AutomationMember {
  std::string name;
  std::vector<RpcType> parameters;
  std::function<RpcValue(std::vector<RpcValue>& arguments)> handler;
};

// Runs one request against a class's members: an unknown member, a wrong argument count or type
// is refused with an error and calls nothing.
RpcResponse Invoke(const std::vector<AutomationMember>& members, RpcRequest request);

// How long a client object may stay silent before the server ends it, so that clients that
// never call again cannot take every connection. The worker is silent while it copies a CD's
// worth of files between two calls, hence minutes. `busy` answers true (any thread) while work
// is under way that its client waits for: the object whose call started it is then never ended,
// however long it is silent.
struct SessionLimits {
  int idleMs = 10 * 60 * 1000;
  std::function<bool()> busy;
};

class AutomationServer {
 public:
  // Serves `members` as class `progId` at socketPath; null when the socket cannot be made.
  // Calls are posted to `loop`, which must outlive the server. When every connection is taken,
  // a new client is let in in place of the object silent longest, unless every one is in a call
  // or holds the work under way.
  static std::unique_ptr<AutomationServer> Start(const std::string& socketPath, std::string progId,
                                                 std::vector<AutomationMember> members,
                                                 platform::FormLoop& loop,
                                                 SessionLimits limits = {});
  // Stops accepting, ends every connection (a call already answered is still sent) and removes
  // the socket.
  ~AutomationServer();
  AutomationServer(const AutomationServer&) = delete;
  AutomationServer& operator=(const AutomationServer&) = delete;

 private:
  using Clock = std::chrono::steady_clock;
  // One client object. All but `thread` and `done` are guarded by connectionsMutex_.
  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
    int fd = -1;                // -1 once its socket is closed
    Clock::time_point lastHeard;
    bool inCall = false;
    bool dropped = false;       // made to give way: no further call of it runs
    std::uint64_t work = 0;     // the work that its call started, 0 for none
  };
  struct Answer {
    RpcResponse response;
    std::uint64_t startedWork = 0;
  };

  AutomationServer(platform::FormLoop& loop) : loop_(loop) {}
  void Accept();
  void Serve(Connection& connection, int fd);
  bool BeginCall(Connection& connection);
  void Heard(Connection& connection, std::uint64_t startedWork);
  void EndCall(Connection& connection);
  bool HoldsWork(const Connection& connection) const;
  bool MakeRoom();
  std::optional<Answer> RunOnLoop(RpcRequest request);
  void ReapConnections();

  static constexpr size_t kMaxConnections = 16;

  platform::FormLoop& loop_;
  std::string socketPath_;
  std::string progId_;
  std::shared_ptr<const std::vector<AutomationMember>> members_;
  SessionLimits limits_;
  platform::UniqueFd listenFd_;
  platform::UniqueFd stopPipe_[2];
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex connectionsMutex_;
  std::list<Connection> connections_;
  std::shared_ptr<std::atomic<std::uint64_t>> currentWork_ =
      std::make_shared<std::atomic<std::uint64_t>>(0);  // the latest work a call started
};

}  // namespace isoburn
