/*
 * Links the system's windows to the controls drawn in them. Creation enters a window in the handle
 * map and gives it a surface, and Bind enters it in a second map from control to window, through
 * which the engine's calls find it. Records come in through Send, pass the window's handler table
 * and mostly end in Route, which hands them to the subscribed controls as capture, focus and
 * filter allow. Focus and cursor names are shared by all windows, while capture and TAB order
 * belong to each. Resizing changes the fields first, then the back buffer, the controls and last
 * the system window.
 */
#include "ui/native_window.h"

#include <algorithm>
#include <thread>

#include "engine/control_engine.h"
#include "engine/event_delivery.h"
#include "engine/main_screen_filter.h"
#include "ui/window.h"

namespace ui {

using engine::Control;

// Also advanced by inner windows, so the numbers in class names can have gaps.
int32_t WindowClassCounter = 0;
std::string FocusName;
std::string CursorName;
platform::WindowId VisualiserWindowHandle = 0;
platform::WindowId TextEditWindowHandle = 0;
ViewPosition VisualiserViewPosition;

namespace {

// Borrowed, not owned: the environment has to outlive its use here or be replaced by null first.
engine::MainScreenEnvironment* screenEnvironment = nullptr;
RelayoutFunction relayout;

// A static inside the function is built on first use, so a Bind during start-up cannot meet an
// unbuilt map. Bind adds entries and the window's destructor removes them.
std::map<const Control*, NativeWindow*>& WindowsByControl() {
  static std::map<const Control*, NativeWindow*> windows;
  return windows;
}

// Dereferences the current window system unchecked, so one must exist. Both creation functions
// test for it before they come here.
platform::WindowSystem& System() { return *platform::WindowSystem::Current(); }

bool Passes(Control& control, base::event& record) {
  return !screenEnvironment || engine::FilterMainScreenEvent(control, record, *screenEnvironment);
}

bool HasHandler(const Control& control, base::EventClass eventClass) {
  return control.eventHandlers.count(eventClass) != 0;
}

std::string NextClassName() { return "window " + std::to_string(WindowClassCounter++); }

// Sends a record straight to the window's dispatch handler.
struct RoutedRecord {
  static constexpr base::EventClass kClass = base::EventClass::Dispatch;
};

// Remembering the name lets Route skip a second switch when overlapping controls ask for the same
// cursor during one mouse move.
void SwitchCursor(engine::ControlEngine& engine, const std::string& cursor) {
  engine.Set("Cursor", cursor, "Set", "true");
  CursorName = cursor;
}

}  // namespace

void SetMainScreenEnvironment(engine::MainScreenEnvironment* environment) {
  screenEnvironment = environment;
}

// An empty function is allowed: OnResize then changes the window without moving its controls.
void SetRelayout(RelayoutFunction function) { relayout = std::move(function); }

// The screen environment, the relayout function and the map of bound controls are left as they
// are; bindings end with their windows.
void ResetNativeWindowState() {
  WindowClassCounter = 0;
  FocusName.clear();
  CursorName.clear();
  VisualiserWindowHandle = 0;
  TextEditWindowHandle = 0;
  VisualiserViewPosition = {};
  engine::ResetWindowProcState();
}

// Looks up with find, because operator[] would enter a null window for every control asked about.
NativeWindow* NativeWindowOf(Control& windowControl) {
  auto it = WindowsByControl().find(&windowControl);
  return it == WindowsByControl().end() ? nullptr : it->second;
}

// --- Construction ---

NativeWindow::NativeWindow() {
  handlers[base::EventClass::Update] = &NativeWindow::OnUpdate;
  handlers[base::EventClass::Dispatch] = &NativeWindow::OnDispatch;
  handlers[base::EventClass::Resize] = &NativeWindow::OnResize;
  handlers[base::EventClass::KeyDown] = &NativeWindow::OnKeyDown;
  engine::FillFocusOrder(focusOrder);
  defaultCursor = platform::CursorShape::Of(platform::CursorShape::System::Arrow);
}

// The maps hold plain pointers, so a window has to take itself out before it goes. The handle's
// entry is erased only if it still names this window, since the same id may since have been
// entered for another one.
NativeWindow::~NativeWindow() {
  if (owner_) WindowsByControl().erase(owner_);
  if (handle) {
    auto& map = engine::WindowHandleMap();
    auto it = map.find(handle);
    if (it != map.end() && it->second == this) map.erase(it);
    if (engine::RecordWindow == this) engine::RecordWindow = nullptr;
  }
}

engine::ControlEngine& NativeWindow::Engine() const {
  return owner_ && owner_->engine ? *owner_->engine : engine::TheEngine();
}

void NativeWindow::Bind(Control& owner) {
  owner_ = &owner;
  WindowsByControl()[&owner] = this;
}

namespace {

// Makes the system window with the options at the given place, enters it in the handle map and
// gives it its surface and back buffer; throws `failure` when it cannot be made.
void MakeSystemWindow(NativeWindow& window, platform::WindowOptions options, int32_t x, int32_t y,
                      int32_t width, int32_t height, const char* failure) {
  // Title and place are overwritten here, so callers fill in only the options that differ between
  // kinds of window.
  options.title = window.title;
  options.x = x;
  options.y = y;
  options.width = width;
  options.height = height;
  platform::WindowId id = System().Create(options);
  if (!id) throw std::string(failure);
  // Stored before the surface is attached, because Present, Invalidate and the other surface calls
  // do nothing while the handle is 0.
  window.handle = id;
  engine::WindowHandleMap()[id] = &window;
  window.surface.SetWindow(&window);
  // Only the lowest bit counts: a flag of 1 or 3 gives a back buffer at creation, 0 or 2 does not.
  if (window.backBufferFlag & 1) window.surface.CreateBackBuffer(width, height);
}

// A shown window inside `parent` that takes a class number of its own (visualiser, edit field).
platform::WindowId MakeInnerWindow(const std::string& title, platform::WindowId parent,
                                   int32_t x, int32_t y, int32_t width, int32_t height) {
  // The name is dropped and only the counter matters: if the outer window became "window 3", this
  // uses up 4 and the next window is "window 5".
  NextClassName();
  platform::WindowOptions options;
  options.title = title;
  options.parent = parent;
  options.timerAtCreation = false;  // no window procedure of ours handles its ticks
  options.x = x;
  options.y = y;
  options.width = width;
  options.height = height;
  platform::WindowId id = System().Create(options);
  if (!id) throw std::string("cannot register child window");
  System().Show(id, platform::ShowMode::Normal);
  return id;
}

}  // namespace

void CreateTopLevelWindow(int32_t x, int32_t y, int32_t width, int32_t height,
                          NativeWindow& window) {
  if (!platform::WindowSystem::Current()) throw std::string("cannot register window");
  window.className = NextClassName();
  platform::Area screen = System().ScreenSize();
  // A negative coordinate asks for centring, each axis on its own: on a screen 1920 wide, a window
  // of 800 gets x = 960 - 400 = 560. Only a centred value is written back to the window's field.
  if (x < 0) window.x = x = screen.width / 2 - width / 2;
  if (y < 0) window.y = y = screen.height / 2 - height / 2;
  platform::WindowOptions options;
  options.doubleClicks = true;
  MakeSystemWindow(window, options, x, y, width, height, "cannot create window");
  // The lower limit is never above the size just created: with a minimum of 600 and a width of 400
  // the limit is 400, so the system does not enlarge the window at once.
  System().SetSizeLimits(window.handle, std::min(window.minWidth, width),
                         std::min(window.minHeight, height), screen.width, screen.height);
  // The first top-level window made becomes the main one; later ones leave the handle alone.
  if (!engine::MainWindowHandle) engine::MainWindowHandle = window.handle;
  // Other programs (the worker) see the main window through its presence.
  if (window.title == engine::kMainWindowTitle)
    window.presence_ = platform::PresenceLock::TryAcquire(engine::kMainWindowTitle);
}

void CreateChildWindow(int32_t x, int32_t y, int32_t width, int32_t height, NativeWindow& window,
                       NativeWindow& parent) {
  if (!platform::WindowSystem::Current()) throw std::string("cannot register child window");
  window.className = NextClassName();
  // Without its parent's system window it would become a top-level window of its own.
  if (!parent.handle) throw std::string("cannot create child window");
  // rfind from position 0 can match only at the start, so this is a test for a prefix.
  bool visualiser = window.title.rfind("[Animation]", 0) == 0;
  bool edit = window.title.rfind("[Control]", 0) == 0;
  // Cuts the nine characters of the marker, before the title is compared below and given to both
  // system windows.
  if (edit) window.title = window.title.substr(9);
  platform::WindowOptions options;
  options.parent = parent.handle;
  options.doubleClicks = window.title == "[Record]";
  options.timerAtCreation = window.title != "QuickTip" && window.title != "PopUp";
  options.ownWindow = window.OwnWindow();
  options.menu = window.title == "PopUp";
  // Given OwnWindow's rule, this is true just for a pop-up titled "Progress", which has to stay
  // above its siblings inside the parent.
  options.topmost = window.popup && !window.OwnWindow();
  MakeSystemWindow(window, options, x, y, width, height, "cannot create child window");
  // Set only after creation succeeded, so a throw leaves the window without a parent.
  window.parent = &parent;
  if (window.title == "[Record]") engine::RecordWindow = &window;
  if (visualiser)
    VisualiserWindowHandle = MakeInnerWindow(window.title, window.handle, VisualiserViewPosition.x,
                                             VisualiserViewPosition.y, 320, 200);
  // The edit field covers its outer window entirely, from 0, 0 to the full size, and needs that
  // window's handle, so it is made last.
  if (edit) TextEditWindowHandle = MakeInnerWindow(window.title, window.handle, 0, 0, width, height);
}

// --- Event delivery ---

void NativeWindow::Send(base::event& record) {
  // The first three classes have handlers of their own. Those for resize and update do not go on
  // to Route, while the one for keys does after its focus work.
  switch (record.eventClass) {
    case base::EventClass::KeyDown:
      engine::SendEvent<base::keydownevent>(record, *this);
      break;
    case base::EventClass::Resize:
      engine::SendEvent<base::resizeevent>(record, *this);
      break;
    case base::EventClass::Update:
      engine::SendEvent<base::updateevent>(record, *this);
      break;
    default:  // every other class reaches the routing through the dispatch handler
      engine::SendEvent<RoutedRecord>(record, *this);
      break;
  }
}

bool NativeWindow::OnDispatch(NativeWindow& window, base::event& record) {
  return window.Route(record);
}

bool NativeWindow::OnUpdate(NativeWindow& window, base::event&) {
  window.surface.InvalidateAll();
  return true;
}

bool NativeWindow::Route(base::event& record) {
  // These two classes ignore capture: they go to their subscribers even while a control holds the
  // mouse.
  bool passive = record.eventClass == base::EventClass::Drop ||
                 record.eventClass == base::EventClass::Command;
  // The capturing control gets the record without hit test, filter or enabled check, so a drag
  // goes on outside its area. Without a handler for the class the record is still swallowed, and
  // no other control sees it.
  if (!passive && captureControl) {
    if (HasHandler(*captureControl, record.eventClass)) {
      captureControl->ReadGeometry();
      captureControl->HandleEvent(record);
    }
    return true;
  }
  bool move = record.eventClass == base::EventClass::MouseMove;
  // Starts each move with no cursor chosen. If no control switches one on during the round, the
  // name is still empty at the end and the window's default cursor returns.
  if (move) CursorName.clear();
  // Every subscriber hears the 40 ms tick, and few act on it: those that draw on it read their
  // place themselves, so the tick does not read every control's geometry from the database.
  bool tick = record.eventClass == base::EventClass::Command &&
              static_cast<base::commandevent&>(record).command == "timer";
  auto list = routing.find(record.eventClass);
  if (list != routing.end()) {
    // A copy: handlers may subscribe further controls while the record goes round.
    std::vector<Control*> controls = list->second;
    for (Control* control : controls) {
      if (move) {
        auto& mouse = static_cast<base::mouseevent&>(record);
        // This control is judged by a fixed band instead of its own area: in a window 800 wide, x
        // from 221 to 679 and y up to 67. CursorName is not compared, so it switches on every such
        // move.
        if (control->name == "WM_001") {
          if (mouse.x > 220 && mouse.x < width - 120 && mouse.y < 68)
            SwitchCursor(Engine(), control->Get("Cursor"));
        } else if (control->HitTest(mouse.x, mouse.y) && control->enabled) {
          // Controls are asked in subscription order and each different cursor replaces the one
          // before, so the last fitting control wins. An empty attribute keeps what is set.
          std::string cursor = control->Get("Cursor");
          if (!cursor.empty() && cursor != CursorName) SwitchCursor(Engine(), cursor);
        }
      } else if (record.eventClass == base::EventClass::MouseDown) {
        auto& mouse = static_cast<base::mouseevent&>(record);
        // Focus moves before the press is delivered, so the control's mouse handler already runs
        // with the focus. Controls without a focus handler leave it where it is.
        if (control->name != FocusName && HasHandler(*control, base::EventClass::Fokus) &&
            control->HitTest(mouse.x, mouse.y) && control->enabled)
          MoveFocus(2, control->name);
      } else if (record.eventClass == base::EventClass::KeyDown) {
        // Keys reach only the control that has the focus.
        if (!Passes(*control, record) || control->name != FocusName) continue;
      }
      // No hit test here: every subscriber with a handler that passes the filter gets mouse
      // records too, wherever the pointer is, and has to check the place itself.
      if (!HasHandler(*control, record.eventClass) || !Passes(*control, record)) continue;
      if (!tick) control->ReadGeometry();
      control->HandleEvent(record);
      // A handler that has just taken the capture ends the round, so controls after it do not
      // react to the same press. Passive records stop only when consumed.
      if ((!passive && captureControl) || record.consumed) break;
    }
  }
  if (CursorName.empty()) ResetClassCursor();
  return true;
}

// --- Focus ---

void NativeWindow::MoveFocus(int32_t origin, const std::string& newName, bool backwards) {
  engine::ControlEngine& engine = Engine();
  // The order holds names, some of which may have no control in the engine; those are passed over
  // like disabled ones.
  auto qualifies = [&](const std::string& name) {
    Control* control = engine.Find(name);
    return control && control->enabled;
  };
  // Works on a copy, so that a search without result leaves the window's TAB order untouched.
  std::vector<std::string> order = focusOrder;
  // At most one full turn, so a list without a fitting name never loops.
  auto rotate = [&](const std::function<bool(const std::string&)>& until, bool toFront) {
    if (order.size() < 2) return until(order.empty() ? std::string() : order.front());
    for (size_t turn = 0; turn < order.size(); ++turn) {
      // With A, B, C the backward step gives C, A, B and the forward step B, C, A. The starting
      // name comes up again last, so it is tried only after all others.
      if (toFront) std::rotate(order.rbegin(), order.rbegin() + 1, order.rend());
      else std::rotate(order.begin(), order.begin() + 1, order.end());
      if (until(order.front())) return true;
    }
    return false;
  };
  std::string target = newName;
  bool found;
  if (origin == 1) {
    found = rotate(qualifies, backwards);
    // Nothing to move to: the focus stays where it is.
    if (!found) return;
    target = order.front();
  } else {
    // Brings the name to the front, so the next TAB continues from there. A name not in the list
    // makes a full turn, which leaves the order as it was, and still receives the focus below.
    found = rotate([&](const std::string& name) { return name == newName; }, true);
  }
  base::fokusevent lose;
  lose.origin = origin;
  lose.gained = false;
  // A TAB takes the loser from the head of the old order, so this must be read before the new
  // order is stored.
  std::string losing = origin == 1 ? focusOrder.empty() ? std::string() : focusOrder.front()
                                   : FocusName;
  // The loser hears of it while FocusName still holds the old name; the winner is told after the
  // change. A name without a control is skipped.
  if (Control* control = engine.Find(losing)) control->HandleEvent(lose);
  focusOrder = order;
  FocusName = target;
  base::fokusevent gain;
  gain.origin = origin;
  gain.gained = true;
  if (Control* control = engine.Find(FocusName)) control->HandleEvent(gain);
}

bool NativeWindow::OnKeyDown(NativeWindow& window, base::event& record) {
  auto& key = static_cast<base::keydownevent&>(record);
  // The focus moves first and Route compares with the new FocusName, so without capture this key
  // record goes to the control that just gained the focus.
  if (key.keyCode == 16) window.MoveFocus(1, "", key.modifier == 5);
  return window.Route(record);
}

// --- Capture ---

bool NativeWindow::SetCapture(Control& control) {
  // Refused while any control holds the capture, even the same one, so captures do not nest.
  if (captureControl) return false;
  captureControl = &control;
  return true;
}

bool NativeWindow::ReleaseCapture(Control& control) {
  // Only the holder can release, so a control that was refused the capture cannot end another's
  // drag.
  if (captureControl != &control) return false;
  captureControl = nullptr;
  return true;
}

// --- Resizing ---

bool NativeWindow::OnResize(NativeWindow& window, base::event& record) {
  auto& resize = static_cast<base::resizeevent&>(record);
  if (resize.kind == 3 || resize.kind == 4 || !window.created) return false;
  int32_t dx = resize.width, dy = resize.height;
  // From here on only differences count: an absolute width of 900 for a window of 800 becomes dx =
  // 100.
  if (!resize.relative) {
    dx -= window.width;
    dy -= window.height;
  }
  if (dx == 0 && dy == 0) return false;
  // Shrinking stops at the minimum: width 500, minimum 400 and dx = -200 would give 300, so dx
  // becomes -100.
  if (window.width + dx < window.minWidth) dx = window.minWidth - window.width;
  if (window.height + dy < window.minHeight) dy = window.minHeight - window.height;
  platform::Area screen = System().ScreenSize();
  // Too large a size is refused whole, before any field has changed. A maximised window is cut to
  // fit instead: width 1900 and dx = 50 on a screen of 1920 gives dx = 20.
  if (window.width + dx > screen.width) {
    if (!window.maximised) return false;
    dx = screen.width - window.width;
  }
  if (window.height + dy > screen.height) {
    if (!window.maximised) return false;
    dy = screen.height - window.height;
  }
  window.width += dx;
  window.height += dy;
  // Kept to be put back at the end; there is no return in between that would leave the waiting
  // cursor on.
  auto previous = System().OverrideCursor();
  System().SetOverrideCursor(platform::CursorShape::Of(platform::CursorShape::System::Wait));
  // Comes after the fields and before the relayout, so that the relayout function meets a window
  // and a buffer of the new size.
  window.surface.CreateBackBuffer(window.width, window.height);
  if (relayout) relayout(window, dx, dy);
  // The place comes from the system, not from x and y, so the move changes only the size.
  platform::Area area = System().Geometry(window.handle);
  // The window manager keeps the window between its minimum and the screen, as this does.
  if (!window.parent)
    System().SetSizeLimits(window.handle, window.minWidth, window.minHeight, screen.width,
                           screen.height);
  System().Move(window.handle, area.x, area.y, window.width, window.height);
  // The drag and drop spans the main window: a scene's child window laid out to a new size must
  // not shrink it to the scene.
  if (!window.parent) {
    // The shape has to grow by the same amounts as the window, or the old outline would cut off
    // the added part.
    window.surface.StretchRegion(dx, dy);
    window.surface.ApplyRegion();
    window.Engine().Set("DragDrop", "DND_Wavorette", "Width", std::to_string(window.width));
    window.Engine().Set("DragDrop", "DND_Wavorette", "Height", std::to_string(window.height));
  }
  System().SetOverrideCursor(previous);
  return true;
}

// --- Show, hide, minimise, quit ---

void NativeWindow::Show() {
  System().StartTimer(handle);
  System().Show(handle, platform::ShowMode::Normal);
  PaintFromBackBuffer({0, 0, width, height});
  // The whole area has just been painted, so a repaint still pending for it would be wasted.
  System().Validate(handle, {0, 0, width, height});
}

void NativeWindow::Hide() { System().Show(handle, platform::ShowMode::Hide); }

void NativeWindow::Minimize() {
  // OnRestored switches the visualiser on again.
  if (engine::Shell().visualiserRunning()) engine::SwitchVisualiser("off");
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  System().Show(handle, platform::ShowMode::Minimized);
}

void NativeWindow::OnRestored() {
  engine::SwitchVisualiser("on");
  if (auto* window = dynamic_cast<Window*>(owner_); window && parentName.empty())
    window->FollowManager();
}

void NativeWindow::OnMoved(int nx, int ny) {
  if (!parentName.empty()) return;  // pop-ups are placed from their parent, not the reverse
  if (auto* window = dynamic_cast<Window*>(owner_)) window->NoteOutsideChange();
  x = nx;
  y = ny;
  // Without a bound control only the window's own fields take the new place.
  if (owner_) {
    owner_->SetInt("X", x);
    owner_->SetInt("Y", y);
  }
}

bool NativeWindow::TakeUserSize(int32_t newWidth, int32_t newHeight) {
  base::resizeevent resize;
  resize.width = newWidth;
  resize.height = newHeight;
  resize.relative = false;
  resize.kind = 1;
  resize.window = owner_ ? owner_->name : title;
  // Asked before the resize, so that only a visualiser that was running is started again
  // afterwards.
  const bool visualiser = engine::Shell().visualiserRunning();
  if (visualiser) Engine().Set("Animation", "A_WaveVisual", "Visible", "pause");
  const bool changed = OnResize(*this, resize);
  // Done even when the resize was refused: the fields then still hold the old size, and the
  // control is set back to it.
  if (owner_) {
    owner_->width = width;
    owner_->height = height;
    owner_->SetInt("Width", width);
    owner_->SetInt("Height", height);
  }
  if (visualiser) Engine().Set("Animation", "A_WaveVisual", "Visible", "start");
  return changed;
}

void NativeWindow::OnSized(int newWidth, int newHeight) {
  if (!parentName.empty()) return;
  // The window has that size already: asking for it again could undo a later one.
  auto* window = dynamic_cast<Window*>(owner_);
  if (window) window->NoteOutsideChange();
  const platform::Area area = System().Geometry(handle);
  System().Adopt(handle, {area.x, area.y, newWidth, newHeight});
  TakeUserSize(newWidth, newHeight);
  // Corrects the system window when the limits changed the size: asked for 300 with a minimum of
  // 400, the fields end at 400 and the window is moved back to that.
  if (width != newWidth || height != newHeight) System().Move(handle, area.x, area.y, width, height);
  if (window) window->PlaceOpenScenes();
}

void NativeWindow::Quit() {
  System().StopTimer(handle);
  System().PostQuit(0);
}

void NativeWindow::ResetClassCursor() { System().SetClassCursor(handle, defaultCursor); }

// --- Pixels ---

// Only the area asked for: the screen outside it already shows the back buffer, and every pixel
// more is converted and sent to the X server for nothing.
void NativeWindow::PaintFromBackBuffer(const platform::Area& area) {
  // Buffer and window share one coordinate system, so the source and target corners are the same.
  Present(surface.BackBuffer(), area.x, area.y, area.width, area.height, area.x, area.y);
}

void NativeWindow::Present(const BitmapImage& image, int sx, int sy, int w, int h, int px,
                           int py) {
  if (!handle || image.Empty()) return;
  // Clipped to the image: the window system clips to the window.
  if (sx < 0) { w += sx; px -= sx; sx = 0; }
  // A negative source start drops the missing rows and moves the target by as many: sy = -5, h =
  // 20, py = 10 become 0, 15 and 15.
  if (sy < 0) { h += sy; py -= sy; sy = 0; }
  // Needs the corrected start: an image 100 wide read from sx = 80 has 20 columns left, so w = 40
  // becomes 20. A start beyond the image gives a negative width and ends below.
  w = std::min(w, image.Width() - sx);
  h = std::min(h, image.Height() - sy);
  if (w <= 0 || h <= 0) return;
  // Pixels take three bytes, so sx = 10 begins 30 bytes into the row. The stride leads from one
  // row to the next.
  System().Present(handle, image.Row(sy) + 3 * sx, image.Stride(), w, h, px, py);
}

void NativeWindow::Invalidate(const Rect& area) {
  if (handle) System().Invalidate(handle, {area.x, area.y, area.width, area.height});
}

void NativeWindow::InvalidateAll() {
  if (handle) System().InvalidateAll(handle);
}

void NativeWindow::Validate(const Rect& area) {
  if (handle) System().Validate(handle, {area.x, area.y, area.width, area.height});
}

void NativeWindow::SetShape(const RegionMask& shape) {
  if (handle) System().SetShape(handle, shape.width, shape.height, shape.inside);
}

// --- The engine's view of the window layer ---

void NativeWindowRouting::Subscribe(Control& window, base::EventClass eventClass,
                                    Control& control) {
  // Subscription order is delivery order, and a control entered twice for a class gets each record
  // twice. Without a native window the call does nothing.
  if (NativeWindow* native = NativeWindowOf(window)) native->routing[eventClass].push_back(&control);
}

WindowSurface* NativeWindowRouting::Surface(Control& window) {
  NativeWindow* native = NativeWindowOf(window);
  return native ? &native->surface : nullptr;
}

void NativeWindowRouting::InvalidateArea(Control& window, int x, int y, int width, int height) {
  if (NativeWindow* native = NativeWindowOf(window)) native->surface.InvalidateArea(x, y, width, height);
}

// False means either that the window has no native window or that the capture is already held.
bool NativeWindowRouting::SetCapture(Control& window, Control& control) {
  NativeWindow* native = NativeWindowOf(window);
  return native && native->SetCapture(control);
}

bool NativeWindowRouting::ReleaseCapture(Control& window, Control& control) {
  NativeWindow* native = NativeWindowOf(window);
  return native && native->ReleaseCapture(control);
}

}  // namespace ui
