// The relayout engine: makes the controls of a window (or of a rectangle of it, or of a button
// bar) follow one change of size. Controls are sorted into rows; each row divides the change
// among its stretchable controls, moves what lies behind them, applies the glue rules of their
// Scale text, writes the geometry back and sends each moved control a resize record.
// Built on the caller's stack for one Run; main thread only. Runs may nest (scale panic).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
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
  // The controls that take part in a run, in name order.
  std::vector<engine::Control*> Selection() const;
  // A shrinking height is taken first, so that the width pass always sees the controls at the
  // lower height, where the rows are those of the taller one's width pass: a run and the run
  // of the opposite change give back the geometry they started from.
  void Run();
  // Writes every selected control back where it stands and has it draw there, in the order of
  // a height pass: a layout put back as it was stored.
  void PutInPlace();

 private:
  using Row = std::multimap<int32_t, engine::Control*>;

  void XPass();
  void YPass();
  void StartPass(int32_t axis);
  bool Selected(const engine::Control& control) const;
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

// Paints the controls of `window` afresh where they stand: every one that a relayout of the
// window would reach (those a button bar owns included) gets a drawing resize record of no
// change, row by row from the top and left to right in a row, as a relayout draws them.
// Main thread only.
void RepaintWindowControls(engine::ControlEngine& controls, const std::string& window);

// The layout of a window's controls as a function of the window's size. Each resize lays the
// controls out afresh from the rectangles they had at a base size, so that a size always gives
// the same layout whatever sizes came between, and a restore exactly undoes a maximise. When
// something else moved them since the last resize (a split bar), their geometry as it stands
// becomes the base. One per window; main thread only.
class WindowLayout {
 public:
  // Relays the controls of `window` after it went from width x height by dx, dy.
  void Resize(engine::ControlEngine& controls, const std::string& window, int32_t width,
              int32_t height, int32_t dx, int32_t dy);

 private:
  using Rects = std::map<std::string, std::tuple<int32_t, int32_t, int32_t, int32_t>>;
  static Rects Measure(const std::vector<engine::Control*>& selection);

  bool known_ = false;
  Rects base_;  // at baseWidth_ x baseHeight_
  Rects last_;  // what the last resize left
  int32_t baseWidth_ = 0, baseHeight_ = 0;
};

}  // namespace ui
