/*
 * Spreads a size change over a window's controls, one axis at a time. StartPass picks the axis and
 * sorts the selected controls into rows, RowPass shares the change among the stretched controls
 * and shifts what stands behind them, and ApplyRow applies glue rules, writes the geometry back
 * and sends resize records. Stretched controls stay in active_ from row to row until their far end
 * is passed, so rows have to come in ascending order. WindowLayout drives this from stored base
 * rectangles instead of the last result.
 */
#include "ui/relayout_engine.h"

#include <iterator>
#include <set>

#include "engine/control.h"
#include "engine/control_engine.h"

namespace ui {

std::vector<engine::Control*> LiveControlsByName(engine::ControlEngine& controls) {
  // Every live control has its section Type.Name in the main database once it has been
  // initialised or written, so the names below the type nodes cover them; a name filed under
  // two types is one control.
  std::set<std::string> names;
  if (const engine::AttributeNode* root = controls.MainDatabase().Root())
    for (const auto& typeNode : root->Children())
      for (const auto& nameNode : typeNode->Children()) names.insert(nameNode->key);
  std::vector<engine::Control*> live;
  for (const std::string& name : names)
    if (engine::Control* control = controls.Find(name)) live.push_back(control);
  return live;
}

void RepaintWindowControls(engine::ControlEngine& controls, const std::string& window) {
  // The controls are gathered before the first record goes out, ordered by y and then x, so the
  // records run from top to bottom and left to right. Controls at the same place share one entry.
  std::map<std::pair<int32_t, int32_t>, std::vector<engine::Control*>> rows;
  for (engine::Control* control : LiveControlsByName(controls))
    if (control->scaleMode != 0 && control->name != window && control->Get("Window") == window)
      rows[{control->y, control->x}].push_back(control);
  for (const auto& [place, row] : rows)
    for (engine::Control* control : row) {
      base::resizeevent record;
      record.relative = true;
      record.kind = 1;
      record.window = window;
      control->HandleEvent(record);
    }
}

RelayoutEngine::RelayoutEngine(engine::ControlEngine& controls, int32_t dx, int32_t dy)
    : controls_(controls), dx_(dx), dy_(dy) {}

void RelayoutEngine::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  rectMode_ = true;
}

bool RelayoutEngine::Contains(const engine::Control& control) const {
  // The edges are inclusive: x 10 with width 90 still fits a right edge of 100. The 64-bit sums
  // keep large coordinates from overflowing.
  return control.x >= left_ && control.y >= top_ &&
         int64_t{control.x} + control.width <= right_ &&
         int64_t{control.y} + control.height <= bottom_;
}

bool RelayoutEngine::Stretched(const engine::Control& control) const {
  // Mode 2 stretches in the x pass, mode 3 in the y pass and mode 4 in both.
  return control.scaleMode == passMode_ || control.scaleMode == 4;
}

int32_t& RelayoutEngine::Along(engine::Control& control) const {
  return axis_ == 0 ? control.x : control.y;
}

int32_t& RelayoutEngine::Size(engine::Control& control) const {
  return axis_ == 0 ? control.width : control.height;
}

bool RelayoutEngine::Selected(const engine::Control& control) const {
  if (control.scaleMode == 0) return false;
  // Without a rectangle, the window's controls that have no scale owner take part. With one, they
  // must also lie inside it when the target is empty or windowTest_ is set; otherwise ownership by
  // the target decides and the rectangle is not looked at.
  if (!rectMode_) return control.Get("Window") == target_ && control.scaleOwner.empty();
  if (target_.empty() || windowTest_)
    return control.Get("Window") == target_ && Contains(control) && control.scaleOwner.empty();
  return control.scaleOwner == target_;
}

std::vector<engine::Control*> RelayoutEngine::Selection() const {
  std::vector<engine::Control*> selection;
  for (engine::Control* control : LiveControlsByName(controls_))
    if (Selected(*control)) selection.push_back(control);
  return selection;
}

void RelayoutEngine::Collect() {
  for (engine::Control* control : Selection()) {
    // Rows run across the pass axis: in the x pass, controls at y 40 with x 0 and x 100 share row
    // 40 and are filed there by x.
    int32_t rowKey = axis_ == 0 ? control->y : control->x;
    rows_[rowKey].emplace(Along(*control), control);
  }
}

void RelayoutEngine::StartPass(int32_t axis) {
  axis_ = axis;
  delta_ = axis == 0 ? dx_ : dy_;
  axisName_ = axis == 0 ? "x" : "y";
  passMode_ = axis == 0 ? 2 : 3;
  active_.clear();
  rows_.clear();
  Collect();
}

