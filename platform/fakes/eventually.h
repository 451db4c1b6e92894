// For tests: waiting for what must happen. The guard is a minute, never the expected time: it
// only turns a hang into a failure, however busy the machine.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace platform::fakes {

inline constexpr auto kGuard = std::chrono::minutes(1);

// Polls `condition` every millisecond until it holds; false once the guard has run out.
inline bool Eventually(const std::function<bool()>& condition) {
  const auto guard = std::chrono::steady_clock::now() + kGuard;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > guard) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace platform::fakes
