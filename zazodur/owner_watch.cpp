#include "zazodur/owner_watch.h"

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
  while (!wake_.wait_for(lock, limits_.check, [this] { return stopping_; })) {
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

}  // namespace zazodur
