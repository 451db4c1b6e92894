#include "ui/run_with_progress.h"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "ui/file_progress_window.h"

namespace ui {

void RunWithProgress(const std::string& title, platform::FileProgress& progress,
                     platform::WindowId over, const std::function<void()>& work) {
  platform::WindowSystem* system = platform::WindowSystem::Current();
  std::atomic<bool> ended{false};
  std::exception_ptr thrown;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      thrown = std::current_exception();
    }
    ended = true;
    if (system) system->PostToMainThread([] {});  // wakes the loop at once
  });
  if (system) {
    // Work started inside a button's release finds the window it came from holding the mouse:
    // the progress window and the others must have it meanwhile.
    if (system->Capture()) system->ReleaseCapture();
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<FileProgressWindow> window;
    // Looked at between two passes of the loop: the window comes once the work lasts.
    system->RunNestedUntilDone([&] {
      if (ended) return true;
      if (!window && std::chrono::steady_clock::now() - started >= kProgressWindowDelay)
        window = std::make_unique<FileProgressWindow>(*system, title, progress, over);
      if (window) window->Refresh();
      return false;
    });
  }
  worker.join();
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace ui
