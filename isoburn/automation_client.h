// The client side of late-bound automation: create an object of a class by its ProgID and call
// its members by name. Used by the worker to drive the ISO server.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "isoburn/rpc_socket.h"
#include "isoburn/rpc_wire.h"

namespace isoburn {

class AutomationObject {
 public:
  // Creates an object of class `progId` served in `runtimeFolder`; null when no server of this
  // user serves the class there or it does not answer within timeoutMs.
  static std::unique_ptr<AutomationObject> Create(const std::string& runtimeFolder,
                                                  const std::string& progId, int timeoutMs = 5000);
  // The same in the runtime folder of this user (platform::Places).
  static std::unique_ptr<AutomationObject> Create(const std::string& progId);

  // Calls `member` with the arguments by reference: on success they hold what the member left in
  // them and the result is answered; nullopt when the call failed (arguments unchanged, reason
  // in LastError). After a broken or timed-out call every later call fails.
  std::optional<RpcValue> Call(const std::string& member, std::vector<RpcValue>& arguments);
  std::optional<RpcValue> Call(const std::string& member);

  // Longest wait for an answer in ms; below 0 (the default) waits as long as the server lives.
  void SetCallTimeout(int timeoutMs) { callTimeoutMs_ = timeoutMs; }
  const std::string& LastError() const { return lastError_; }

 private:
  explicit AutomationObject(std::unique_ptr<LineSocket> socket) : socket_(std::move(socket)) {}

  std::unique_ptr<LineSocket> socket_;
  int callTimeoutMs_ = -1;
  std::string lastError_;
};

}  // namespace isoburn
