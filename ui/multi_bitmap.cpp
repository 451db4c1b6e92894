#include "ui/multi_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "ui/window_surface.h"

namespace ui {

namespace {

const std::pair<const char*, engine::AttributeHandler> kAttributeHandlers[] = {
    {"Visible", &MultiBitmap::OnVisible}, {"Engine", &MultiBitmap::OnEngine},
    {"StepTo", &MultiBitmap::OnStepTo},   {"Next", &MultiBitmap::OnNext},
    {"Rewind", &MultiBitmap::OnRewind},   {"End", &MultiBitmap::OnEnd},
    {"Start", &MultiBitmap::OnStart},     {"Range", &MultiBitmap::OnRange},
    {"Add", &MultiBitmap::OnAdd},
};

const std::pair<base::EventClass, engine::EventHandler> kEventHandlers[] = {
    {base::EventClass::MouseDown, &MultiBitmap::OnMouseDown},
    {base::EventClass::MouseMove, &MultiBitmap::OnMouseMove},
    {base::EventClass::MouseUp, &MultiBitmap::OnMouseUp},
    {base::EventClass::Resize, &MultiBitmap::OnResize},
};

MultiBitmap& Self(engine::Control& control) { return static_cast<MultiBitmap&>(control); }

using engine::ParseLeadingInt;

// Truncated toward zero, held to the 32-bit range (an infinite or huge quotient cannot wrap).
int32_t Truncate(double number) {
  if (std::isnan(number)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(number), double{INT32_MIN}, double{INT32_MAX}));
}

// A remainder that never indexes before the first pixel.
int32_t Wrap(int32_t value, int32_t size) {
  int32_t rest = value % size;
  return rest < 0 ? rest + size : rest;
}

std::atomic<bool> ownSliderHeld{false};
std::atomic<bool> ownAnalogCdPlay{true};
std::atomic<bool> ownCdTrackPlaying{false};

}  // namespace

SliderFlags& PlayerFlags() {
  static SliderFlags flags{&ownSliderHeld, &ownAnalogCdPlay, &ownCdTrackPlaying};
  return flags;
}

MultiBitmap::MultiBitmap() = default;

std::unique_ptr<engine::Control> MultiBitmap::Create() {
  auto control = std::make_unique<MultiBitmap>();
  for (const auto& [attribute, handler] : kAttributeHandlers)
    control->attributeHandlers[attribute] = handler;
  for (const auto& [eventClass, handler] : kEventHandlers)
    control->eventHandlers[eventClass] = handler;
  return control;
}

void MultiBitmap::Register(engine::ClassRegistry& registry) {
  registry.Register("MultiBitmap", &Create);
}

// --- Values and frames ---

int32_t MultiBitmap::ValueOfFrame(int32_t k) const { return Truncate(static_cast<double>(k) * static_cast<double>(scale)); }

int32_t MultiBitmap::FrameOfValue(int32_t v) const { return Truncate(static_cast<double>(v) / static_cast<double>(scale)); }

void MultiBitmap::SetRange(int32_t r) {
  range = r;
  // One frame (or none) has no step between frames: the scale stays 1 rather than infinite.
  scale = r != 0 && frameCount >= 2 ? static_cast<float>(static_cast<double>(r) / (frameCount - 1)) : 1.0f;
  lastFrame = frameCount - 1;
  rewindFrame = 0;
  std::string autoCenter = Get("AutoCenter");
  if (!autoCenter.empty())
    centreFrame = currentFrame = FrameOfValue(ParseLeadingInt(autoCenter));
  else
    currentFrame = FrameOfValue(ParseLeadingInt(Get("First")));
  targetValue = 0;
}

void MultiBitmap::Clamp() {
  if (currentFrame > lastFrame) currentFrame = lastFrame;
  if (currentFrame < 0) currentFrame = 0;
}

int32_t MultiBitmap::MapValue(int32_t px, int32_t py) const {
  if (linear) {
    // A strip without width has no frames to point at.
    if (strip.Width() <= 0) return 0;
    return Truncate(static_cast<double>(frameCount) / strip.Width() * px);
  }
  if (px < 0) return 0;
  if (px >= strip.Width()) return frameCount;
  const uint8_t* pixel = map.Row(Wrap(py, map.Height())) + 3 * Wrap(px, map.Width());
  return pixel[2];
}

// --- Drawing ---

void MultiBitmap::CutFrame() {
  frame.Allocate(width, frameHeight);
  frame.CopyRect(strip, 0, 0, width, frameHeight, 0, frameHeight * currentFrame);
}

void MultiBitmap::Show() {
  CutFrame();
  DrawFrame();
}

