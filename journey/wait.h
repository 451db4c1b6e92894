// Waiting on a condition with a deadline: journeys never sleep for a fixed time to "let the
// program catch up", they poll what they expect to see.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace journey {

using Seconds = std::chrono::duration<double>;

// How long a journey waits for what it expects before it calls it missing: a guard, never the
// behaviour. A starved machine takes seconds for what a quiet one does at once; only a failing
// journey waits it out.
inline constexpr Seconds kGuard{60};

// Polls `condition` every `poll` until it holds (true) or `timeout` has passed (false). The
// condition is always asked once more after the deadline, so a slow poll never loses a result.
inline bool WaitFor(const std::function<bool()>& condition, Seconds timeout = kGuard,
                    std::chrono::milliseconds poll = std::chrono::milliseconds(25)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(poll);
  }
  return condition();
}

}  // namespace journey
