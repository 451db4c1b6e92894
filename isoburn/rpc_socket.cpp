/*
 * Carries newline-ended messages over Unix stream sockets and looks after the socket files they
 * meet at. A server takes the class's presence lock, then calls ListenAt on the path from
 * ClassSocketPath; a client reaches the same path through LineSocket::Connect. Both directions
 * then use ReadLine and WriteLine, with bytes received beyond one line kept for the next read.
 * RemoveLeftServerFiles takes the same lock before it clears up, so it cannot delete the socket of
 * a running server.
 */
#include "isoburn/rpc_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/process/presence_lock.h"

namespace isoburn {

namespace {

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path and its closing NUL must fit sun_path, 108 bytes on Linux, so 107 characters pass and
  // 108 are refused rather than cut to another name.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::string ClassSocketPath(const std::string& folder, const std::string& progId) {
  std::string file;
  for (unsigned char c : progId) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    file.push_back(plain ? static_cast<char>(c) : '_');
  }
  // These names would mean the folder itself or its parent; ".." becomes "_..".
  if (file.empty() || file == "." || file == "..") file = "_" + file;
  return folder + "/" + file;
}

std::unique_ptr<LineSocket> LineSocket::Connect(const std::string& path) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) return nullptr;
  auto socket = std::make_unique<LineSocket>(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket->fd_) return nullptr;
  if (::connect(socket->fd_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return nullptr;
  if (!socket->PeerIsSameUser()) return nullptr;
  return socket;
}

bool LineSocket::PeerIsSameUser() const {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd_.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// A line already buffered is returned even with timeout 0, but then the socket is not polled. The
// deadline is fixed once, so a peer that trickles bytes cannot extend the wait.
LineSocket::Read LineSocket::ReadLine(std::string& line, int timeoutMs, int stopFd) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return Read::Line;
    }
    // Tested before each read, so the buffer never grows beyond the cap plus one chunk: 65536 +
    // 4096 bytes.
    if (pending_.size() > kMaxLineBytes) return Read::TooLong;
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return Read::Timeout;
      wait = static_cast<int>(left);
    }
    pollfd fds[2] = {{fd_.Get(), POLLIN, 0}, {stopFd, POLLIN, 0}};
    int ready = ::poll(fds, stopFd >= 0 ? 2 : 1, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Read::Closed;
    }
    if (ready == 0) continue;  // the deadline check above answers Timeout
    // The stop wins over data that arrives at the same moment.
    if (stopFd >= 0 && fds[1].revents) return Read::Closed;
    char chunk[4096];
    ssize_t n = ::read(fd_.Get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // At the end of the stream an unfinished line is not handed out.
    if (n <= 0) return Read::Closed;
    pending_.append(chunk, static_cast<size_t>(n));
  }
}

bool LineSocket::WriteLine(const std::string& line) {
  std::string text = line + "\n";
  size_t sent = 0;
  while (sent < text.size()) {
    // A send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a vanished peer
    // into an error return instead of a SIGPIPE that would end the process.
    ssize_t n = ::send(fd_.Get(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void RemoveDeadSocket(const std::string& path) {
  struct stat st {};
  sockaddr_un address;
  // lstat does not follow a symbolic link, so a link at this path is left alone.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid() ||
      !MakeAddress(path, address))
    return;
  const platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return;
  // Only a refused connection proves that nobody listens; other errors leave the file in place.
  const bool dead = ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                    errno == ECONNREFUSED;
  if (dead) ::unlink(path.c_str());
}

void RemoveLeftServerFiles(const std::string& folder, const std::string& progId) {
  auto presence = platform::PresenceLock::TryAcquireIn(folder, progId);
  if (!presence) return;  // a server runs: its files are its own
  RemoveDeadSocket(ClassSocketPath(folder, progId));
}  // giving the presence back removes its lock file

// The caller owns the returned descriptor. The old name goes first because bind fails on an
// existing one, and the mode is set before listen, so no client can connect under the wider mode.
int ListenAt(const std::string& path) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) return -1;
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return -1;
  ::unlink(path.c_str());
  // The runtime folder is private already; the mode and the peer check are a second fence.
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.Get(), 8) != 0)
    return -1;
  return fd.Release();
}

}  // namespace isoburn
