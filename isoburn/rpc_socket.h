// Unix stream sockets carrying one line per message between an automation client and server of
// the same user. Lines are capped so that a peer can never make the other side hold unbounded data.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include "platform/files/unique_fd.h"

namespace isoburn {

inline constexpr size_t kMaxLineBytes = 64 * 1024;

// The socket of the class `progId` in `folder`: the ProgID as file name, characters other than
// letters, digits, '-', '_' and '.' turned into '_'.
std::string ClassSocketPath(const std::string& folder, const std::string& progId);

// Removes the socket at path when no server listens on it any more (its server was killed);
// a socket that answers, another user's, or any other kind of file is left alone.
void RemoveDeadSocket(const std::string& path);

// Removes what a server of the class `progId` in `folder` left when it was killed (its socket
// and its presence lock file), while no server holds the class's presence: a server takes the
// presence before it makes the socket, so none can be half-way through starting meanwhile.
void RemoveLeftServerFiles(const std::string& folder, const std::string& progId);

// One connected socket; closes it when it goes.
class LineSocket {
 public:
  enum class Read { Line, Closed, Timeout, TooLong };

  explicit LineSocket(int fd) : fd_(fd) {}
  LineSocket(const LineSocket&) = delete;
  LineSocket& operator=(const LineSocket&) = delete;

  // Connects to the socket at path; null when nobody serves there or the peer is another user.
  static std::unique_ptr<LineSocket> Connect(const std::string& path);

  int fd() const { return fd_.Get(); }
  // True when the peer runs as this process's user.
  bool PeerIsSameUser() const;
  // Reads the next line (without its '\n'); timeoutMs < 0 waits without limit. `stopFd`, when
  // not -1, ends the wait as Closed once it becomes readable.
  Read ReadLine(std::string& line, int timeoutMs, int stopFd = -1);
  // Writes line and '\n'; false when the peer is gone.
  bool WriteLine(const std::string& line);

 private:
  platform::UniqueFd fd_;
  std::string pending_;
};

// Listens at path, replacing a stale socket there (the caller holds the class's presence lock);
// the socket is readable and writable by this user only. -1 on failure.
int ListenAt(const std::string& path);

}  // namespace isoburn
