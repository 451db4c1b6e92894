// Shows the wait cursor over every window while it lives, then the cursor from before. Main
// thread only.
#pragma once

#include <memory>

#include "platform/windows/window_system.h"

namespace ui {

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

}  // namespace ui
