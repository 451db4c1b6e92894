// The ISO server's watch on the worker that started it. The server must not outlive its client,
// nor burn on for a client that can no longer take the verdict: a termination signal (the
// worker ending the server, or the parent-death signal the kernel sends when the worker dies)
// or a change of parent counts as the client gone.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace isoburn {

class ClientWatch {
 public:
  // First thing in main, before any thread exists: blocks the termination signals for every
  // thread and has the kernel send SIGTERM when the parent dies. False when it has died already.
  static bool Arm();

  // Watches from a thread of its own; onGone runs there, once, when the client has gone. A
  // process that has not ended graceMs later is ended outright (exit code 1), whatever of its
  // teardown is still under way: once the client has gone, nothing stops that timer.
  ClientWatch(std::function<void()> onGone, int graceMs);
  // Stops the watch; after it, onGone is neither running nor ever run. A timer already under
  // way goes on to the end of the process.
  ~ClientWatch();
  ClientWatch(const ClientWatch&) = delete;
  ClientWatch& operator=(const ClientWatch&) = delete;

  bool Gone() const { return shared_->gone; }  // any thread

 private:
  // What the watch thread uses: shared, because a timer under way outlives the object.
  struct Shared {
    std::function<void()> onGone;
    int graceMs;
    std::atomic<bool> gone{false};
    std::atomic<bool> stopping{false};
    std::mutex calling;  // orders onGone against the destructor
  };
  static void Run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace isoburn
