// The one runner of work that takes a while inside the process (file operations, following a
// worker's job, the installer's copy): the work runs on a thread of its own while the main
// thread keeps the windows answering, and the work hands what must touch windows or controls to
// the main thread with PostToMain.
#pragma once

#include <functional>

namespace platform {

// Thread-safe: runs `task` on the main thread at its next pass: through the window system's
// loop, or, without a window system, in the wait of the RunBeside that runs meanwhile.
void PostToMain(std::function<void()> task);

// What the main thread does while the work runs.
struct BesideLoop {
  // Called on the main thread between two passes of the loop (a progress window's look).
  std::function<void()> eachPass;
  // Empty: a quit asked meanwhile leaves the windows answering until the work has ended.
  // Otherwise the loop stops at the quit, this runs (it tells the work to end), and the main
  // thread waits for the work without answering.
  std::function<void()> onQuit;
};

// Runs `work` on a thread of its own and returns once it has ended; what it throws is thrown
// again here. Meanwhile the main thread runs the window system's nested loop as `loop` says, or,
// without a window system, runs only what PostToMain hands it. A quit seen meanwhile stands again
// afterwards for the outer loop; the answer is false when one came. Main thread.
bool RunBeside(const std::function<void()>& work, const BesideLoop& loop = {});

}  // namespace platform
