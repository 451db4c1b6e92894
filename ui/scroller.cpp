/*
 * Maps the start, end and total that a target publishes onto a bar between two arrows, and maps
 * mouse input back onto a new start. Draw measures the track, reads the target and places the bar,
 * in that order for its results to agree; the mouse handlers then hit-test against the geometry
 * the last Draw left behind. A click or drag changes start and goes through Apply, which writes it
 * to the target and asks the target for a screen update. The scroller does not redraw itself
 * there: it draws when a Visible update or resize record reaches it.
 */
#include "ui/scroller.h"

#include <algorithm>
#include <utility>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "ui/window_surface.h"

namespace ui {

namespace {

const std::pair<const char*, engine::AttributeHandler> kAttributeHandlers[] = {
    {"Visible", &Scroller::OnVisible},
    {"Engine", &Scroller::OnEngine},
};

const std::pair<base::EventClass, engine::EventHandler> kEventHandlers[] = {
    {base::EventClass::MouseDown, &Scroller::OnMouseDown},
    {base::EventClass::MouseMove, &Scroller::OnMouseMove},
    {base::EventClass::MouseUp, &Scroller::OnMouseUp},
    {base::EventClass::Resize, &Scroller::OnResize},
};

// The cast is unchecked; it holds because Create puts these handlers into the tables of a
// Scroller.
Scroller& Self(engine::Control& control) { return static_cast<Scroller&>(control); }

// A decimal number as the target writes it; false (value untouched) for an empty or other text.
bool ReadNumber(const std::string& text, int32_t& value) {
  // A sign counts as part of a number only if a digit follows: "-5" passes, "-" alone does not.
  // Text after the first digit is not checked.
  size_t digit = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (digit >= text.size() || text[digit] < '0' || text[digit] > '9') return false;
  value = engine::ParseLeadingInt(text);
  return true;
}

int32_t ClampToInt(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

Scroller::Scroller() = default;

// The handlers are installed here and not in the constructor, so a Scroller built directly has
// none of these.
std::unique_ptr<engine::Control> Scroller::Create() {
  auto scroller = std::make_unique<Scroller>();
  for (const auto& [attribute, handler] : kAttributeHandlers)
    scroller->attributeHandlers[attribute] = handler;
  for (const auto& [eventClass, handler] : kEventHandlers)
    scroller->eventHandlers[eventClass] = handler;
  return scroller;
}

void Scroller::Register(engine::ClassRegistry& registry) { registry.Register("Scroller", &Create); }

int32_t Scroller::Along(const BitmapImage& image) const {
  return horizontal ? image.Width() : image.Height();
}

std::string Scroller::Axis(const char* suffix) const {
  return std::string(horizontal ? "X" : "Y") + suffix;
}

// --- Handlers ---

bool Scroller::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  Scroller& self = Self(control);
  if (value == "true") {
    self.Draw();
    self.Invalidate();
  } else if (value == "screenupdate" || value == "screencopy") {
    // "screenupdate" draws before flushing, while "screencopy" flushes what the back buffer
    // already holds.
    if (value == "screenupdate") self.Draw();
    if (WindowSurface* surface = self.GetSurface())
      surface->Flush(self.x, self.y, self.width, self.height);
  } else if (value == "szenefinished") {
    self.engine->Set(self.targetType, self.targetName, "Attach", self.name);
  }
  return true;
}

bool Scroller::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  Scroller& self = Self(control);
  if (value != "new") return true;
  std::pair<const char*, BitmapImage*> pictures[] = {
      {"Background", &self.background}, {"Up", &self.up},           {"Down", &self.down},
      {"BarTop", &self.barTop},         {"BarBottom", &self.barBottom}, {"Bar", &self.bar}};
  for (auto& [attribute, picture] : pictures)
    picture->Load(self.engine->Get("Bitmap", self.Get(attribute), "File"));
  self.horizontal = self.Get("Orientation") == "horizontal";
  self.dragging = false;
  self.targetType.clear();
  self.targetName.clear();
  engine::Control::SplitKey(self.Get("Control"), self.targetType, self.targetName);
  return true;
}

bool Scroller::OnMouseDown(engine::Control& control, base::event& record) {
  Scroller& self = Self(control);
  auto& press = static_cast<base::mouseevent&>(record);
  if (!self.HitTest(press.x, press.y)) return true;
  int32_t p = self.horizontal ? press.x : press.y;
  int32_t origin = self.horizontal ? self.x : self.y;
  // The arrows are tested before the bar. With origin 100, size 200, arrows of 16, barPosition 50,
  // caps 10 and barLength 30, 100 to 115 steps back, 284 and up steps forward, 116 to 149 pages
  // back, 191 to 283 pages forward, and 150 to 190 starts a drag.
  if (p < origin + self.Along(self.up)) {
    self.StepBack();
  } else if (p >= origin + self.OwnSize() - self.Along(self.down)) {
    self.StepForward();
  } else if (p < origin + self.barPosition) {
    self.PageBack();
  } else if (p > origin + self.barPosition + self.caps + self.barLength) {
    self.PageForward();
  } else {
    self.dragging = true;
    // Mouse and bar positions are frozen at the press. Each move is measured from them, so
    // rounding does not add up over a long drag.
    self.dragMouse = p;
    self.dragBar = self.barPosition;
    self.CaptureMouse();
  }
  return true;
}

bool Scroller::OnMouseMove(engine::Control& control, base::event& record) {
  Scroller& self = Self(control);
  if (!self.dragging) return true;
  auto& move = static_cast<base::mouseevent&>(record);
  int32_t mouse = self.horizontal ? move.x : move.y;
  self.SetStart(self.PosToStart(self.dragBar + mouse - self.dragMouse));
  return true;
}

bool Scroller::OnMouseUp(engine::Control& control, base::event&) {
  Scroller& self = Self(control);
  // The capture is released only if this scroller's drag took it.
  if (self.dragging) {
    self.dragging = false;
    self.ReleaseMouse();
  }
  return true;
}

bool Scroller::OnResize(engine::Control& control, base::event& record) {
  Scroller& self = Self(control);
  int32_t kind = static_cast<base::resizeevent&>(record).kind;
  if (kind != 0 && kind != 3 && kind != 4 && self.enabled) self.Draw();
  return true;
}

// --- Geometry of the bar ---

void Scroller::ReadTarget() {
  if (targetType.empty() || targetName.empty()) {
    start = 0, end = 0, total = 1;
    return;
  }
  // A reply that is not a number leaves the field at its former value.
  ReadNumber(engine->Get(targetType, targetName, Axis("start")), start);
  ReadNumber(engine->Get(targetType, targetName, Axis("end")), end);
  ReadNumber(engine->Get(targetType, targetName, Axis("total")), total);
}

void Scroller::MeasureTrack() {
  trackStart = Along(up);
  trackLength = OwnSize() - Along(down) - Along(up);
  caps = Along(barTop) + Along(barBottom);
}

// With trackStart 16, trackLength 168, caps 10 and a window of 25 to 50 out of 100, barPosition is
// 42 + 16 = 58, barEnd 84 + 16 = 100 and barLength 100 - 58 - 10 = 32. A total of 0 lets the bar
// fill the track. Products are taken in 64 bits, as they can exceed an int.
void Scroller::ComputeBar() {
  if (total != 0) {
    barPosition = ClampToInt(int64_t{trackLength} * start / total + trackStart);
    barEnd = ClampToInt(trackStart + int64_t{trackLength} * end / total);
  } else {
    barPosition = trackStart;
    barEnd = trackStart + trackLength;
  }
  // A visible share smaller than the two caps gives a middle of length 0, never a negative one.
  barLength = std::max(0, barEnd - barPosition - caps);
  // The caps stay inside the track.
  if (trackLength + trackStart < barPosition + caps) barPosition = trackLength + trackStart - caps;
}

// The page size end - start is kept: with a window of 25 to 50 out of 100, a computed start of 90
// would put the end at 115, so it is cut to 75. The final floor of 0 covers positions before the
// track and totals smaller than the page.
int32_t Scroller::PosToStart(int32_t p) const {
  int32_t movable = trackLength - Along(barBottom) - Along(barTop);
  // Caps that fill the whole track would otherwise make the division below divide by zero.
  if (movable <= 0) movable = 1;
  int64_t v = int64_t{total} * (int64_t{p} - trackStart) / movable;
  // The visible range may not pass the total.
  if (total < end + v - start) v = int64_t{start} + total - end;
  return ClampToInt(std::max<int64_t>(v, 0));
}

// --- Drawing ---

void Scroller::Draw() {
  MeasureTrack();
  ReadTarget();
  ComputeBar();
  composition.Allocate(width, height);
  composition.FillFrom(background);
  auto at = [this](int32_t along) { return horizontal ? std::pair{along, 0} : std::pair{0, along}; };
  composition.CopyOverlap(up);
  auto [downX, downY] = at(OwnSize() - Along(down));
  composition.Paste(down, downX, downY);
  auto [topX, topY] = at(barPosition);
  composition.Paste(barTop, topX, topY);
  // The middle gets its own bitmap of exactly barLength along the axis, so the bar picture can
  // fill it without running under the bottom cap.
  BitmapImage middle;
  if (horizontal)
    middle.Allocate(barLength, bar.Height());
  else
    middle.Allocate(bar.Width(), barLength);
  middle.FillFrom(bar);
  auto [midX, midY] = at(barPosition + Along(barTop));
  composition.Paste(middle, midX, midY);
  auto [bottomX, bottomY] = at(barPosition + Along(barTop) + barLength);
  composition.Paste(barBottom, bottomX, bottomY);
  if (WindowSurface* surface = GetSurface()) surface->DrawBitmap(composition, x, y);
}

// --- Moves ---

void Scroller::Apply() {
  if (targetType.empty() || targetName.empty()) return;
  // Start must be written before the update is asked for, since the redraw reads it back from the
  // target.
  engine->Set(targetType, targetName, Axis("start"), std::to_string(start));
  engine->Set(targetType, targetName, "Visible", "screenupdate");
}

void Scroller::StepBack() {
  // At the limit start stays put, but Apply still runs and the target redraws.
  if (start > 0) start -= 1;
  Apply();
}

void Scroller::StepForward() {
  if (end < total) start += 1;
  Apply();
}

void Scroller::PageBack() {
  // This is start minus the page size: 30 to 50 goes to 10, and 10 to 30 would go to -10 and stops
  // at 0.
  if (start > 0) start = ClampToInt(std::max<int64_t>(0, 2 * int64_t{start} - end));
  Apply();
}

void Scroller::PageForward() {
  if (end < total) {
    // The old end becomes the new start unless that passes the total: 25 to 50 of 100 moves to 50,
    // but 60 to 85 moves to 75, the last full page. End is shifted before start is overwritten,
    // because the shift needs the old start.
    int32_t next = ClampToInt(std::min<int64_t>(end, int64_t{start} + total - end));
    end += next - start;
    start = next;
  }
  Apply();
}

void Scroller::SetStart(int32_t value) {
  // Mouse moves too small to change start cause no write and no redraw.
  if (value == start) return;
  start = value;
  Apply();
}

}  // namespace ui
