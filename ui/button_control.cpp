/*
 * Turns mouse records and timer ticks into named states and shows the picture that belongs to
 * each. A change goes through SetOwn to the engine and comes back to OnState, which keeps the
 * field and the stored State alike and places and shows the Bitmap. The fade is the exception:
 * FadeStep blends two pictures directly onto the window and returns to the normal path only for
 * its final "Passiv".
 */
#include "ui/button_control.h"

#include <chrono>
#include <thread>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "engine/window_proc.h"
#include "ui/bitmap_control.h"
#include "ui/window_surface.h"

namespace ui {

namespace {

Button& Self(engine::Control& control) { return static_cast<Button&>(control); }

// A text that holds a number ("12", "-3"); Width of a missing picture is no number.
bool IsNumber(const std::string& text) {
  // Only a sign and the first digit are checked: "12px" passes, while "-" and an empty text do
  // not.
  size_t digit = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  return digit < text.size() && text[digit] >= '0' && text[digit] <= '9';
}

// Blocks the calling thread, so no other record is handled during the hold.
void HoldPressedPicture() {
  std::this_thread::sleep_for(std::chrono::milliseconds(ButtonPressHoldMs));
}

}  // namespace

Button::Button() {
  attributeHandlers["Visible"] = &Button::OnVisible;
  attributeHandlers["State"] = &Button::OnState;
  attributeHandlers["Engine"] = &Button::OnEngine;
  eventHandlers[base::EventClass::MouseDown] = &Button::OnMouseDown;
  eventHandlers[base::EventClass::MouseUp] = &Button::OnMouseUp;
  eventHandlers[base::EventClass::MouseMove] = &Button::OnMouseMove;
  eventHandlers[base::EventClass::Command] = &Button::OnCommand;
  eventHandlers[base::EventClass::Resize] = &Button::OnResize;
  eventHandlers[base::EventClass::KeyUp] = &engine::IgnoreEvent;
  eventHandlers[base::EventClass::Drop] = &Button::OnDrop;
}

std::unique_ptr<engine::Control> Button::Create() { return std::make_unique<Button>(); }

void Button::Register(engine::ClassRegistry& registry) { registry.Register("Button", &Create); }

// With the prefix "State.Down", "Passiv" is looked up as State.Down.Passiv. An empty result means
// the state has no picture, which OnMouseMove relies on.
std::string Button::StatePicture(const std::string& stateName) const {
  std::string prefix = Get("Prefix");
  return GetPath(prefix.empty() ? stateName : prefix + "." + stateName);
}

void Button::SetOwn(const std::string& attribute, const std::string& value) {
  engine->Set(type, name, attribute, value);
}

// "true" sets the current state again, which draws the button; "screenupdate" only brings its
// rectangle to the screen. Other values have no effect.
bool Button::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  Button& self = Self(control);
  if (value == "true") {
    self.SetOwn("State", self.state);
  } else if (value == "screenupdate") {
    if (WindowSurface* surface = self.GetSurface())
      surface->Flush(self.x, self.y, self.width, self.height);
  }
  return true;
}

bool Button::OnState(engine::Control& control, const std::string&, const std::string& value) {
  Button& self = Self(control);
  self.state = value;
  // Set stores without running a handler; SetOwn here would enter OnState again without end.
  self.Set("State", value);
  std::string picture = self.StatePicture(value);
  // The picture stands at the button's place in its window; an empty name sets nothing.
  self.engine->Set("Bitmap", picture, "X", std::to_string(self.x));
  self.engine->Set("Bitmap", picture, "Y", std::to_string(self.y));
  self.engine->Set("Bitmap", picture, "Window", self.Get("Window"));
  // Comes last, so that the picture is shown only once its place and window are set.
  self.engine->Set("Bitmap", picture, "Visible", "true");
  self.Invalidate();
  return true;
}

bool Button::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  Button& self = Self(control);
  if (value != "new") return true;
  std::string picture = self.StatePicture(self.state);
  self.engine->Set("Bitmap", picture, "Visible", "false");
  std::string width = self.engine->Get("Bitmap", picture, "Width");
  std::string height = self.engine->Get("Bitmap", picture, "Height");
  // The button takes the size of its first state's picture; where that gives no number, its own
  // size stays.
  if (IsNumber(width)) self.width = ::engine::ParseLeadingInt(width);
  if (IsNumber(height)) self.height = ::engine::ParseLeadingInt(height);
  self.SetInt("Width", self.width);
  self.SetInt("Height", self.height);
  // "on" is the default and lets OnMouseUp release the button. Any other value given in the data
  // keeps it pressed.
  if (self.Get("Reset").empty()) self.Set("Reset", "on");
  return true;
}

