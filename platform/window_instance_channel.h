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
  // onLine on the listener's own thread. Null when the socket cannot be made.
  static std::unique_ptr<InstanceListener> Start(const std::string& path,
                                                 std::function<void(const std::string&)> onLine);
  ~InstanceListener();  // stops the thread and removes the socket
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

 private:
  InstanceListener() = default;
  void Serve();
  struct State;
  std::unique_ptr<State> state_;
};

// Sends the lines to the instance listening at `path`; false when none listens there.
bool SendToInstance(const std::string& path, const std::vector<std::string>& lines);

}  // namespace platform
