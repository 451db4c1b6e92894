// The ISO server's watch on the worker that started it. The server must not outlive its client,
// nor burn on for a client that can no longer take the verdict: a termination signal (the
// worker ending the server, or the parent-death signal the kernel sends when the worker dies)
// or a change of parent counts as the client gone.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace isoburn {

class ClientWatch {
 public:
  // First thing in main, before any thread exists: blocks the termination signals for every
  // thread and has the kernel send SIGTERM when the parent dies. False when it has died already.
  static bool Arm();

  // Watches from a thread of its own; onGone runs there, once, when the client has gone. A
  // process that has not ended graceMs later is ended outright (exit code 1).
  ClientWatch(std::function<void()> onGone, int graceMs);
  ~ClientWatch();  // stops the watch
  ClientWatch(const ClientWatch&) = delete;
  ClientWatch& operator=(const ClientWatch&) = delete;

  bool Gone() const { return gone_; }  // any thread

 private:
  void Run();

  std::function<void()> onGone_;
  int graceMs_;
  std::atomic<bool> gone_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace isoburn
