/*
 * Runs one drag at a time, with dragging as the switch that the mouse handlers test. A press
 * routes a dragevent through the window; if an icon comes back and the mouse can be captured,
 * StartDrag copies what the drag needs. An accepted move routes the shared dropRecord and then
 * moves the overlay. A release ends the drag first, then routes a fresh drop record and calls the
 * command that comes back. Targets may call the icon handlers during routing; those that touch the
 * overlay go through IconSurface, which is null outside a drag.
 */
#include "ui/drag_drop.h"

#include <array>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "platform/windows/window_system.h"
#include "ui/native_window.h"
#include "ui/window_surface.h"

namespace ui {

namespace {

const std::pair<const char*, engine::AttributeHandler> kAttributeHandlers[] = {
    {"Visible", &engine::IgnoreAttribute},
    {"Engine", &DragDrop::OnEngine},
    {"ShowIcon", &DragDrop::OnShowIcon},
    {"HideIcon", &DragDrop::OnHideIcon},
    {"RefreshIcon", &DragDrop::OnRefreshIcon},
    {"UpdateIcon", &DragDrop::OnUpdateIcon},
    {"ScreenUpdateIcon", &DragDrop::OnScreenUpdateIcon},
};

const std::pair<base::EventClass, engine::EventHandler> kEventHandlers[] = {
    {base::EventClass::MouseDown, &DragDrop::OnMouseDown},
    {base::EventClass::MouseMove, &DragDrop::OnMouseMove},
    {base::EventClass::MouseUp, &DragDrop::OnMouseUp},
};

// The drag icon is drawn with this constant alpha when it has no mask.
constexpr int kIconAlpha = 50;

DragDrop& Self(engine::Control& control) { return static_cast<DragDrop&>(control); }

// The seven flags of a drop record, in order.
void SetFlags(base::dropevent& record, const std::array<uint8_t, 7>& flags) {
  record.flag1 = flags[0];
  record.moving = flags[1];
  record.moved = flags[2];
  record.firstMove = flags[3];
  record.flag5 = flags[4];
  record.dropped = flags[5];
  record.iconShown = flags[6];
}

// A copy of the picture at its own size; empty for none.
void CopyPicture(BitmapImage& target, const BitmapImage* source) {
  // No source gives 0 x 0, so a picture kept from an earlier drag does not show up again.
  target.Allocate(source ? source->Width() : 0, source ? source->Height() : 0);
  if (source) target.CopyOverlap(*source);
}

// A copy of a BMP file read through the bitmap cache; empty when it cannot be read.
void CopyFile(BitmapImage& target, const std::string& fileName) {
  BitmapImage file;
  if (!fileName.empty()) file.Load(fileName);
  // Copied before Free, since target has to hold the pixels after the cached file is given back.
  // Free is called only where Load was.
  CopyPicture(target, &file);
  if (!fileName.empty()) file.Free();
}

}  // namespace

DragDrop::DragDrop() {
  for (const auto& [attribute, handler] : kAttributeHandlers) attributeHandlers[attribute] = handler;
  for (const auto& [eventClass, handler] : kEventHandlers) eventHandlers[eventClass] = handler;
}

std::unique_ptr<engine::Control> DragDrop::Create() { return std::make_unique<DragDrop>(); }

void DragDrop::Register(engine::ClassRegistry& registry) { registry.Register("DragDrop", &Create); }

bool DragDrop::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  DragDrop& self = Self(control);
  if (value != "new") return true;
  self.dropRecord = base::dropevent();
  self.SetInt("X", 0);
  self.SetInt("Y", 0);
  std::string window = self.Get("Window");
  self.width = engine::ParseLeadingInt(self.engine->Get("Window", window, "Width"));
  self.height = engine::ParseLeadingInt(self.engine->Get("Window", window, "Height"));
  self.x = self.y = 0;
  self.SetInt("Width", self.width);
  self.SetInt("Height", self.height);
  return true;
}

