/*
 * Passes text lines from one process to another over a Unix stream socket. Start binds the socket
 * and hands a State to a thread running Serve, which takes one connection at a time, reads it and
 * calls onLine for each complete line. The destructor wakes that thread through a pipe and joins
 * it. SendToInstance is the other side: it connects, sends all lines in one call and closes.
 */
#include "platform/window_instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace platform {

struct InstanceListener::State {
  std::string path;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  std::function<void(const std::string&)> onLine;
  std::thread thread;
};

namespace {

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The terminating NUL must fit too: with Linux's 108-byte sun_path the longest path is 107
  // bytes.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads one connection's lines (at most 64 KiB, 2 s) from a peer of our own user.
void ReadConnection(int fd, const std::function<void(const std::string&)>& onLine) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) return;
  std::string buffer;
  char chunk[4096];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 2000) <= 0) break;
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
    if (buffer.size() > 65536) break;
  }
  size_t start = 0;
  // Only text ended by a newline is delivered: "a\nb\nc" gives "a" and "b".
  for (size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1)
    onLine(buffer.substr(start, end - start));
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
  state->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->listenFd < 0) return nullptr;
  ::unlink(path.c_str());  // only the holder of the instance lock gets here
  if (bind(state->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(state->listenFd, 8) != 0 || pipe2(state->stopPipe, O_CLOEXEC) != 0) {
    close(state->listenFd);
    return nullptr;
  }
  chmod(path.c_str(), 0600);
  // state_ must be in place before the thread starts, because Serve reads it at once.
  listener->state_ = std::move(state);
  listener->state_->thread = std::thread([l = listener.get()] { l->Serve(); });
  return listener;
}

void InstanceListener::Serve() {
  for (;;) {
    pollfd fds[2] = {{state_->listenFd, POLLIN, 0}, {state_->stopPipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Checked before the listening socket, so a stop wins over a waiting connection.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(state_->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ReadConnection(fd, state_->onLine);
    close(fd);
  }
}

InstanceListener::~InstanceListener() {
  // Start drops a listener that has no state yet when the socket cannot be made or bound.
  if (!state_) return;
  // The byte ends Serve's endless poll. The descriptors are closed only after the join, since
  // Serve uses them until it returns.
  if (write(state_->stopPipe[1], "x", 1) < 0) {
  }
  if (state_->thread.joinable()) state_->thread.join();
  close(state_->listenFd);
  close(state_->stopPipe[0]);
  close(state_->stopPipe[1]);
  ::unlink(state_->path.c_str());
}

bool SendToInstance(const std::string& path, const std::vector<std::string>& lines) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. True means the kernel took
  // every byte, not that onLine has run.
  bool sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  close(fd);
  return sent;
}

}  // namespace platform
