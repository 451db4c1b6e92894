// The Animation control: the visualiser's face towards the engine. The database normally holds
// one, A_WaveVisual, the small view in the main window; other parts start, stop and switch it
// through its attributes. Also the visualiser's program-wide set-up state.
#pragma once

#include <atomic>
#include <memory>

#include "engine/class_registry.h"
#include "engine/control.h"

namespace visualiser {

class Animation : public engine::Control {
 public:
  // Also clears VisualiserActive and VisualiserPaused, so that the next start sets the
  // visualiser up afresh.
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  // True until the first start.
  bool firstStart = true;
  // True while a switch to the visualiser scene runs; a start is ignored meanwhile.
  bool switching = false;
};

// Read by the frame thread and by other subsystems, so atomic.
extern std::atomic<bool> VisualiserActive;  // set up and running
extern std::atomic<bool> VisualiserPaused;  // paused: the next start only restarts the thread

}  // namespace visualiser
