// For tests: waiting for what must happen, the one wait every test uses. The guard is a minute
// unless the test says otherwise, never the expected time: it only turns a hang into a failure,
// however busy the machine.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace platform::fakes {

inline constexpr std::chrono::milliseconds kGuard = std::chrono::minutes(1);

// Polls `condition` every `poll` until it holds; false once `guard` has run out. It is asked once
// more at the end, so that a slow poll never loses a result that came meanwhile.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds guard = kGuard,
                       std::chrono::milliseconds poll = std::chrono::milliseconds(1)) {
  const auto end = std::chrono::steady_clock::now() + guard;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return condition();
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace platform::fakes