bool Button::OnMouseDown(engine::Control& control, base::event& record) {
  Button& self = Self(control);
  auto& press = static_cast<base::mousedownevent&>(record);
  if (!self.HitTest(press.x, press.y)) return true;  // left for other controls
  std::string calling = self.Get("Calling");
  if (calling == "switch") {
    // The list is chosen by the state at the moment of the press, such as Functions.Passiv. This
    // branch sets no state itself; the update after it shows what the list changed.
    self.ExecuteList("Functions." + self.state);
    self.SetOwn("Visible", "screenupdate");
  } else {
    // The pressed picture is on the screen before the call runs.
    self.SetOwn("State", "Aktiv");
    self.SetOwn("Visible", "screenupdate");
    if (calling == "list")
      self.ExecuteList("Functions");
    else
      self.CallFunction();
    // The hold is added after the call, so even a call that returns at once leaves the pressed
    // picture visible for the full time.
    HoldPressedPicture();
  }
  record.consumed = true;
  return true;
}

// The position is not checked, so letting go outside the button releases it too.
bool Button::OnMouseUp(engine::Control& control, base::event&) {
  Button& self = Self(control);
  if (self.Get("Reset") == "on" && self.state == "Aktiv") {
    self.state = "Passiv";
    self.SetOwn("State", "Passiv");
  }
  return true;
}

bool Button::OnMouseMove(engine::Control& control, base::event& record) {
  Button& self = Self(control);
  auto& move = static_cast<base::mousemoveevent&>(record);
  self.TrackHover(move.x, move.y);
  // Needs a fresh entry, so moves within the button do not start the roll-over again. A pressed
  // button keeps its picture, and one without a RollOver picture stays as it is.
  if (self.HitTest(move.x, move.y) && self.state != "Aktiv" &&
      !self.StatePicture("RollOver").empty() && self.enteredEdge && ::engine::Shell().animationOn())
    self.SetOwn("State", "RollOver");
  return true;
}

bool Button::OnCommand(engine::Control& control, base::event&) {
  Button& self = Self(control);
  // When animation is switched off during a roll-over, the button goes to rest at once instead of
  // fading.
  if (!::engine::Shell().animationOn() && self.state == "RollOver") {
    self.fadeLevel = 0;
    self.SetOwn("State", "Passiv");
  } else if (self.state == "RollOver" && !self.mouseInside) {
    self.FadeStep();
  }
  return true;
}

// One step of the fade from the roll-over picture back to rest, drawn straight onto the window.
void Button::FadeStep() {
  // The levels drawn run from 20 to 240 in twelve steps; the thirteenth reaches 260 and ends the
  // fade, about 520 ms after it began with ticks of 40 ms.
  fadeLevel += 20;
  if (fadeLevel >= 255) {
    fadeLevel = 0;
    SetOwn("State", "Passiv");
    return;
  }
  restPicture = BitmapPictureOf(*engine, StatePicture("Passiv"));
  rollOverPicture = BitmapPictureOf(*engine, StatePicture("RollOver"));
  WindowSurface* surface = GetSurface();
  // The level has already risen, so the fade still ends in "Passiv" when nothing can be drawn.
  if (!surface || !restPicture || !rollOverPicture) return;
  ReadGeometry();  // the tick that drives the fade does not read it
  DrawingContext context = surface->WindowContext();
  // Each step blends the two original pictures, so rounding does not add up. At level 100 the rest
  // picture counts 100/256 and the roll-over picture 156/256.
  DrawBitmapBlended(context, *rollOverPicture, *restPicture, x, y, fadeLevel);
}

bool Button::OnResize(engine::Control& control, base::event& record) {
  Button& self = Self(control);
  auto& resize = static_cast<base::resizeevent&>(record);
  if (resize.kind == 3 || resize.kind == 4) return true;
  for (const std::string& pictureName : self.GetList("ScaleBitmap")) {
    if (pictureName.empty()) continue;
    engine::Control* picture = self.engine->Find(pictureName);
    // A picture not known yet is loaded by name and looked up again; if it is still missing, it is
    // passed over.
    if (!picture) {
      self.engine->Set("Bitmap", pictureName, "Load", "true");
      picture = self.engine->Find(pictureName);
    }
    if (!picture) continue;
    picture->SetInt("X", self.x);
    picture->SetInt("Y", self.y);
    picture->SetInt("Width", self.width);
    picture->SetInt("Height", self.height);
    picture->ReadGeometry();
    // A record that asks for no drawing passes that on: the button's geometry may be only
    // half made (one pass of two), and a picture drawn now would stay behind.
    base::resizeevent follow;
    follow.kind = resize.kind == 0 ? 0 : 1;
    follow.relative = true;
    follow.window = self.Get("Window");
    picture->HandleEvent(follow);
  }
  // Runs after the loop, so the state is drawn with pictures already at their new size.
  if (self.enabled && resize.kind != 0) self.SetOwn("State", self.state);
  return true;
}

// The answer travels back in the record, which is not marked consumed; without a hit its fields
// stay untouched.
bool Button::OnDrop(engine::Control& control, base::event& record) {
  Button& self = Self(control);
  auto& drop = static_cast<base::dropevent&>(record);
  if (self.HitTest(drop.x, drop.y)) {
    drop.targetType = self.type;
    drop.targetName = self.name;
    drop.dropCommand = self.Get("DropCommand");
  }
  return true;
}

}  // namespace ui