void RelayoutEngine::Run() {
  const bool both = dx_ != 0 && dy_ != 0;
  // With both passes the first asks the receivers not to draw; the last one draws.
  auto pass = [this, both](bool last, void (RelayoutEngine::*run)()) {
    if (both && redrawMode_ != 0) redrawMode_ = last ? 2 : 1;
    (this->*run)();
  };
  // A window that loses height has its y pass first; in the other cases x comes first. An axis
  // without a change gets no pass.
  if (dy_ < 0) {
    pass(dx_ == 0, &RelayoutEngine::YPass);
    if (dx_ != 0) pass(true, &RelayoutEngine::XPass);
  } else {
    if (dx_ != 0) pass(dy_ == 0, &RelayoutEngine::XPass);
    if (dy_ != 0) pass(true, &RelayoutEngine::YPass);
  }
}

void RelayoutEngine::PutInPlace() {
  // Used here only to collect the selection; no share is computed, and the rectangles are written
  // back as they stand.
  StartPass(1);
  for (auto& [key, row] : rows_)
    for (auto& [along, control] : row) WriteBack(*control);
}

void RelayoutEngine::XPass() {
  StartPass(0);
  // The dry run works out the shares without storing sizes, so that ScalePanic can ask the split
  // panels for room before the real run begins.
  dryRun_ = true;
  for (auto& [key, row] : rows_) RowPass(key, row);
  // The dry pass may have moved controls through a scale panic: collect afresh.
  StartPass(0);
  dryRun_ = false;
  for (auto& [key, row] : rows_) RowPass(key, row);
  // Applying waits until the rows are sized and moved, because glue rules copy the geometry of
  // controls that may stand in other rows.
  for (auto& [key, row] : rows_) ApplyRow(row);
}

void RelayoutEngine::YPass() {
  StartPass(1);
  dryRun_ = false;
  for (auto& [key, row] : rows_) RowPass(key, row);
  for (auto& [key, row] : rows_) ApplyRow(row);
}

void RelayoutEngine::RowPass(int32_t rowKey, Row& row) {
  // Prune the stretched controls that end at or above this row.
  for (auto it = active_.begin(); it != active_.end();) {
    engine::Control& spanning = *it->second.first;
    int32_t end = axis_ == 0 ? spanning.y + spanning.height : spanning.x + spanning.width;
    it = end <= rowKey ? active_.erase(it) : std::next(it);
  }
  // Entries are keyed by the position before the move. A position that is already taken keeps its
  // first control, and a later one there gets no share.
  for (auto& [along, control] : row)
    if (Stretched(*control)) active_.try_emplace(Along(*control), control, 0);

  for (auto& [along, control] : row) {
    int32_t n = static_cast<int32_t>(active_.size());
    if (n == 0) continue;
    // A change of 10 over three controls gives 3, 3 and 4: the last entry takes the rest, so that
    // the division loses no pixel. For -10 it is -3, -3 and -4.
    int32_t share = delta_ / n;
    int32_t rest = delta_ - (n - 1) * share;
    auto own = active_.begin();
    while (own != active_.end() && own->second.first != control) ++own;
    if (own == active_.end()) continue;
    if (std::next(own) == active_.end()) share = rest;
    own->second.second = share;
    int32_t size = Size(*control);
    if (size + share < 0) {
      ScalePanic(*control, size, share);
    } else if (!dryRun_) {
      Size(*control) = size + share;
    }
  }
  // Positions must stay untouched in the dry run, as the second StartPass collects the rows from
  // them.
  if (dryRun_) return;
  for (auto& [along, control] : row)
    if (Stretched(*control)) MoveBehindStretched(*control);
  for (auto& [along, control] : row)
    if (!Stretched(*control) && !control->noMove) MoveBehindStretched(*control);
}

void RelayoutEngine::MoveBehindStretched(engine::Control& control) {
  // Where the control and each stretched control stood before this pass: a control already
  // moved by a large share must not pass a stretched one of its own row that has not moved yet.
  const int32_t start = Along(control);
  // With stretched controls at 0 and 100 that got 5 each, a control at 200 moves by 10. The one at
  // 100 moves by 5, since its own share widens it and does not shift it.
  for (auto& [key, entry] : active_)
    if (start > key) Along(control) += entry.second;
}

// A stretched control that would get a negative size keeps it; the split panels make room.
void RelayoutEngine::ScalePanic(engine::Control& control, int32_t size, int32_t share) {
  // Size 10 with a share of -40 passes -50: the missing 30 pixels and 20 more.
  std::string value = std::to_string(size + share - 20);
  control.CallReference("SPV_LEFT.Move", value);
  control.CallReference("SPV_RIGHT.Move", value);
}

