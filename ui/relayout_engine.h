// The relayout engine: makes the controls of a window (or of a rectangle of it, or of a button
// bar) follow one change of size. Controls are sorted into rows; each row divides the change
// among its stretchable controls, moves what lies behind them, applies the glue rules of their
// Scale text, writes the geometry back and sends each moved control a resize record.
// Built on the caller's stack for one Run; main thread only. Runs may nest (scale panic).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Control;
class ControlEngine;
}  // namespace engine

namespace ui {

class RelayoutEngine {
 public:
  RelayoutEngine(engine::ControlEngine& controls, int32_t dx, int32_t dy);

  void SetTarget(const std::string& name) { target_ = name; }
  // Selects by rectangle (inclusive bounds) instead of by window alone.
  void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void SetOffset(int32_t x, int32_t y) { offsetX_ = x, offsetY_ = y; }
  void SetWindowTest(bool on) { windowTest_ = on; }
  // 0: every resize record the run sends asks the receivers not to draw.
  void SetRedrawMode(int32_t mode) { redrawMode_ = mode; }

  bool Contains(const engine::Control& control) const;
  void Run();

 private:
  using Row = std::multimap<int32_t, engine::Control*>;

  void Collect();
  void RowPass(int32_t rowKey, Row& row);
  void ApplyRow(Row& row);
  void ApplyGlueRules(engine::Control& control);
  void ApplyGlueRule(engine::Control& control, const std::string& rule);
  void WriteBack(engine::Control& control);
  // Adds the share of every active control that lies before the control along the pass axis.
  void MoveBehindStretched(engine::Control& control);
  void ScalePanic(engine::Control& control, int32_t size, int32_t share);
  bool Stretched(const engine::Control& control) const;
  int32_t& Along(engine::Control& control) const;
  int32_t& Size(engine::Control& control) const;

  engine::ControlEngine& controls_;
  // Stretched controls spanning the running row, by their along-axis coordinate on entry.
  std::map<int32_t, std::pair<engine::Control*, int32_t>> active_;
  std::map<int32_t, Row> rows_;
  std::string target_;
  int32_t dx_;
  int32_t dy_;
  int32_t delta_ = 0;
  int32_t axis_ = 0;  // 0 x pass, 1 y pass
  int32_t redrawMode_ = 2;
  std::string axisName_ = "x";
  bool windowTest_ = false;
  bool rectMode_ = false;
  bool dryRun_ = false;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  int32_t offsetX_ = 0, offsetY_ = 0;
  int32_t passMode_ = 2;
};

// The live controls of the engine in byte-wise name order.
std::vector<engine::Control*> LiveControlsByName(engine::ControlEngine& controls);

}  // namespace ui