// --- Icon commands of the targets ---

bool DragDrop::OnShowIcon(engine::Control& control, const std::string&, const std::string&) {
  // Only the flag changes; nothing is drawn until a later move or redraw.
  Self(control).iconShown = true;
  return true;
}

bool DragDrop::OnHideIcon(engine::Control& control, const std::string&, const std::string&) {
  DragDrop& self = Self(control);
  self.iconShown = false;
  // The overlay stays attached, so ShowIcon can bring the icon back within the same drag. Until
  // then OnMouseMove skips MoveTo. The answer is "not handled" even after hiding.
  if (self.IconSurface()) self.iconOverlay.RestoreBackground();
  return false;
}

bool DragDrop::OnRefreshIcon(engine::Control& control, const std::string&, const std::string&) {
  DragDrop& self = Self(control);
  if (self.IconSurface()) self.iconOverlay.SaveBackground();
  return true;
}

bool DragDrop::OnUpdateIcon(engine::Control& control, const std::string&, const std::string&) {
  Self(control).RedrawIcon(false);
  return true;
}

bool DragDrop::OnScreenUpdateIcon(engine::Control& control, const std::string&,
                                  const std::string&) {
  Self(control).RedrawIcon(true);
  return true;
}

void DragDrop::RedrawIcon(bool flush) {
  WindowSurface* surface = IconSurface();
  if (!surface) return;
  // Asks the overlay for its place instead of using iconX and iconY: during a move PlaceIcon has
  // already advanced those when targets are routed, while the overlay still stands at the old
  // spot.
  Rect area = iconOverlay.GetRect();
  iconOverlay.MoveTo(area.x, area.y, kIconAlpha);
  if (flush)
    surface->Flush(area.x, area.y, area.width, area.height);
  else
    surface->InvalidateArea(area.x, area.y, area.width, area.height);
}

// Set by StartDrag and cleared by EndDrag; it is also null during a drag whose window has no
// surface, and the drag then runs without an icon.
WindowSurface* DragDrop::IconSurface() { return overlaySurface_; }

// --- The drag ---

bool DragDrop::Route(base::event& record) {
  if (Get("Window").empty()) return false;
  NativeWindow* window = NativeWindowOf(*GetWindow());
  if (!window) return false;
  window->Route(record);
  // True says only that the window got the record, not that a control answered; callers look at
  // the fields that came back.
  return true;
}

bool DragDrop::OnMouseDown(engine::Control& control, base::event& record) {
  DragDrop& self = Self(control);
  auto& press = static_cast<base::mousedownevent&>(record);
  if (!self.enabled || self.dragging) return false;
  // Cleared before routing, so a "true" left by the previous drop is gone even when this press
  // starts no drag.
  self.Set("Session", "false");
  base::dragevent drag;
  drag.sender = self.name;
  drag.x = press.x;
  drag.y = press.y;
  if (press.doubleClick == 1) return false;
  self.Route(drag);
  if (drag.icon.empty()) return false;  // no source under the point
  // Captured before any drag state is set: if it fails, dragging is still false and there is
  // nothing to undo.
  if (!self.CaptureMouse()) return false;
  self.StartDrag(drag, press.x, press.y);
  return true;
}

