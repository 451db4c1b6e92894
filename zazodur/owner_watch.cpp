#include "zazodur/owner_watch.h"

#include <algorithm>

namespace zazodur {

OwnerWatch::OwnerWatch(std::function<bool()> ownerPresent, std::function<void()> end,
                       Limits limits)
    : ownerPresent_(std::move(ownerPresent)), end_(std::move(end)), limits_(limits),
      lastBeat_(Clock::now().time_since_epoch().count()) {
  thread_ = std::thread([this] { Run(); });
}

OwnerWatch::~OwnerWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void OwnerWatch::Beat() { lastBeat_ = Clock::now().time_since_epoch().count(); }

void OwnerWatch::Run() {
  Clock::time_point present = Clock::now();  // when the owner was last seen
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, NextCheck(), [this] { return stopping_; })) {
    const Clock::time_point now = Clock::now();
    if (ownerPresent_()) {
      present = now;
      continue;
    }
    const Clock::time_point beat{Clock::duration(lastBeat_.load())};
    if (now - present >= limits_.ownerGone && now - beat >= limits_.still) {
      end_();
      return;
    }
  }
}

// Nothing can end the worker before its last beat is `still` old: while the worker's thread
// moves, the watch sleeps that long rather than waking for every check.
OwnerWatch::Millis OwnerWatch::NextCheck() const {
  const Clock::duration sinceBeat =
      Clock::now() - Clock::time_point{Clock::duration(lastBeat_.load())};
  return std::max(limits_.check, std::chrono::duration_cast<Millis>(limits_.still - sinceBeat));
}

}  // namespace zazodur