void MultiBitmap::DrawFrame() {
  value = ValueOfFrame(currentFrame);
  SetInt("Value", value);
  if (WindowSurface* surface = GetSurface()) surface->DrawBitmap(frame, x, y);
}

void MultiBitmap::Redraw() {
  Show();
  Invalidate();
}

void MultiBitmap::ScreenUpdate() { OnVisible(*this, "Visible", "screenupdate"); }

namespace {

// The bounding box, in the picture's coordinates, of the pixels where `picture` differs from
// `under` at (x, y); empty when they are the same or the picture lies outside `under`.
Rect ChangedPart(const BitmapImage& picture, const BitmapImage& under, int x, int y) {
  if (x < 0 || y < 0) return {};
  const int width = std::min(picture.Width(), under.Width() - x);
  const int height = std::min(picture.Height(), under.Height() - y);
  int left = width, right = -1, top = -1, bottom = -1;
  for (int row = 0; row < height; ++row) {
    const uint8_t* a = picture.Row(row);
    const uint8_t* b = under.Row(y + row) + 3 * x;
    if (std::memcmp(a, b, 3 * static_cast<size_t>(width)) == 0) continue;
    if (top < 0) top = row;
    bottom = row;
    int first = 0, last = width - 1;
    while (std::memcmp(a + 3 * first, b + 3 * first, 3) == 0) ++first;
    while (std::memcmp(a + 3 * last, b + 3 * last, 3) == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (top < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

void MultiBitmap::ShowStep() {
  WindowSurface* surface = GetSurface();
  if (!surface) return Show();
  CutFrame();
  const Rect changed = ChangedPart(frame, surface->BackBuffer(), x, y);
  DrawFrame();
  if (changed.width > 0)
    surface->Flush(x + changed.x, y + changed.y, changed.width, changed.height);
}

void MultiBitmap::CallWithValue(const char* attribute) {
  std::string reference = Get(attribute);
  if (!reference.empty()) CallReference(reference, Get("Value"));
}

bool MultiBitmap::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  MultiBitmap& self = Self(control);
  if (value != "true" && value != "screenupdate") return true;
  self.Redraw();
  if (value == "screenupdate")
    if (WindowSurface* surface = self.GetSurface())
      surface->Flush(self.x, self.y, self.width, self.height);
  return true;
}

bool MultiBitmap::OnResize(engine::Control& control, base::event& record) {
  MultiBitmap& self = Self(control);
  int32_t kind = static_cast<base::resizeevent&>(record).kind;
  if (kind != 0 && kind != 3 && kind != 4 && self.enabled) self.Show();
  return true;
}

// --- Creation ---

void MultiBitmap::LoadStrip() {
  std::string sequence = GetPath("Sequence.File");
  if (!sequence.empty()) {
    frameCount = std::max(0, ParseLeadingInt(GetPath("Sequence.Count")));
    frameHeight = strip.LoadSequence(sequence, '0', ParseLeadingInt(GetPath("Sequence.Fill")),
                                     GetPath("Sequence.Extension"),
                                     ParseLeadingInt(GetPath("Sequence.Start")), frameCount);
    return;
  }
  strip.Load(GetPath("Bitmap.File"));
  frameHeight = ParseLeadingInt(GetPath("Bitmap.Height"));
  frameCount = frameHeight > 0 ? strip.Height() / frameHeight : 0;
}

bool MultiBitmap::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  MultiBitmap& self = Self(control);
  if (value != "new") return true;
  self.targetValue = 0;
  self.slider = self.Get("Style") == "Slider";
  self.wrapAtStart = self.Get("WrapStart") == "true";
  self.wrapAtEnd = self.Get("WrapEnd") == "true";
  self.LoadStrip();
  std::string mapFile = self.Get("Map");
  // A map that cannot be read leaves the slider linear instead of pointing into nothing.
  self.linear = mapFile.empty() || !self.map.Load(mapFile);
  self.SetInt("Width", self.strip.Width());
  self.SetInt("Height", self.frameHeight);
  self.ReadGeometry();
  self.SetRange(ParseLeadingInt(self.Get("Range")));
  return true;
}

// --- Settings from other controls ---

bool MultiBitmap::OnStepTo(engine::Control& control, const std::string&, const std::string& value) {
  MultiBitmap& self = Self(control);
  // The user holds the position slider: the player's progress must not move it.
  if (*PlayerFlags().sliderHeld && self.name == "MBM_POSITION") return false;
  self.targetValue = ParseLeadingInt(value);
  self.currentFrame = self.FrameOfValue(self.targetValue);
  self.Clamp();
  // The view's meter lies on the picture under the view, which is redrawn over it: it goes
  // into the back buffer only. Every other control is drawn again at every step, also onto the
  // frame on show, since something may have drawn over its area meanwhile; the screen is sent
  // what differs from what the back buffer held.
  if (self.name == "MBM_VOLUMELISTER")
    self.Show();
  else
    self.ShowStep();
  self.CallWithValue("Update");
  return true;
}

bool MultiBitmap::OnNext(engine::Control& control, const std::string&, const std::string&) {
  MultiBitmap& self = Self(control);
  self.currentFrame = std::min(self.currentFrame + 1, self.lastFrame);
  self.Clamp();
  self.ScreenUpdate();
  return true;
}

bool MultiBitmap::OnRewind(engine::Control& control, const std::string&, const std::string&) {
  MultiBitmap& self = Self(control);
  self.currentFrame = self.rewindFrame;
  self.Clamp();
  self.targetValue = 0;
  self.ScreenUpdate();
  return true;
}

bool MultiBitmap::OnEnd(engine::Control& control, const std::string&, const std::string&) {
  MultiBitmap& self = Self(control);
  self.currentFrame = self.lastFrame;
  self.Clamp();
  self.ScreenUpdate();
  return true;
}

bool MultiBitmap::OnStart(engine::Control& control, const std::string&, const std::string& value) {
  MultiBitmap& self = Self(control);
  self.rewindFrame = self.FrameOfValue(ParseLeadingInt(value));
  self.Clamp();
  self.ScreenUpdate();
  return true;
}

bool MultiBitmap::OnRange(engine::Control& control, const std::string&, const std::string& value) {
  MultiBitmap& self = Self(control);
  self.SetRange(ParseLeadingInt(value));
  self.Clamp();
  return true;
}

bool MultiBitmap::OnAdd(engine::Control& control, const std::string&, const std::string& value) {
  MultiBitmap& self = Self(control);
  int64_t target = int64_t{self.targetValue} + ParseLeadingInt(value);
  // Without Range the last frame's value is the top; without Start the bottom is 0.
  std::string top = self.Get("Range"), bottom = self.Get("Start");
  target = std::min<int64_t>(target, top.empty() ? self.ValueOfFrame(self.lastFrame)
                                                 : ParseLeadingInt(top));
  target = std::max<int64_t>(target, bottom.empty() ? 0 : ParseLeadingInt(bottom));
  self.targetValue = static_cast<int32_t>(target);
  self.currentFrame = self.FrameOfValue(self.targetValue);
  self.Clamp();
  self.Redraw();
  self.CallWithValue("Update");
  return true;
}

// --- The slider ---

// The dragged value also becomes the one Add goes on from: after the user drags the volume
// down, "-" must lower it further, not first jump back to where the keys had left it.
void MultiBitmap::TrackPointer(const base::mouseevent& mouse) {
  currentFrame = MapValue(mouse.x - x, mouse.y - y);
  Clamp();
  Redraw();
  targetValue = value;
}

bool MultiBitmap::OnMouseDown(engine::Control& control, base::event& record) {
  MultiBitmap& self = Self(control);
  auto& press = static_cast<base::mouseevent&>(record);
  if (!self.slider || !self.HitTest(press.x, press.y)) return true;
  // A digital CD track cannot seek.
  if (!*PlayerFlags().analogCdPlay && *PlayerFlags().cdTrackPlaying && self.name == "MBM_POSITION")
    return false;
  self.TrackPointer(press);
  *PlayerFlags().sliderHeld = true;
  self.CallWithValue("Seek");
  self.CallWithValue("Update");
  self.CaptureMouse();
  self.pressed = true;
  return true;
}

bool MultiBitmap::OnMouseMove(engine::Control& control, base::event& record) {
  MultiBitmap& self = Self(control);
  auto& move = static_cast<base::mouseevent&>(record);
  if (!self.slider || !self.pressed) return true;
  if (move.button != 0) {
    self.TrackPointer(move);
    self.CallWithValue("Update");
    self.CallWithValue("Seek");
    return true;
  }
  // The release happened where the program did not see it: the press ends here, and the
  // slider no longer counts as held.
  self.pressed = false;
  self.ReleaseMouse();
  *PlayerFlags().sliderHeld = false;
  return true;
}

bool MultiBitmap::OnMouseUp(engine::Control& control, base::event&) {
  MultiBitmap& self = Self(control);
  if (!self.slider || !self.pressed) return true;
  if (self.centreFrame != 0) {
    self.currentFrame = self.centreFrame;
    self.Redraw();
  }
  self.pressed = false;
  self.ReleaseMouse();
  std::string function = self.Get("Function");
  if (!function.empty())
    self.CallReference(function, std::to_string(self.ValueOfFrame(self.currentFrame)) + "\n");
  *PlayerFlags().sliderHeld = false;
  return true;
}

}  // namespace ui