void DragDrop::StartDrag(const base::dragevent& drag, int32_t px, int32_t py) {
  dragging = true;
  dropRecord.sender = name;
  // The target fields start out as the source. The record is reused for every move, so whatever
  // routing leaves in them carries over to the next move and to the drop.
  dropRecord.targetType = drag.sourceType;
  dropRecord.targetName = drag.sourceName;
  dropRecord.item = drag.item;
  Set("Source", drag.sourceType + "." + drag.sourceName);
  SetPath("Source.Typ", drag.sourceType);
  SetPath("Source.Name", drag.sourceName);
  SetPath("Source.What", drag.item);
  std::string hotX = engine->Get(drag.sourceType, drag.sourceName, "DragDrop.HotspotX");
  std::string hotY = engine->Get(drag.sourceType, drag.sourceName, "DragDrop.HotspotY");
  // A missing hotspot becomes -1, and PlaceIcon takes any negative value as "centre the icon".
  hotspotX = hotX.empty() ? -1 : engine::ParseLeadingInt(hotX);
  hotspotY = hotY.empty() ? -1 : engine::ParseLeadingInt(hotY);
  // The order matters: PlaceIcon centres with the size TakeIcon sets, and the overlay needs both
  // the picture and the place.
  TakeIcon(drag);
  PlaceIcon(px, py);
  // Sets moving, firstMove and iconShown. The flag moved stays 0 until OnMouseMove sets it, and
  // the drop copies it, so a release without an accepted move arrives with moved at 0.
  SetFlags(dropRecord, {0, 1, 0, 1, 0, 0, 1});
  iconShown = true;
  firstMovePending = true;
  overlaySurface_ = GetSurface();
  if (overlaySurface_) {
    iconOverlay.Attach(overlaySurface_->BackBuffer(), iconPicture);
    iconOverlay.Show(iconX, iconY);
    // Without a mask the icon is drawn with the constant alpha.
    bool masked = drag.icon == "bitmap" ? drag.mask != nullptr
                                        : !engine->Get("Bitmap", drag.icon, "Alpha").empty();
    iconOverlay.SetMask(masked ? &iconMask : nullptr);
  }
  previousX = iconX;
  previousY = iconY;
}

// The icon picture and mask: copies of a Bitmap's files named by the source, or of the
// pictures it handed over ("bitmap"), which the drag must not rely on after the press.
void DragDrop::TakeIcon(const base::dragevent& drag) {
  if (drag.icon == "bitmap") {
    CopyPicture(iconPicture, drag.picture);
    CopyPicture(iconMask, drag.mask);
  } else {
    CopyFile(iconPicture, engine->Get("Bitmap", drag.icon, "File"));
    std::string alpha = engine->Get("Bitmap", drag.icon, "Alpha");
    // Alpha names another Bitmap whose File holds the mask, hence the two lookups.
    CopyFile(iconMask, alpha.empty() ? std::string() : engine->Get("Bitmap", alpha, "File"));
  }
  iconWidth = iconPicture.Width();
  iconHeight = iconPicture.Height();
}

// The icon's top-left corner for a pointer at (px, py).
void DragDrop::PlaceIcon(int32_t px, int32_t py) {
  // A 32 pixel wide icon without a hotspot and a pointer at 100 starts at 100 - 16 = 84; with
  // hotspotX 5 it starts at 95.
  iconX = hotspotX < 0 ? px - iconWidth / 2 : px - hotspotX;
  iconY = hotspotY < 0 ? py - iconHeight / 2 : py - hotspotY;
}

// The icon leaves the back buffer and the screen.
void DragDrop::EndDrag() {
  // Cleared before the mouse is released, so a handler entered from there would find no drag to
  // end a second time.
  dragging = false;
  ReleaseMouse();
  if (WindowSurface* surface = IconSurface()) {
    // Where the icon stands: a last move too near the edges moved nothing.
    Rect shown = iconOverlay.GetRect();
    iconOverlay.Hide();
    surface->Flush(shown.x, shown.y, shown.width, shown.height);
  }
  // From here on the icon commands find no surface and leave the overlay alone.
  overlaySurface_ = nullptr;
}

