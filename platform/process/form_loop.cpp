/*
 * Runs posted callbacks and timers on the thread that pumps, and supplies the real and the manual
 * clock behind them. Each pass of PumpOnce takes the posted queue, runs it, then fires the timers
 * that are due; Run repeats this and waits in between on wake_, which Post and Quit notify. mutex_
 * covers only the queue and the quit flag, so callbacks run unlocked and may post, quit or pump
 * again. Termination signals must be blocked first, so that the watching thread can collect them
 * with sigwait and post them as events.
 */
#include "platform/process/form_loop.h"

#include <algorithm>
#include <csignal>
#include <limits>
#include <pthread.h>
#include <thread>

namespace platform {

namespace {

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

Millis SystemClock::Now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SystemClock::Sleep(Millis ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SystemClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          Millis ms) {
  cv.wait_for(lock, std::chrono::milliseconds(std::max<Millis>(ms, 0)));
}

Millis ManualClock::Now() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return now_;
}

void ManualClock::Sleep(Millis ms) { Advance(ms); }

// Returns at once with the lock still held and the condition variable untouched: a wait of 500
// just moves now_ on by 500, and Run goes straight to its next pass.
void ManualClock::WaitFor(std::condition_variable&, std::unique_lock<std::mutex>&, Millis ms) {
  Advance(ms);
}

void ManualClock::Advance(Millis ms) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (ms > 0) now_ += ms;
}

FormLoop::FormLoop(Clock& clock) : clock_(clock) {}

FormLoop::TimerId FormLoop::AddTimer(Millis interval, std::function<void()> tick) {
  interval = std::max<Millis>(interval, 1);
  TimerId id = nextTimerId_++;
  timers_.push_back(Timer{id, interval, clock_.Now() + interval,
                          std::make_shared<std::function<void()>>(std::move(tick))});
  return id;
}

void FormLoop::RemoveTimer(TimerId id) {
  std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void FormLoop::RetimeTimer(TimerId id, Millis interval, Millis firstIn) {
  for (Timer& t : timers_) {
    if (t.id != id) continue;
    t.interval = std::max<Millis>(interval, 1);
    t.due = clock_.Now() + std::max<Millis>(firstIn, 0);
  }
}

void FormLoop::Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    posted_.push_back(std::move(fn));
  }
  wake_.notify_all();
}

bool FormLoop::PumpOnce() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (quit_) return false;
    // Taking the whole queue lets callbacks run without the mutex; what they post waits for the
    // next pass, so a callback that keeps posting itself cannot starve the timers.
    batch.swap(posted_);
  }
  for (auto& fn : batch) {
    fn();
    if (QuitRequested()) return false;
  }
  // Collect the due timers first: a handler may add or remove timers or pump again.
  std::vector<TimerId> due;
  Millis now = clock_.Now();
  for (const Timer& t : timers_)
    if (t.due <= now) due.push_back(t.id);
  for (TimerId id : due) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    if (it == timers_.end() || it->due > clock_.Now()) continue;  // removed, or fired in a nested pump
    // Counted from now, not from the old due time: a timer of interval 100, due at 100 but reached
    // at 350, fires once and is next due at 450.
    it->due = clock_.Now() + it->interval;  // set before the call, so a nested pump skips it
    auto tick = it->tick;                   // keeps the handler alive if it removes its timer
    (*tick)();
    if (QuitRequested()) return false;
  }
  return true;
}

Millis FormLoop::NextTimerDue() const {
  Millis next = std::numeric_limits<Millis>::max();
  for (const Timer& t : timers_) next = std::min(next, t.due);
  return next;
}

void FormLoop::Run() {
  while (PumpOnce()) {
    Millis wait = 1000;
    Millis due = NextTimerDue();
    if (due != std::numeric_limits<Millis>::max()) wait = std::max<Millis>(due - clock_.Now(), 0);
    std::unique_lock<std::mutex> lock(mutex_);
    // Tested under the mutex that Post and Quit hold for their changes, so no notification is lost
    // between test and wait. A spurious wake-up only costs an extra pass.
    if (!quit_ && posted_.empty() && wait > 0) clock_.WaitFor(wake_, lock, wait);
  }
}

void FormLoop::Quit() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
}

bool FormLoop::QuitRequested() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return quit_;
}

void FormLoop::BlockTerminationSignals() {
  sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void FormLoop::WatchTerminationSignals(std::function<void()> onSignal) {
  std::thread([this, onSignal = std::move(onSignal)] {
    sigset_t set = TerminationSignals();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0) Post(onSignal);
    }
  }).detach();
}

}  // namespace platform
