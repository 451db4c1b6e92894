// The line channel between a second instance and the running one: a Unix socket in the runtime
// folder, owned by the first instance, that only processes of the same user may use.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class InstanceListener {
 public:
  // Listens at `path` (a stale socket there is replaced); each line received is handed to
  // onLine on the listener's own thread. Every connection is served side by side and ends
  // kConnectionLimitMs after it was accepted, so a slow peer holds back nobody.
  // Null when the socket cannot be made.
  static std::unique_ptr<InstanceListener> Start(const std::string& path,
                                                 std::function<void(const std::string&)> onLine);
  ~InstanceListener();  // stops the thread and removes the socket
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  static constexpr int kConnectionLimitMs = 2000;

 private:
  InstanceListener() = default;
  void Serve();
  struct State;
  std::unique_ptr<State> state_;
};

enum class InstanceReply {
  Delivered,      // the running instance took the lines
  NobodyListens,  // no instance runs there
  NoAnswer,       // one is there but did not take them in time
};

// Sends the lines to the instance listening at `path`, waiting at most timeoutMs in all.
InstanceReply SendToInstance(const std::string& path, const std::vector<std::string>& lines,
                             int timeoutMs = 3000);

}  // namespace platform
