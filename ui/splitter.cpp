#include "ui/splitter.h"

#include <algorithm>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "ui/relayout_engine.h"
#include "ui/window_surface.h"

namespace ui {

namespace {

Splitter& Self(engine::Control& control) { return static_cast<Splitter&>(control); }

const base::mouseevent& Mouse(const base::event& record) {
  return static_cast<const base::mouseevent&>(record);
}

int32_t Number(const std::string& text) { return engine::ParseLeadingInt(text); }

// Into lower ... upper; with limits the wrong way round the lower one wins.
int32_t Clamp(int32_t value, int32_t lower, int32_t upper) {
  return std::max(lower, std::min(value, upper));
}

// Stands for a window of unknown width: far beyond any real one, far below overflow.
constexpr int32_t kUnboundedRight = 1 << 24;

// The ghost's blend: the bar shows through at this alpha while dragged.
constexpr int kGhostAlpha = 100;

}  // namespace

Splitter::Splitter() {
  attributeHandlers["Visible"] = &Splitter::OnVisible;
  attributeHandlers["Engine"] = &Splitter::OnEngine;
  attributeHandlers["Move"] = &Splitter::OnMove;
  eventHandlers[base::EventClass::MouseDown] = &Splitter::OnMouseDown;
  eventHandlers[base::EventClass::MouseMove] = &Splitter::OnMouseMove;
  eventHandlers[base::EventClass::MouseUp] = &Splitter::OnMouseUp;
  eventHandlers[base::EventClass::Resize] = &Splitter::OnResize;
}

std::unique_ptr<engine::Control> Splitter::Create() { return std::make_unique<Splitter>(); }

void Splitter::Register(engine::ClassRegistry& registry) { registry.Register("Splitter", &Create); }

bool Splitter::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  Splitter& self = Self(control);
  if (value != "true") return true;
  if (WindowSurface* surface = self.GetSurface()) surface->DrawBitmap(self.bar, self.x, self.y);
  self.Invalidate();
  return true;
}

bool Splitter::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  Splitter& self = Self(control);
  if (value != "new") return true;
  self.background.Load(self.engine->Get("Bitmap", self.Get("Background"), "File"));
  const std::string grip = self.Get("Grip");
  if (!grip.empty()) self.grip.Load(self.engine->Get("Bitmap", grip, "File"));
  self.BuildBar(self.background.Width(), self.background.Height());
  self.SetValue("Width", std::to_string(self.bar.Width()).c_str());
  self.SetValue("Height", std::to_string(self.bar.Height()).c_str());
  return true;
}

bool Splitter::OnMove(engine::Control& control, const std::string&, const std::string& value) {
  Splitter& self = Self(control);
  int32_t distance = Number(value);
  self.previousX = self.x;
  self.ComputeScaleLimits();
  if (distance != 0) {
    self.ComputeLimits();
    self.x = Clamp(self.x + distance, self.minimum, self.maximum);
  }
  self.SettleAt(self.x);
  if (WindowSurface* surface = self.GetSurface())
    surface->InvalidateArea(self.scaleMinimum, self.y, self.scaleMaximum, self.height);
  return true;
}

bool Splitter::OnMouseDown(engine::Control& control, base::event& record) {
  Splitter& self = Self(control);
  const base::mouseevent& mouse = Mouse(record);
  self.ReadGeometry();
  // A second button pressed during a drag must not restart it from the dragged position.
  if (self.dragging || !self.HitTest(mouse.x, mouse.y)) return true;
  self.dragging = true;
  self.previousX = self.x;
  self.previousY = self.y;
  self.grabX = mouse.x - self.x;
  self.grabY = mouse.y - self.y;
  if (WindowSurface* surface = self.GetSurface()) {
    self.ghost.Attach(surface->BackBuffer(), self.bar);
    self.ghost.Show(self.x, self.y);
    self.ghostShown_ = true;
  }
  self.CaptureMouse();
  return true;
}

bool Splitter::OnMouseMove(engine::Control& control, base::event& record) {
  Splitter& self = Self(control);
  const base::mouseevent& mouse = Mouse(record);
  if (!self.dragging) return true;
  if (mouse.button == 0) {
    // The button went up unseen: the drag is abandoned, and the bar stays where its areas are.
    self.EndDrag();
    self.x = self.previousX;
    self.SetInt("X", self.x);
    return true;
  }
  self.ComputeLimits();
  self.ComputeScaleLimits();
  if (mouse.x < self.minimum || mouse.x > self.maximum) return true;
  self.x = mouse.x;
  self.SetInt("X", self.x);
  if (self.ghostShown_) self.ghost.MoveTo(self.x, self.y, kGhostAlpha);
  // Every place the ghost can take between the limits, its own width included.
  if (WindowSurface* surface = self.GetSurface())
    surface->InvalidateArea(self.minimum, self.y, self.maximum - self.minimum + self.width,
                            self.height);
  return true;
}

