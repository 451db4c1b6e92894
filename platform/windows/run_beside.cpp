#include "platform/windows/run_beside.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/windows/window_system.h"

namespace platform {
namespace {

// Without a window system the main thread waits here; what is posted wakes it.
struct Headless {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::function<void()>> tasks;
  int workEnded = 0;  // counts ended works, so that a wait sees its own end
};

Headless& Waiting() {
  static Headless headless;
  return headless;
}

// Runs what was posted until the work has ended and nothing is left.
void WaitHeadless(int endedBefore) {
  Headless& h = Waiting();
  std::unique_lock<std::mutex> lock(h.mutex);
  for (;;) {
    h.wake.wait(lock, [&] { return h.workEnded != endedBefore || !h.tasks.empty(); });
    std::vector<std::function<void()>> tasks;
    tasks.swap(h.tasks);
    const bool ended = h.workEnded != endedBefore;
    lock.unlock();
    for (auto& task : tasks) task();
    lock.lock();
    if (ended && h.tasks.empty()) return;
  }
}

}  // namespace

void PostToMain(std::function<void()> task) {
  if (WindowSystem* system = WindowSystem::Current()) {
    system->PostToMainThread(std::move(task));
    return;
  }
  Headless& h = Waiting();
  {
    std::lock_guard<std::mutex> lock(h.mutex);
    h.tasks.push_back(std::move(task));
  }
  h.wake.notify_all();
}

bool RunBeside(const std::function<void()>& work, const BesideLoop& loop) {
  WindowSystem* system = WindowSystem::Current();
  Headless& h = Waiting();
  int endedBefore;
  {
    std::lock_guard<std::mutex> lock(h.mutex);
    endedBefore = h.workEnded;
  }
  bool ended = false;  // read by the main thread only after the wake below
  std::mutex endedMutex;
  std::exception_ptr thrown;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      thrown = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(endedMutex);
      ended = true;
    }
    if (system) {
      system->PostToMainThread([] {});  // wakes the loop at once
      return;
    }
    {
      std::lock_guard<std::mutex> lock(h.mutex);
      ++h.workEnded;
    }
    h.wake.notify_all();
  });
  bool quit = false;
  if (system) {
    const auto done = [&] {
      {
        std::lock_guard<std::mutex> lock(endedMutex);
        if (ended) return true;
      }
      if (loop.eachPass) loop.eachPass();
      return false;
    };
    quit = loop.onQuit ? !system->RunNested(done) : !system->RunNestedUntilDone(done);
    if (quit && loop.onQuit) loop.onQuit();
  } else {
    WaitHeadless(endedBefore);
  }
  worker.join();
  if (thrown) std::rethrow_exception(thrown);
  return !quit;
}

}  // namespace platform