bool DragDrop::OnMouseMove(engine::Control& control, base::event& record) {
  DragDrop& self = Self(control);
  auto& move = static_cast<base::mousemoveevent&>(record);
  if (!self.dragging) return true;
  if (move.button == 0) {  // the button came up where we did not see it: no drop
    self.EndDrag();
    return true;
  }
  // A failed hit test leaves dropRecord and the icon as the last accepted move left them.
  if (!self.HitTest(move.x, move.y)) return false;
  self.dropRecord.x = move.x;
  self.dropRecord.y = move.y;
  self.PlaceIcon(move.x, move.y);
  // An icon that would stick out at the left or top is neither routed nor drawn: centred and 32
  // wide, it stops here for x below 16. The record has the new pointer position by then, and the
  // first-move flag stays pending.
  if (self.iconX < 0 || self.iconY < 0) return true;
  SetFlags(self.dropRecord, {0, 1, 1, static_cast<uint8_t>(self.firstMovePending ? 1 : 0), 1, 0,
                             static_cast<uint8_t>(self.iconShown ? 1 : 0)});
  self.firstMovePending = false;
  // Routed before the overlay moves, so a HideIcon or ShowIcon from a target already counts in the
  // iconShown test below.
  self.Route(self.dropRecord);
  if (WindowSurface* surface = self.IconSurface()) {
    if (self.iconShown) self.iconOverlay.MoveTo(self.iconX, self.iconY, kIconAlpha);
    // Done with a hidden icon as well, because OnHideIcon queues no repaint itself.
    surface->InvalidateArea(self.previousX, self.previousY, self.iconWidth, self.iconHeight);
    surface->InvalidateArea(self.iconX, self.iconY, self.iconWidth, self.iconHeight);
    surface->Flush(self.iconX, self.iconY, self.iconWidth, self.iconHeight);
  }
  self.previousX = self.iconX;
  self.previousY = self.iconY;
  return true;
}

bool DragDrop::OnMouseUp(engine::Control& control, base::event& record) {
  DragDrop& self = Self(control);
  auto& release = static_cast<base::mouseupevent&>(record);
  if (!self.dragging) return true;
  // Ended before routing, so the icon is gone when targets and the command draw. The target fields
  // and flags in dropRecord outlive EndDrag and are copied below.
  self.EndDrag();
  // A fresh record: a dropCommand that a move left in dropRecord is not taken along.
  base::dropevent drop;
  drop.sender = self.name;
  drop.x = release.x;
  drop.y = release.y;
  drop.targetType = self.dropRecord.targetType;
  drop.targetName = self.dropRecord.targetName;
  drop.item = self.dropRecord.item;
  SetFlags(drop, {0, 0, self.dropRecord.moved, 0, 0, 1,
                  static_cast<uint8_t>(self.iconShown ? 1 : 0)});
  self.Route(drop);
  // If either part is empty, Target keeps the value of an earlier drop, and Session, reset by the
  // press, tells the two cases apart.
  if (!drop.targetType.empty() && !drop.targetName.empty()) {
    self.Set("Session", "true");
    self.Set("Target", drop.targetType + "." + drop.targetName);
    self.SetPath("Target.Typ", drop.targetType);
    self.SetPath("Target.Name", drop.targetName);
    self.SetPath("Target.What", drop.item);
  }
  // Called once Session and Target are written, because the command is handed only this control's
  // name and has to read the rest from its section.
  if (!drop.dropCommand.empty()) self.CallReference(drop.dropCommand, self.name);
  // Runs whether or not a target took the drop; the source learns through DragDropNoTarget that
  // the release was not over this window.
  if (self.ReleasedOutsideOwnWindow()) {
    std::string sourceType = self.GetPath("Source.Typ");
    std::string sourceName = self.GetPath("Source.Name");
    if (!sourceType.empty() && !sourceName.empty())
      self.engine->Set(sourceType, sourceName, "DragDropNoTarget", "true");
  }
  return true;
}

bool DragDrop::ReleasedOutsideOwnWindow() {
  engine::Control* window = Get("Window").empty() ? nullptr : engine->Find(Get("Window"));
  NativeWindow* native = window ? NativeWindowOf(*window) : nullptr;
  platform::WindowSystem* system = platform::WindowSystem::Current();
  // Without a system window to compare with, the release counts as outside.
  if (!native || !system) return true;
  return system->WindowAtCursor() != native->handle;
}

}  // namespace ui