bool Splitter::OnMouseUp(engine::Control& control, base::event& record) {
  Splitter& self = Self(control);
  const base::mouseevent& mouse = Mouse(record);
  if (!self.dragging) return true;
  self.EndDrag();
  self.ComputeLimits();
  self.ComputeScaleLimits();
  // The bar keeps the point where it was grabbed under the pointer.
  self.x = Clamp(mouse.x, self.minimum, self.maximum) - self.grabX;
  self.SettleAt(self.x);
  if (WindowSurface* surface = self.GetSurface()) surface->InvalidateAll();
  return true;
}

bool Splitter::OnResize(engine::Control& control, base::event& record) {
  Splitter& self = Self(control);
  const auto& resize = static_cast<const base::resizeevent&>(record);
  if (resize.kind == 3 || resize.kind == 4) return true;
  self.ReadGeometry();
  self.BuildBar(self.width, self.height);
  if (self.enabled && resize.kind != 0)
    if (WindowSurface* surface = self.GetSurface()) surface->DrawBitmap(self.bar, self.x, self.y);
  return true;
}

void Splitter::BuildBar(int32_t barWidth, int32_t barHeight) {
  bar.Allocate(barWidth, barHeight);
  bar.FillFrom(background);
  if (grip.Empty()) return;
  bar.CopyRect(grip, std::max(0, (barWidth - grip.Width()) / 2),
               std::max(0, (barHeight - grip.Height()) / 2), -1, -1, 0, 0);
}

void Splitter::EndDrag() {
  dragging = false;
  if (ghostShown_) ghost.Hide();
  ghostShown_ = false;
  ReleaseMouse();
}

void Splitter::SettleAt(int32_t left) {
  x = left;
  SetInt("X", x);
  const bool moved = x != previousX;
  ApplySplit();
  engine->Set(type, name, "Visible", "true");
  if (!moved) return;
  // What the moved controls covered before stays in the back buffer unless every control
  // paints itself again over it, the bar among them, in the order a fresh paint takes.
  RepaintWindowControls(*engine, Get("Window"));
  if (WindowSurface* surface = GetSurface()) surface->InvalidateAll();
}

void Splitter::ComputeLimits() {
  int32_t border = Number(Get("Border"));
  std::string minValue = Get("MinValue");
  std::string maxValue = Get("MaxValue");
  minimum = (minValue.empty() ? LikeLeft("MinLike", 0) : Number(minValue)) + border;
  maximum = (maxValue.empty() ? LikeRight("MaxLike", WindowWidth()) : Number(maxValue)) - border;
}

void Splitter::ComputeScaleLimits() {
  std::string minValue = Get("ScaleMinValue");
  std::string maxValue = Get("ScaleMaxValue");
  scaleMinimum = minValue.empty() ? LikeLeft("ScaleMinLike", 0) : Number(minValue);
  scaleMaximum = maxValue.empty() ? LikeRight("ScaleMaxLike", WindowWidth()) : Number(maxValue);
}

int32_t Splitter::LikeLeft(const std::string& attribute, int32_t fallback) {
  std::string likeType, likeName;
  if (!SplitKey(Get(attribute), likeType, likeName)) return fallback;
  return Number(engine->Get(likeType, likeName, "X"));
}

int32_t Splitter::LikeRight(const std::string& attribute, int32_t fallback) {
  std::string likeType, likeName;
  if (!SplitKey(Get(attribute), likeType, likeName)) return fallback;
  int32_t left = Number(engine->Get(likeType, likeName, "X"));
  return left + engine->FindOrCreate(likeType, likeName).width;
}

// A limit the data leaves out is the window's edge.
int32_t Splitter::WindowWidth() {
  int32_t windowWidth = Number(engine->Get("Window", Get("Window"), "Width"));
  return windowWidth > 0 ? windowWidth : kUnboundedRight;
}

void Splitter::ApplySplit() {
  // Nested moves (the scale panic of the runs below) rewrite the fields: work on copies.
  const int32_t moved = x - previousX;
  const int32_t before = previousX, top = y, bottom = y + height, barWidth = width;
  const int32_t outerLeft = scaleMinimum, outerRight = scaleMaximum;
  const std::string window = Get("Window");
  if (moved == 0) return;
  auto relay = [&](int32_t dx, int32_t left, int32_t right, int32_t offset) {
    RelayoutEngine relayout(*engine, dx, 0);
    relayout.SetTarget(window);
    relayout.SetRect(left, top, right, bottom);
    relayout.SetOffset(offset, 0);
    relayout.SetWindowTest(true);
    relayout.Run();
  };
  // Its own relayouts never collect the splitter.
  int32_t mode = scaleMode;
  scaleMode = 0;
  if (moved > 0) {
    relay(-moved, before + barWidth, outerRight, moved);
    relay(moved, outerLeft, before, 0);
  } else {
    relay(moved, outerLeft, before, 0);
    relay(-moved, before + barWidth, outerRight, moved);
  }
  scaleMode = mode;
}

}  // namespace ui
