// The small event loop of the windowless programs (worker, ISO server, installer): timers, a
// posted-event queue, a re-entrant pump for nested waits, sleeps that do not pump, and a clock
// that tests can replace.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// Milliseconds on a monotonic time line; where it starts is the clock's own business.
using Millis = std::int64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Millis Now() const = 0;
  // Blocks the calling thread for ms without handling any event.
  virtual void Sleep(Millis ms) = 0;
  // Waits on cv (lock held by the caller) until notified or ms have passed.
  virtual void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Millis ms) = 0;
};

// The steady system clock.
class SystemClock final : public Clock {
 public:
  Millis Now() const override;
  void Sleep(Millis ms) override;
  void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Millis ms) override;
};

// A clock that moves only when told or slept on: sleeps and waits advance it at once.
class ManualClock final : public Clock {
 public:
  Millis Now() const override;
  void Sleep(Millis ms) override;
  void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Millis ms) override;
  void Advance(Millis ms);

 private:
  mutable std::mutex mutex_;
  Millis now_ = 0;
};

// One loop per program, driven by the thread that calls Run or PumpOnce; only Post, Quit and
// the termination-signal watch may be used from other threads.
class FormLoop {
 public:
  using TimerId = int;

  explicit FormLoop(Clock& clock);
  FormLoop(const FormLoop&) = delete;
  FormLoop& operator=(const FormLoop&) = delete;

  Clock& clock() { return clock_; }

  // Calls tick every interval ms from now on. A late timer fires once, never in a burst, and
  // may fire again inside a pump that its own handler runs.
  TimerId AddTimer(Millis interval, std::function<void()> tick);
  void RemoveTimer(TimerId id);
  // Gives the timer a new interval; its next tick comes firstIn ms from now.
  void RetimeTimer(TimerId id, Millis interval, Millis firstIn);

  // Thread-safe: queues fn to run on the loop's thread in the next pump.
  void Post(std::function<void()> fn);

  // One pass: the events posted before the pass, then every due timer once. Re-entrant.
  // Answers false once Quit has been called.
  bool PumpOnce();

  // Pumps until Quit, waiting for the next timer or posted event in between.
  void Run();

  // Thread-safe: ends Run and every pump that is waiting further down the stack.
  void Quit();
  bool QuitRequested() const;

  // Sleeps on the loop's clock without handling any event.
  void Sleep(Millis ms) { clock_.Sleep(ms); }

  // Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and the threads it starts later;
  // call first thing in main, before any thread exists.
  static void BlockTerminationSignals();
  // Starts a thread that waits for those signals and posts onSignal to this loop for each;
  // the loop must live until the process ends.
  void WatchTerminationSignals(std::function<void()> onSignal);

 private:
  struct Timer {
    TimerId id;
    Millis interval;
    Millis due;
    std::shared_ptr<std::function<void()>> tick;
  };

  Millis NextTimerDue() const;

  Clock& clock_;
  std::vector<Timer> timers_;
  TimerId nextTimerId_ = 1;

  mutable std::mutex mutex_;  // guards posted_ and quit_
  std::condition_variable wake_;
  std::deque<std::function<void()>> posted_;
  bool quit_ = false;
};

}  // namespace platform