void RelayoutEngine::ApplyRow(Row& row) {
  for (auto& [along, control] : row)
    if (control->scaleMode == 5) ApplyGlueRules(*control);
  for (auto& [along, control] : row) {
    control->x += offsetX_;
    control->y += offsetY_;
  }
  // The whole row has its final fields before the first record goes out, so a receiver that looks
  // at its neighbours in the row sees their new places.
  for (auto& [along, control] : row) WriteBack(*control);
}

void RelayoutEngine::WriteBack(engine::Control& control) {
  control.SetInt("X", control.x);
  control.SetInt("Y", control.y);
  control.SetInt("Width", control.width);
  control.SetInt("Height", control.height);
  control.ReadGeometry();
  if (control.name == target_) return;
  engine::Control* live = controls_.Find(control.name);
  if (!live) return;
  base::resizeevent record;
  record.width = dx_;
  record.height = 0;
  record.relative = true;
  // Kind 1 goes out only in redraw mode 2, which Run sets for the last of two passes.
  record.kind = redrawMode_ == 2 ? 1 : 0;
  record.window = target_;
  live->HandleEvent(record);
}

void RelayoutEngine::ApplyGlueRules(engine::Control& control) {
  const std::string& text = control.scaleText;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                     : comma - start);
    if (item.empty()) return;
    size_t colon = item.find(':');
    // A rule without a label applies in both passes, a labelled one only in its own: of
    // "x:BM_A.x,y:BM_B.y" the x pass takes the first. An empty item ends the list.
    if (colon == std::string::npos) {
      ApplyGlueRule(control, item);
    } else if (item.compare(0, colon, axisName_) == 0 && colon == axisName_.size()) {
      ApplyGlueRule(control, item.substr(colon + 1));
    }
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}

void RelayoutEngine::ApplyGlueRule(engine::Control& control, const std::string& rule) {
  size_t dot = rule.find('.');
  if (dot == std::string::npos) return;
  engine::Control* reference = controls_.Find(rule.substr(0, dot));
  if (!reference) return;
  std::string flags = rule.substr(dot + 1);
  auto has = [&flags](char flag) { return flags.find(flag) != std::string::npos; };
  if (has('x')) control.x = reference->x;
  if (has('y')) control.y = reference->y;
  if (has('w')) control.width = reference->width;
  if (has('h')) control.height = reference->height;
  // Capitals add the change on top of what the small letters copied: wW with a reference 200 wide
  // and dx 15 gives 215.
  if (has('W')) control.width += dx_;
  if (has('H')) control.height += dy_;
}

WindowLayout::Rects WindowLayout::Measure(const std::vector<engine::Control*>& selection) {
  Rects rects;
  for (const engine::Control* control : selection)
    rects[control->name] = {control->x, control->y, control->width, control->height};
  return rects;
}

void WindowLayout::Resize(engine::ControlEngine& controls, const std::string& window,
                          int32_t width, int32_t height, int32_t dx, int32_t dy) {
  // Serves only to find the window's controls, so it needs no change of its own.
  RelayoutEngine selector(controls, 0, 0);
  selector.SetTarget(window);
  const std::vector<engine::Control*> selection = selector.Selection();
  // A rectangle that differs from the last result, or a control that came or went, means the
  // layout was changed elsewhere; the present state then becomes the new base.
  if (!known_ || Measure(selection) != last_) {
    base_ = Measure(selection);
    baseWidth_ = width;
    baseHeight_ = height;
    known_ = true;
  }
  for (engine::Control* control : selection)
    std::tie(control->x, control->y, control->width, control->height) = base_.at(control->name);
  // The change is counted from the base: with a base width of 400, a present width of 430 and dx
  // 20 it is 50. Rounding from many small steps therefore does not add up.
  const int32_t toX = width + dx - baseWidth_, toY = height + dy - baseHeight_;
  // Back at the base size the stored rectangles stand as they were, drawn afresh; the records
  // tell the window's own change.
  const bool atBase = toX == 0 && toY == 0;
  RelayoutEngine relayout(controls, atBase ? dx : toX, atBase ? dy : toY);
  relayout.SetTarget(window);
  if (atBase) {
    relayout.PutInPlace();
  } else {
    relayout.Run();
  }
  // Taken after the geometry was written and read back, so that the next call compares with what
  // the controls really hold.
  last_ = Measure(relayout.Selection());
}

}  // namespace ui
