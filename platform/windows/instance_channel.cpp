/*
 * Carries lines of text from one process to another of the same user over a Unix stream socket.
 * Start binds the socket and launches a thread in Serve, which polls the listening socket, a stop
 * pipe and the accepted peers. A peer's bytes gather in its buffer until it closes, fails, sends
 * too much or runs out of time; Finish then passes its complete lines to the callback. The
 * destructor wakes the thread through the pipe and joins it before closing what it polls.
 * SendToInstance is the sending end and works against a single deadline for connecting and
 * sending.
 */
#include "platform/windows/instance_channel.h"

#include "platform/files/unique_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <thread>

namespace platform {

using Clock = std::chrono::steady_clock;

struct InstanceListener::State {
  std::string path;
  UniqueFd listenFd;
  UniqueFd stopRead;
  UniqueFd stopWrite;
  std::function<void(const std::string&)> onLine;
  std::thread thread;
};

namespace {

constexpr size_t kMaxConnections = 16;
constexpr size_t kMaxConnectionBytes = 65536;

// One accepted peer: what it sent so far, and when it must be done.
struct Peer {
  UniqueFd fd;
  std::string buffer;
  Clock::time_point deadline;
};

// False when the path does not fit with its closing NUL: sun_path has 108 bytes on Linux, so 107
// characters are the longest path.
bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The kernel supplies these credentials for the connected socket; nothing the peer sends takes
// part in the check.
bool PeerIsSameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Hands over the complete lines a finished peer sent and closes it.
void Finish(Peer& peer, const std::function<void(const std::string&)>& onLine) {
  peer.fd.Reset();
  size_t start = 0;
  // Only text ended by a line feed counts: "a\nb\nc" hands over "a" and "b", and the unfinished
  // "c" is dropped.
  for (size_t end; (end = peer.buffer.find('\n', start)) != std::string::npos; start = end + 1)
    onLine(peer.buffer.substr(start, end - start));
}

// Reads what a peer has ready; false when it is done (closed, too long, or failed).
bool ReadReady(Peer& peer) {
  char chunk[4096];
  ssize_t n = read(peer.fd.Get(), chunk, sizeof chunk);
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  if (n == 0) return false;
  peer.buffer.append(chunk, static_cast<size_t>(n));
  // The check follows the append, so a buffer can reach 65536 + 4096 = 69632 bytes. Finish still
  // hands over the complete lines of a peer that is ended for its length.
  return peer.buffer.size() <= kMaxConnectionBytes;
}

void AcceptPeer(int listenFd, std::list<Peer>& peers) {
  UniqueFd fd(accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!fd || peers.size() >= kMaxConnections || !PeerIsSameUser(fd.Get())) return;
  auto limit = std::chrono::milliseconds(InstanceListener::kConnectionLimitMs);
  peers.push_back({std::move(fd), {}, Clock::now() + limit});
}

// Milliseconds until the first peer's deadline; -1 without peers.
int NextWait(const std::list<Peer>& peers) {
  if (peers.empty()) return -1;
  Clock::time_point first = peers.front().deadline;
  for (const Peer& peer : peers) first = std::min(first, peer.deadline);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
  // The cast drops the fraction of a millisecond, so one is added: with 1.9 ms left, poll waits 2
  // and wakes past the deadline instead of spinning just before it.
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

// The connected socket, or an empty one with the reason in `failure` (nobody there, or no room
// before the deadline).
UniqueFd ConnectBefore(const sockaddr_un& address, Clock::time_point deadline,
                       InstanceReply& failure) {
  for (;;) {
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return {};
    if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
      return fd;
    // Saved before the socket is closed, because closing may change errno.
    int error = errno;
    fd.Reset();
    // A full backlog answers EAGAIN at once: the listener is there but busy; try again shortly.
    if (error != EAGAIN || Clock::now() >= deadline) {
      failure = error == EAGAIN ? InstanceReply::NoAnswer : InstanceReply::NobodyListens;
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Sends the whole text in as many parts as the socket takes, waiting for room in between. True
// means that the kernel has accepted every byte; no reply from the listener is read.
bool SendBefore(int fd, const std::string& text, Clock::time_point deadline) {
  size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL turns a connection closed by the other side into an error here; otherwise
    // SIGPIPE would end the process by default.
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd wait{fd, POLLOUT, 0};
    if (left <= 0 || poll(&wait, 1, static_cast<int>(left)) <= 0) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<InstanceListener> InstanceListener::Start(
    const std::string& path, std::function<void(const std::string&)> onLine) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) return nullptr;
  std::unique_ptr<InstanceListener> listener(new InstanceListener());
  auto state = std::make_unique<State>();
  state->path = path;
  state->onLine = std::move(onLine);
  state->listenFd.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!state->listenFd) return nullptr;
  ::unlink(path.c_str());  // only the holder of the instance lock gets here
  int stopPipe[2];
  if (bind(state->listenFd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(state->listenFd.Get(), 8) != 0 || pipe2(stopPipe, O_CLOEXEC) != 0)
    return nullptr;
  state->stopRead.Reset(stopPipe[0]);
  state->stopWrite.Reset(stopPipe[1]);
  chmod(path.c_str(), 0600);
  // The state must be in place before the thread starts, since Serve uses it at once. The thread
  // keeps a plain pointer to the listener, which stays valid when the unique_ptr is moved.
  listener->state_ = std::move(state);
  listener->state_->thread = std::thread([l = listener.get()] { l->Serve(); });
  return listener;
}

// One thread serves every peer at once; each ends at its own deadline.
void InstanceListener::Serve() {
  std::list<Peer> peers;
  for (;;) {
    std::vector<pollfd> fds{{state_->listenFd.Get(), POLLIN, 0},
                            {state_->stopRead.Get(), POLLIN, 0}};
    for (const Peer& peer : peers) fds.push_back({peer.fd.Get(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), NextWait(peers)) < 0 && errno != EINTR) continue;
    // Checked ahead of the peers, so a stop discards what they have sent but not yet had handed
    // over.
    if (fds[1].revents) break;
    size_t i = 2;
    Clock::time_point now = Clock::now();
    // The peers' entries start at fds[2] in list order, so i has to advance with each peer,
    // whether it is kept or erased.
    for (auto it = peers.begin(); it != peers.end(); ++i) {
      bool open = fds[i].revents ? ReadReady(*it) : true;
      if (open && now < it->deadline) {
        ++it;
        continue;
      }
      Finish(*it, state_->onLine);
      it = peers.erase(it);
    }
    // Accepting comes last because a new peer has no entry in fds yet. One is taken per pass; poll
    // reports the others again.
    if (fds[0].revents & POLLIN) AcceptPeer(state_->listenFd.Get(), peers);
  }
  peers.clear();  // closes every peer still connected
}

// onLine may still run until the join returns, so whatever it uses must outlive this call. The
// listener must not be destroyed from within onLine, as the thread cannot join itself.
InstanceListener::~InstanceListener() {
  if (!state_) return;
  if (write(state_->stopWrite.Get(), "x", 1) < 0) {
  }
  if (state_->thread.joinable()) state_->thread.join();
  state_->listenFd.Reset();
  state_->stopRead.Reset();
  state_->stopWrite.Reset();
  ::unlink(state_->path.c_str());
}

InstanceReply SendToInstance(const std::string& path, const std::vector<std::string>& lines,
                             int timeoutMs) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) return InstanceReply::NobodyListens;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  InstanceReply failure = InstanceReply::NobodyListens;
  UniqueFd fd = ConnectBefore(address, deadline, failure);
  if (!fd) return failure;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  bool sent = SendBefore(fd.Get(), text, deadline);
  // Closing marks the end of the text, so the listener hands the lines over now and not only at
  // the connection's time limit.
  fd.Reset();
  return sent ? InstanceReply::Delivered : InstanceReply::NoAnswer;
}

}  // namespace platform
