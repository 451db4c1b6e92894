#include "isoburn/automation_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
  int stopEnds[2];
  if (::pipe2(stopEnds, O_CLOEXEC) != 0) return nullptr;
  server->stopPipe_[0].Reset(stopEnds[0]);
  server->stopPipe_[1].Reset(stopEnds[1]);
  server->listenFd_.Reset(ListenAt(socketPath));
  if (!server->listenFd_) return nullptr;
  server->acceptThread_ = std::thread([s = server.get()] { s->Accept(); });
  return server;
}

AutomationServer::~AutomationServer() {
  stopping_ = true;
  if (stopPipe_[1] && ::write(stopPipe_[1].Get(), "x", 1) < 0) {
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  for (Connection& connection : connections_) connection.thread.join();
  if (listenFd_) {
    listenFd_.Reset();
    ::unlink(socketPath_.c_str());
  }
}

void AutomationServer::Accept() {
  for (;;) {
    pollfd fds[2] = {{listenFd_.Get(), POLLIN, 0}, {stopPipe_[0].Get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    platform::UniqueFd accepted(::accept4(listenFd_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!accepted) continue;
    ReapConnections();
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    const size_t live = std::count_if(connections_.begin(), connections_.end(),
                                      [](const Connection& c) { return !c.done && !c.dropped; });
    if (live >= kMaxConnections && !MakeRoom()) continue;
    const int fd = accepted.Release();  // the connection's socket owns it from here
    Connection& connection = connections_.emplace_back();
    connection.fd = fd;
    connection.lastHeard = Clock::now();
    connection.thread = std::thread([this, fd, &connection] {
      Serve(connection, fd);
      connection.done = true;
    });
  }
}

// Under connectionsMutex_: drops the object silent longest that is neither in a call nor holding
// the work under way; false when there is none.
bool AutomationServer::MakeRoom() {
  Connection* longest = nullptr;
  for (Connection& c : connections_) {
    if (c.done || c.dropped || c.inCall || HoldsWork(c)) continue;
    if (!longest || c.lastHeard < longest->lastHeard) longest = &c;
  }
  if (!longest) return false;
  longest->dropped = true;
  if (longest->fd >= 0) ::shutdown(longest->fd, SHUT_RDWR);  // its thread sees the end and goes
  return true;
}

// Under connectionsMutex_: true while the work that this object's call started is under way.
bool AutomationServer::HoldsWork(const Connection& connection) const {
  return connection.work != 0 && connection.work == currentWork_->load() && limits_.busy &&
         limits_.busy();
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

// False when the object was made to give way: its call is not run.
bool AutomationServer::BeginCall(Connection& connection) {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  if (connection.dropped) return false;
  connection.inCall = true;
  return true;
}

// Before the answer goes out: a client that calls again or connects anew once it has the answer
// is then always heard later than this call.
void AutomationServer::Heard(Connection& connection, std::uint64_t startedWork) {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  connection.lastHeard = Clock::now();
  if (startedWork != 0) connection.work = startedWork;
}

void AutomationServer::EndCall(Connection& connection) {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  connection.inCall = false;
}

// One client object: the CREATE line, then one answer per call until either side ends.
void AutomationServer::Serve(Connection& connection, int fd) {
  LineSocket socket(fd);
  // Runs before the socket closes, so that MakeRoom never shuts a number that is reused.
  struct Closing {
    AutomationServer& server;
    Connection& connection;
    ~Closing() {
      std::lock_guard<std::mutex> lock(server.connectionsMutex_);
      connection.fd = -1;
    }
  } closing{*this, connection};
  if (!socket.PeerIsSameUser()) return;
  std::string line;
  if (socket.ReadLine(line, 5000, stopPipe_[0].Get()) != LineSocket::Read::Line) return;
  auto progId = DecodeCreate(line);
  if (!progId || *progId != progId_) {
    socket.WriteLine(EncodeResponse(Refuse("class not registered")));
    return;
  }
  if (!socket.WriteLine(EncodeResponse({true, "", {}, {}}))) return;
  for (;;) {
    LineSocket::Read read = socket.ReadLine(line, limits_.idleMs, stopPipe_[0].Get());
    if (read == LineSocket::Read::Timeout) {
      std::lock_guard<std::mutex> lock(connectionsMutex_);
      if (HoldsWork(connection)) continue;
    }
    if (read != LineSocket::Read::Line || !BeginCall(connection)) return;
    auto request = DecodeRequest(line);
    std::optional<Answer> answer = request ? RunOnLoop(std::move(*request))
                                           : Answer{Refuse("the call cannot be read")};
    // Still in its call until answered: an object is never dropped between its call and answer.
    if (answer) Heard(connection, answer->startedWork);
    const bool answered = answer && socket.WriteLine(EncodeResponse(answer->response));
    EndCall(connection);
    if (!answered) return;
  }
}

// Hands the call to the loop's thread and waits for its answer; nullopt when the server stops
// before the loop ran it. A call after which work is under way that was not before started it.
std::optional<AutomationServer::Answer> AutomationServer::RunOnLoop(RpcRequest request) {
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = promise->get_future();
  // The event holds what it uses itself: it may run after this server has gone.
  loop_.Post([members = members_, busy = limits_.busy, work = currentWork_, promise,
              request = std::move(request)]() mutable {
    const bool before = busy && busy();
    Answer answer;
    try {
      answer.response = Invoke(*members, std::move(request));
    } catch (const std::exception& failure) {
      answer.response = Refuse(std::string("the member failed: ") + failure.what());
    }
    if (busy && !before && busy()) answer.startedWork = ++*work;
    promise->set_value(std::move(answer));
  });
  while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (stopping_) return std::nullopt;
  return answer.get();
}

}  // namespace isoburn
