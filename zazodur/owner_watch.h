// The worker's last watch on its program, from a thread of its own: the tick's watch (the
// main-program check) cannot run while a job blocks the worker's one thread, so a worker stuck
// that way would outlive its program and keep its presence, and no new worker could start.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zazodur {

class OwnerWatch {
 public:
  using Millis = std::chrono::milliseconds;
  struct Limits {
    Millis ownerGone{15000};  // the program gone this long (longer than the tick's watch takes)
    Millis still{5000};       // and no beat from the worker's thread for this long
    Millis check{500};        // between checks once the worker's thread stands still
  };

  // ownerPresent is asked from the watch's thread; end runs there once (and in the program
  // ends the process).
  OwnerWatch(std::function<bool()> ownerPresent, std::function<void()> end, Limits limits);
  OwnerWatch(std::function<bool()> ownerPresent, std::function<void()> end)
      : OwnerWatch(std::move(ownerPresent), std::move(end), Limits{}) {}
  ~OwnerWatch();  // stops the thread
  OwnerWatch(const OwnerWatch&) = delete;
  OwnerWatch& operator=(const OwnerWatch&) = delete;

  // The worker's thread still moves; called on every tick. Thread-safe.
  void Beat();

 private:
  using Clock = std::chrono::steady_clock;
  void Run();
  Millis NextCheck() const;

  std::function<bool()> ownerPresent_;
  std::function<void()> end_;
  Limits limits_;
  std::atomic<Clock::rep> lastBeat_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zazodur
