#include "ui/run_with_progress.h"

#include <memory>

#include "platform/windows/run_beside.h"
#include "ui/file_progress_window.h"

namespace ui {

void RunWithProgress(const std::string& title, platform::FileProgress& progress,
                     platform::WindowId over, const std::function<void()>& work) {
  platform::WindowSystem* system = platform::WindowSystem::Current();
  platform::BesideLoop loop;
  std::unique_ptr<FileProgressWindow> window;
  if (system) {
    // Work started inside a button's release finds the window it came from holding the mouse:
    // the progress window and the others must have it meanwhile.
    if (system->Capture()) system->ReleaseCapture();
    // The window system's clock, as every other time of the loop: the window comes once the
    // work has lasted, looked at between two passes of the loop.
    const platform::Millis started = system->clock().Now();
    loop.eachPass = [&] {
      if (!window && system->clock().Now() - started >= kProgressWindowDelay.count())
        window = std::make_unique<FileProgressWindow>(*system, title, progress, over);
      if (window) window->Refresh();
    };
  }
  platform::RunBeside(work, loop);
}

}  // namespace ui
