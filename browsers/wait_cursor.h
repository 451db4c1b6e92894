// Shows the wait cursor while a long step runs (reading a disc, measuring many files) and puts
// back the cursor it replaced. Does nothing when no window system runs.
#pragma once

#include <memory>

#include "platform/window_system.h"

namespace browsers {

class WaitCursor {
 public:
  WaitCursor() {
    if (auto* system = platform::WindowSystem::Current()) {
      previous_ = system->OverrideCursor();
      system->SetOverrideCursor(platform::CursorShape::Of(platform::CursorShape::System::Wait));
    }
  }
  ~WaitCursor() {
    if (auto* system = platform::WindowSystem::Current()) system->SetOverrideCursor(previous_);
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  std::shared_ptr<platform::CursorShape> previous_;
};

}  // namespace browsers
