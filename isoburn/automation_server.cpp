#include "isoburn/automation_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "isoburn/rpc_socket.h"

namespace isoburn {

namespace {

bool HasType(const RpcValue& value, RpcType type) {
  switch (type) {
    case RpcType::Text: return std::holds_alternative<std::string>(value);
    case RpcType::Int32: return std::holds_alternative<std::int32_t>(value);
    case RpcType::Bool: return std::holds_alternative<bool>(value);
  }
  return false;
}

RpcResponse Refuse(std::string why) { return RpcResponse{false, std::move(why), {}, {}}; }

}  // namespace

RpcResponse Invoke(const std::vector<AutomationMember>& members, RpcRequest request) {
  for (const AutomationMember& member : members) {
    if (member.name != request.member) continue;
    if (request.arguments.size() != member.parameters.size())
      return Refuse("wrong number of arguments for " + member.name);
    for (size_t i = 0; i < member.parameters.size(); ++i)
      if (!HasType(request.arguments[i], member.parameters[i]))
        return Refuse("type mismatch in argument " + std::to_string(i + 1) + " of " + member.name);
    RpcResponse response{true, "", {}, {}};
    response.result = member.handler(request.arguments);
    response.arguments = std::move(request.arguments);
    return response;
  }
  return Refuse("unknown member " + request.member);
}

std::unique_ptr<AutomationServer> AutomationServer::Start(const std::string& socketPath,
                                                          std::string progId,
                                                          std::vector<AutomationMember> members,
                                                          platform::FormLoop& loop,
                                                          SessionLimits limits) {
  std::unique_ptr<AutomationServer> server(new AutomationServer(loop));
  server->limits_ = std::move(limits);
  server->socketPath_ = socketPath;
  server->progId_ = std::move(progId);
  server->members_ = std::make_shared<const std::vector<AutomationMember>>(std::move(members));
  if (::pipe2(server->stopPipe_, O_CLOEXEC) != 0) return nullptr;
  server->listenFd_ = ListenAt(socketPath);
  if (server->listenFd_ < 0) return nullptr;
  server->acceptThread_ = std::thread([s = server.get()] { s->Accept(); });
  return server;
}

AutomationServer::~AutomationServer() {
  stopping_ = true;
  if (stopPipe_[1] >= 0 && ::write(stopPipe_[1], "x", 1) < 0) {
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  for (Connection& connection : connections_) connection.thread.join();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
  for (int fd : stopPipe_)
    if (fd >= 0) ::close(fd);
}

void AutomationServer::Accept() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ReapConnections();
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    if (connections_.size() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    Connection& connection = connections_.emplace_back();
    connection.thread = std::thread([this, fd, &connection] {
      Serve(fd);
      connection.done = true;
    });
  }
}

void AutomationServer::ReapConnections() {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    it->thread.join();
    it = connections_.erase(it);
  }
}

// One client object: the CREATE line, then one answer per call until either side ends.
void AutomationServer::Serve(int fd) {
  LineSocket socket(fd);
  if (!socket.PeerIsSameUser()) return;
  std::string line;
  if (socket.ReadLine(line, 5000, stopPipe_[0]) != LineSocket::Read::Line) return;
  auto progId = DecodeCreate(line);
  if (!progId || *progId != progId_) {
    socket.WriteLine(EncodeResponse(Refuse("class not registered")));
    return;
  }
  if (!socket.WriteLine(EncodeResponse({true, "", {}, {}}))) return;
  for (;;) {
    LineSocket::Read read = socket.ReadLine(line, limits_.idleMs, stopPipe_[0]);
    if (read == LineSocket::Read::Timeout && limits_.busy && limits_.busy()) continue;
    if (read != LineSocket::Read::Line) return;
    auto request = DecodeRequest(line);
    std::optional<RpcResponse> response =
        request ? RunOnLoop(std::move(*request)) : Refuse("the call cannot be read");
    if (!response || !socket.WriteLine(EncodeResponse(*response))) return;
  }
}

// Hands the call to the loop's thread and waits for its answer; nullopt when the server stops
// before the loop ran it.
std::optional<RpcResponse> AutomationServer::RunOnLoop(RpcRequest request) {
  auto promise = std::make_shared<std::promise<RpcResponse>>();
  std::future<RpcResponse> answer = promise->get_future();
  // The event holds the member table itself: it may run after this server has gone.
  loop_.Post([members = members_, promise, request = std::move(request)]() mutable {
    try {
      promise->set_value(Invoke(*members, std::move(request)));
    } catch (const std::exception& failure) {
      promise->set_value(Refuse(std::string("the member failed: ") + failure.what()));
    }
  });
  while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (stopping_) return std::nullopt;
  return answer.get();
}

}  // namespace isoburn
