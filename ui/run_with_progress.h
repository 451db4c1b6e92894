// File work that takes a while, run beside the windows by the one runner (platform/windows/
// run_beside.h) and followed by a progress window once it lasts.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/files/file_operations.h"
#include "platform/windows/window_system.h"

namespace ui {

// A quicker piece of work ends before its window would show: no window flashes for one song.
inline constexpr std::chrono::milliseconds kProgressWindowDelay{400};

// Runs `work` on a thread of its own and returns once it has ended; an exception it throws is
// thrown again here. Meanwhile the main thread runs the window system's nested loop, and once the
// work has lasted kProgressWindowDelay by the window system's clock a progress window titled `title`, centred over `over`
// (0: the screen), shows `progress`; its Cancel cancels `progress`. A quit asked meanwhile waits
// for the work's end, then stands again. Without a window system the work just runs. Main thread.
void RunWithProgress(const std::string& title, platform::FileProgress& progress,
                     platform::WindowId over, const std::function<void()>& work);

}  // namespace ui
