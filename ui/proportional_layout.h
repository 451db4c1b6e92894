// The proportional layout: a control computes its geometry from short expressions in its own
// section (Layout.X = BM_A.X puts its left edge on BM_A's right edge), may first grow its
// parent window to a minimum size and may afterwards resize its own window to the result.
// Built on the caller's stack for one Apply; main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/events.h"

namespace engine {
class Control;
}

namespace ui {

class NativeWindow;

class ProportionalLayout {
 public:
  explicit ProportionalLayout(engine::Control& control) : control_(control) {}

  // Nothing unless the control's UseLayout is set.
  void Apply();

 private:
  void ScaleParent();
  // A list of items "[label:]term"; every item assigns the running target, the last one wins.
  void Evaluate(const std::string& expression);
  void EvaluateTerm(const std::string& term);
  void Assign(int32_t value);
  NativeWindow* ResolveWindow();
  void ScaleWindow();
  // Hands the record to the window's resize, with the visualiser paused around it.
  void Resize(NativeWindow& window, base::resizeevent& record);

  int32_t target_ = 0;  // 0 X, 1 Y, 2 Width, 3 Height, 4 right edge, 5 bottom edge
  engine::Control& control_;
  NativeWindow* window_ = nullptr;
  bool windowResolved_ = false;
  std::string expression_;
};

}  // namespace ui
