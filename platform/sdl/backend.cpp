#include "platform/files/unique_fd.h"
#include "platform/sdl/backend.h"

#include "platform/windows/async_keys.h"
#include "platform/x11/display.h"
#include "platform/x11/frame.h"
#include "platform/x11/manager_state.h"
#include "platform/x11/screen_outline.h"
#include "platform/x11/shape.h"
#include "platform/x11/size_hints.h"

#include <SDL.h>
#include <SDL_shape.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace platform {
namespace {

Key KeyOf(SDL_Keycode code) {
  static const std::map<SDL_Keycode, Key> table = {
      {SDLK_LEFT, Key::Left},       {SDLK_RIGHT, Key::Right},       {SDLK_UP, Key::Up},
      {SDLK_DOWN, Key::Down},       {SDLK_HOME, Key::Home},         {SDLK_END, Key::End},
      {SDLK_INSERT, Key::Insert},   {SDLK_PAGEUP, Key::PageUp},     {SDLK_PAGEDOWN, Key::PageDown},
      {SDLK_DELETE, Key::Delete},   {SDLK_BACKSPACE, Key::Backspace}, {SDLK_SPACE, Key::Space},
      {SDLK_ESCAPE, Key::Escape},   {SDLK_TAB, Key::Tab},           {SDLK_RETURN, Key::Return},
      {SDLK_KP_ENTER, Key::Return}, {SDLK_APPLICATION, Key::Apps},  {SDLK_MENU, Key::Apps},
      {SDLK_LGUI, Key::LeftWin},    {SDLK_RGUI, Key::RightWin},     {SDLK_HELP, Key::Help},
      {SDLK_m, Key::M},             {SDLK_F1, Key::F1},             {SDLK_F2, Key::F2},
      {SDLK_F3, Key::F3},           {SDLK_F4, Key::F4},             {SDLK_F5, Key::F5},
      {SDLK_F6, Key::F6},           {SDLK_F7, Key::F7},             {SDLK_F8, Key::F8},
      {SDLK_F9, Key::F9},           {SDLK_F10, Key::F10},           {SDLK_F11, Key::F11},
      {SDLK_F12, Key::F12},
  };
  auto it = table.find(code);
  return it == table.end() ? Key::Other : it->second;
}

// The digit of a main-row or keypad digit key, else 0.
char DigitOf(SDL_Keycode code) {
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<char>('0' + (code - SDLK_0));
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return static_cast<char>('1' + (code - SDLK_KP_1));
  if (code == SDLK_KP_0) return '0';
  return 0;
}

// Every key, button and pointer move reaches the polled state, whichever window it went to.
void NoteAsyncInput(const SDL_Event& event, WindowId window) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keycode code = event.key.keysym.sym;
      char character = DigitOf(code);
      if (code >= 'a' && code <= 'z') character = static_cast<char>(code);
      NoteKeyDown(KeyOf(code), character, event.type == SDL_KEYDOWN);
      NoteControlHeld(event.key.keysym.mod & KMOD_CTRL);
      break;
    }
    case SDL_MOUSEMOTION:
      if (window) NotePointer(PointerSurface::Window, window, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT)
        NoteButton(event.button.button == SDL_BUTTON_LEFT ? kAsyncLeft : kAsyncRight,
                   event.type == SDL_MOUSEBUTTONDOWN);
      if (window) NotePointer(PointerSurface::Window, window, event.button.x, event.button.y);
      break;
    default:
      break;
  }
}

std::map<WindowId, SDL_Window*>& Windows() {
  static std::map<WindowId, SDL_Window*> windows;
  return windows;
}

// A tip or a menu (its role lives in the flags it was made with): on top, never given the keys.
bool TipOrMenu(SDL_Window* window) {
  return SDL_GetWindowFlags(window) & (SDL_WINDOW_TOOLTIP | SDL_WINDOW_POPUP_MENU);
}

class SdlBackend final : public WindowBackend {
 public:
  SdlBackend() : wakeEvent_(SDL_RegisterEvents(1)) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string(driver) == "x11")
      wakeCounter_.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  }
  ~SdlBackend() override {
    shared_.clear();
    outline_.reset();
    for (auto& [id, window] : Windows()) SDL_DestroyWindow(window);
    Windows().clear();
    if (cursor_) SDL_FreeCursor(cursor_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool CreateWindow(WindowId id, const std::string& title, const Area& area,
                    WindowRole role) override {
    const bool decorated = role == WindowRole::Decorated;
    // Tips and menus are kept out of the window manager's hands: no frame, no focus.
    const bool kept = role == WindowRole::Tip || role == WindowRole::Menu;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!decorated) flags |= SDL_WINDOW_BORDERLESS;
    if (role == WindowRole::Tip) flags |= SDL_WINDOW_TOOLTIP;
    if (role == WindowRole::Menu) flags |= SDL_WINDOW_POPUP_MENU;
    if (kept) flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    int w = std::max(1, area.width), h = std::max(1, area.height);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), area.x, area.y, w, h, flags);
    if (!window) {
      std::cerr << "cannot create window: " << SDL_GetError() << std::endl;
      return false;
    }
    // A framed window keeps its rectangle: it is never shaped.
    if (!decorated) shapeable_.insert(id);
    Windows()[id] = window;
    if (!decorated) x11::AskNoDecoration(window);
    if (kept) x11::RefuseFocus(window);
    pointerKnown_ = false;
    return true;
  }

  void DestroyWindow(WindowId id) override {
    pointerKnown_ = false;
    if (SDL_Window* window = Of(id)) {
      const bool hadFocus = x11::HoldsFocus(window);
      shared_.erase(id);
      if (destroyedOutside_.erase(id)) x11::LetGoOfDestroyedWindow(window);
      SDL_DestroyWindow(window);
      if (hadFocus) x11::RestoreFocus(focusBefore_[id]);
    }
    Windows().erase(id);
    asked_.erase(id);
    limits_.erase(id);
    maximised_.erase(id);
    awaited_.erase(id);
    shapeable_.erase(id);
    focusBefore_.erase(id);
  }

  void SetOwner(WindowId id, WindowId owner) override {
    if (SDL_Window* window = Of(id); window && Of(owner)) SDL_SetWindowModalFor(window, Of(owner));
  }

  void Show(WindowId id, bool shown, bool minimized) override {
    pointerKnown_ = false;
    SDL_Window* window = Of(id);
    if (!window) return;
    if (!shown) {
      // The focus goes back to the window that had it, not to nothing.
      const bool hadFocus = x11::HoldsFocus(window);
      SDL_HideWindow(window);
      if (hadFocus) x11::RestoreFocus(focusBefore_[id]);
    } else if (minimized) {
      SDL_MinimizeWindow(window);
    } else if (TipOrMenu(window)) {
      // Without a window manager SDL hands every window it maps the focus: take it back.
      const x11::Focus before = x11::CurrentFocus();
      SDL_ShowWindow(window);
      if (!x11::HoldsFocus(window)) return;
      x11::RestoreFocus(before);
    } else {
      if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) && !x11::HoldsFocus(window))
        focusBefore_[id] = x11::CurrentFocus();
      SDL_ShowWindow(window);
      SDL_RestoreWindow(window);
    }
  }

  void Place(WindowId id, const Area& area) override {
    pointerKnown_ = false;
    SDL_Window* window = Of(id);
    if (!window) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const int newWidth = std::max(1, area.width), newHeight = std::max(1, area.height);
    // SDL pins a fixed size in the size hints for each size it sets, and a manager that holds the
    // window maximised drops that state on seeing it: the manager sizes a window it maximises.
    const auto held = maximised_.find(id);
    if (held != maximised_.end() && held->second) return;
    if (width != newWidth || height != newHeight) Asked(id, newWidth, newHeight);
    SDL_SetWindowSize(window, newWidth, newHeight);
    WriteLimits(id, window);
    SDL_SetWindowPosition(window, area.x, area.y);
  }

  // The window manager may give the window any size within the limits; a size it gives comes
  // as Resized. SDL writes a fixed size at each resize: the limits are written again after it.
  void SetSizeLimits(WindowId id, int minWidth, int minHeight, int maxWidth, int maxHeight) override {
    SDL_Window* window = Of(id);
    if (!window) return;
    limits_[id] = {std::max(1, minWidth), std::max(1, minHeight), std::max(minWidth, maxWidth),
                   std::max(minHeight, maxHeight)};
    WriteLimits(id, window);
  }
  void WriteLimits(WindowId id, SDL_Window* window) {
    auto it = limits_.find(id);
    if (it == limits_.end()) return;
    const auto& [minWidth, minHeight, maxWidth, maxHeight] = it->second;
    x11::SetSizeLimits(window, minWidth, minHeight, maxWidth, maxHeight);
  }

  void Raise(WindowId id) override {
    pointerKnown_ = false;
    SDL_Window* window = Of(id);
    if (!window) return;
    if (TipOrMenu(window)) return Show(id, true, false);
    SDL_ShowWindow(window);
    SDL_RestoreWindow(window);
    SDL_RaiseWindow(window);
  }

  void SetShape(WindowId id, int width, int height, const std::vector<uint8_t>& inside) override {
    SDL_Window* window = Of(id);
    if (!window || !shapeable_.count(id)) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    x11::SetShape(window, w, h, width, height, inside);
  }

  // The frame lives in memory shared with the X server where it can (see x11::SharedFrame),
  // else in SDL's window surface. A new size makes a new frame, its pixels lost as SDL's are.
  Frame LockFrame(WindowId id) override {
    SDL_Window* window = Of(id);
    if (window) {
      int width = 0, height = 0;
      SDL_GetWindowSize(window, &width, &height);
      auto [entry, fresh] = shared_.try_emplace(id);
      std::unique_ptr<x11::SharedFrame>& shared = entry->second;
      if (fresh || (shared && (shared->Width() != width || shared->Height() != height))) {
        shared.reset();
        shared = x11::SharedFrame::For(window, width, height);
      }
      if (shared) {
        Frame frame;
        frame.pixels = shared->Pixels();
        frame.pitch = shared->Pitch();
        frame.width = shared->Width();
        frame.height = shared->Height();
        frame.redShift = shared->RedShift();
        frame.greenShift = shared->GreenShift();
        frame.blueShift = shared->BlueShift();
        return frame;
      }
    }
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || surface->format->BytesPerPixel != 4) return {};
    Frame frame;
    frame.pixels = static_cast<uint32_t*>(surface->pixels);
    frame.pitch = surface->pitch / 4;
    frame.width = surface->w;
    frame.height = surface->h;
    frame.redShift = surface->format->Rshift;
    frame.greenShift = surface->format->Gshift;
    frame.blueShift = surface->format->Bshift;
    return frame;
  }

  void CommitFrame(WindowId id, const Area& area) override { CommitFrames(id, {area}); }

  void CommitFrames(WindowId id, const std::vector<Area>& areas) override {
    SDL_Window* window = Of(id);
    if (!window || areas.empty()) return;
    auto shared = shared_.find(id);
    if (shared != shared_.end() && shared->second) {
      for (const Area& area : areas) shared->second->Put(area.x, area.y, area.width, area.height);
      shared->second->Flush();
      return;
    }
    std::vector<SDL_Rect> rects;
    for (const Area& area : areas) rects.push_back({area.x, area.y, area.width, area.height});
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
  }

  void SetCursor(const CursorShape& shape, size_t frame) override {
    SDL_Cursor* cursor = nullptr;
    if (frame < shape.frames.size()) {
      const CursorFrame& f = shape.frames[frame];
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint32_t*>(f.argb.data()), f.width, f.height, 32, f.width * 4,
          SDL_PIXELFORMAT_ARGB8888);
      if (surface) {
        cursor = SDL_CreateColorCursor(surface, f.hotX, f.hotY);
        SDL_FreeSurface(surface);
      }
    }
    if (!cursor) {
      SDL_SystemCursor kind = shape.system == CursorShape::System::Wait ? SDL_SYSTEM_CURSOR_WAIT
                              : shape.system == CursorShape::System::No ? SDL_SYSTEM_CURSOR_NO
                                                                        : SDL_SYSTEM_CURSOR_ARROW;
      cursor = SDL_CreateSystemCursor(kind);
    }
    if (!cursor) return;
    SDL_SetCursor(cursor);
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = cursor;
  }

  Area Screen() const override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {0, 0, 1024, 768};
    return {0, 0, mode.w, mode.h};
  }

  Area WorkArea() const override {
    const Area screen = Screen();
    x11::WorkArea area;
    if (Windows().empty() ||
        !x11::DesktopWorkArea(Windows().begin()->second, screen.width, screen.height, area))
      return screen;
    return {area.x, area.y, area.width, area.height};
  }

  // The state counts as asked at once: until the manager's own state agrees, what it said
  // before is no news.
  bool SetMaximised(WindowId id, bool maximised) override {
    SDL_Window* window = Of(id);
    if (!window || !x11::WindowManagerRuns()) return false;
    maximised_[id] = maximised;
    // Following the manager's own change asks nothing: awaiting it would pass over its next.
    if (x11::ManagerMaximised(window) == maximised) return awaited_.erase(id), true;
    if (!x11::AskMaximised(window, maximised)) return false;
    awaited_.insert(id);
    return true;
  }

  // The server's own answer first, asked again only after pointer input or a change of our
  // windows: without either the pointer cannot have moved over any of them (a move over them
  // reports itself), and the program ticks 25 times a second. Else, over one of our windows, the
  // position comes from that window's own motion events: the X11 driver's global state is a
  // cache that pointer moves it was not told of leave stale (and a window manager's frame
  // offsets SDL's window places).
  bool GlobalMouse(int& x, int& y) const override {
    if (!pointerKnown_) pointerKnown_ = x11::PointerOnScreen(pointerX_, pointerY_);
    if (pointerKnown_) {
      x = pointerX_, y = pointerY_;
      return true;
    }
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
      int left = 0, top = 0, inX = 0, inY = 0;
      SDL_GetWindowPosition(focus, &left, &top);
      SDL_GetMouseState(&inX, &inY);
      x = left + inX;
      y = top + inY;
      return true;
    }
    SDL_GetGlobalMouseState(&x, &y);
    return true;
  }

  WindowId MouseFocus() const override { return IdOf(SDL_GetMouseFocus()); }
  unsigned long NativeWindow(WindowId id) const override {
    return x11::XWindowOf(SdlWindowOf(id));
  }

  void CaptureMouse(bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

  void ShowOutline(const Area& area) override {
    if (!outline_ && !Windows().empty()) outline_ = x11::ScreenOutline::On(Windows().begin()->second);
    if (outline_) outline_->Show(area.x, area.y, area.width, area.height);
  }
  void HideOutline() override {
    if (outline_) outline_->Hide();
  }

  bool Poll(BackendInput& input) override {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (Convert(event, input)) return true;
    return false;
  }

  // On X11 the loop sleeps in poll() on the connection's socket and an event counter of its
  // own, so that a wake from another thread (a visualiser frame, 25 a second) costs no trip
  // through the X server, as SDL's own wake-up does. Else SDL waits for its events.
  void Wait(Millis ms) override {
    const int timeout = ms < 0 ? -1 : static_cast<int>(std::min<Millis>(ms, std::numeric_limits<int>::max()));
    const int socket = wakeCounter_.Ok() ? x11::ConnectionSocket() : -1;
    if (socket < 0) {
      if (timeout < 0)
        SDL_WaitEvent(nullptr);
      else
        SDL_WaitEventTimeout(nullptr, timeout);
      return;
    }
    socketWatched_ = true;
    // What the connection holds already (or what reading it brings) is input now.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
    pollfd watched[2] = {{socket, POLLIN, 0}, {wakeCounter_.Get(), POLLIN, 0}};
    if (::poll(watched, 2, timeout) > 0 && (watched[1].revents & POLLIN)) {
      uint64_t count = 0;
      [[maybe_unused]] ssize_t read = ::read(wakeCounter_.Get(), &count, sizeof count);
    }
  }

  // Thread-safe. Before SDL's first window the counter and SDL's event both serve.
  void Wake() override {
    if (wakeCounter_.Ok()) {
      const uint64_t one = 1;
      [[maybe_unused]] ssize_t written = ::write(wakeCounter_.Get(), &one, sizeof one);
      if (socketWatched_) return;
    }
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
  }

 private:
  static SDL_Window* Of(WindowId id) {
    auto it = Windows().find(id);
    return it == Windows().end() ? nullptr : it->second;
  }
  static WindowId IdOf(SDL_Window* window) {
    for (auto& [id, w] : Windows())
      if (w == window) return id;
    return 0;
  }
  static WindowId IdOf(Uint32 sdlId) { return IdOf(SDL_GetWindowFromID(sdlId)); }
  // SDL learns a moment late that the keyboard came back to one of our windows (after a box of
  // another connection closed, say): keys that come meanwhile name no window. They belong to
  // the window that holds the keyboard, or, while the keys follow the pointer, the one under it.
  static WindowId KeyWindow(Uint32 sdlId) {
    if (WindowId id = IdOf(sdlId)) return id;
    for (auto& [id, window] : Windows())
      if (!TipOrMenu(window) && x11::HoldsFocus(window)) return id;
    return x11::KeysFollowPointer() ? IdOf(SDL_GetMouseFocus()) : 0;
  }

  Uint16 eventModifiers_ = KMOD_NONE;  // as the key events read so far leave them

  static void Modifiers(Uint16 mod, BackendInput& input) {
    input.shift = mod & KMOD_SHIFT;
    input.control = mod & KMOD_CTRL;
    input.alt = mod & KMOD_ALT;
    input.logo = mod & KMOD_GUI;
  }

  bool Convert(const SDL_Event& event, BackendInput& input) {
    using Kind = BackendInput::Kind;
    FocusOnPress(event);
    if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
        event.type == SDL_MOUSEBUTTONUP || event.type == SDL_WINDOWEVENT)
      pointerKnown_ = false;
    if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
        event.type == SDL_MOUSEBUTTONUP)
      NoteAsyncInput(event, IdOf(event.type == SDL_MOUSEMOTION ? event.motion.windowID
                                                               : event.button.windowID));
    else
      NoteAsyncInput(event, 0);
    // The keys held when the event happened, not when it is read: a Shift let go just after the
    // mouse button is already up in SDL's own state when the release is read.
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) eventModifiers_ = event.key.keysym.mod;
    Modifiers(eventModifiers_, input);
    switch (event.type) {
      case SDL_MOUSEMOTION:
        input.kind = Kind::MouseMove;
        input.window = IdOf(event.motion.windowID);
        input.x = event.motion.x;
        input.y = event.motion.y;
        return input.window != 0;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        input.kind = Kind::MouseButton;
        input.window = IdOf(event.button.windowID);
        input.x = event.button.x;
        input.y = event.button.y;
        input.button = event.button.button == SDL_BUTTON_LEFT     ? 1
                       : event.button.button == SDL_BUTTON_MIDDLE ? 2
                       : event.button.button == SDL_BUTTON_RIGHT  ? 3 : 0;
        input.down = event.type == SDL_MOUSEBUTTONDOWN;
        input.clicks = event.button.clicks;
        return input.window != 0 && input.button != 0;
      case SDL_MOUSEWHEEL:
        input.kind = Kind::Wheel;
        input.window = IdOf(event.wheel.windowID);
        input.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y
                                                                      : event.wheel.y;
        return input.window != 0 && input.wheel != 0;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        input.kind = Kind::Key;
        input.window = KeyWindow(event.key.windowID);
        input.down = event.type == SDL_KEYDOWN;
        SDL_Keycode code = event.key.keysym.sym;
        input.key = KeyOf(code);
        if (code >= 'a' && code <= 'z') input.letter = static_cast<char>(code);
        return input.window != 0;
      }
      case SDL_TEXTINPUT:
        input.kind = Kind::Text;
        input.window = KeyWindow(event.text.windowID);
        input.text = event.text.text;
        return input.window != 0;
      case SDL_DROPFILE:
        input.kind = Kind::DropFile;
        input.window = IdOf(event.drop.windowID);
        if (event.drop.file) {
          input.text = event.drop.file;
          SDL_free(event.drop.file);
        }
        return true;
      case SDL_DROPCOMPLETE:
        input.kind = Kind::DropDone;
        input.window = IdOf(event.drop.windowID);
        return input.window != 0;
      case SDL_QUIT:
        input.kind = Kind::Quit;
        return true;
      case SDL_SYSWMEVENT:  // SDL leaves a window destroyed by another client unsaid
        input.kind = Kind::Destroyed;
        input.window = DestroyedFromOutside(*event.syswm.msg);
        if (input.window) destroyedOutside_.insert(input.window);
        return input.window != 0;
      case SDL_WINDOWEVENT:
        input.window = IdOf(event.window.windowID);
        switch (event.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST: input.kind = Kind::FocusLost; break;
          case SDL_WINDOWEVENT_CLOSE: input.kind = Kind::Close; break;
          case SDL_WINDOWEVENT_MINIMIZED: input.kind = Kind::Minimized; break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            // SDL's word can be older than the manager's state: the state as it stands now.
            if (!input.window) return false;
            ManagerStateChanged(input.window);
            input.kind = maximised_[input.window] ? Kind::Maximized : Kind::Restored;
            break;
          case SDL_WINDOWEVENT_EXPOSED: input.kind = Kind::Exposed; break;
          case SDL_WINDOWEVENT_RESIZED:
            if (OwnSize(input.window, event.window.data1, event.window.data2)) return false;
            input.kind = Kind::Resized;
            input.x = event.window.data1;
            input.y = event.window.data2;
            break;
          case SDL_WINDOWEVENT_MOVED:
            input.kind = Kind::Moved;
            // Under a reparenting manager the event's place can be the one inside its frame.
            if (!x11::ScreenPlace(SDL_GetWindowFromID(event.window.windowID), input.x, input.y)) {
              input.x = event.window.data1;
              input.y = event.window.data2;
            }
            break;
          default: return false;
        }
        if (input.window && (input.kind == Kind::Resized || input.kind == Kind::Moved) &&
            ManagerStateChanged(input.window)) {
          // The window follows the new state to a place and size of its own: the manager's
          // step on the way there, read after that, would undo them.
          input.kind = maximised_[input.window] ? Kind::Maximized : Kind::Restored;
          input.x = input.y = 0;
        }
        return input.window != 0;
      default:
        return false;
    }
  }

  // Reads whether the manager holds the window maximised; true when that changed since last read
  // or asked.
  bool ManagerStateChanged(WindowId id) {
    const bool now = x11::ManagerMaximised(Of(id));
    bool& known = maximised_[id];
    if (awaited_.count(id)) {
      if (now == known) awaited_.erase(id);
      return false;
    }
    if (known == now) return false;
    known = now;
    return true;
  }

  // Our window whose native window the event says was destroyed while we still keep it; 0 for
  // any other event (our own destructions come when we no longer keep the window).
  static WindowId DestroyedFromOutside(const SDL_SysWMmsg& message) {
    const unsigned long gone = x11::DestroyedWindow(message);
    if (!gone) return 0;
    for (auto& [id, window] : Windows())
      if (x11::XWindowOf(window) == gone) return id;
    return 0;
  }

  // Without a window manager nobody gives a clicked window the keys; a press on one of ours
  // that lacks them takes them.
  void FocusOnPress(const SDL_Event& event) {
    if (event.type != SDL_MOUSEBUTTONDOWN) return;
    const WindowId id = IdOf(event.button.windowID);
    SDL_Window* window = Of(id);
    if (!window || TipOrMenu(window) || x11::HoldsFocus(window)) return;
    if (!x11::WindowManagerRuns()) x11::GiveFocus(window);
  }

  // The sizes this program asked for that the server has not shown yet, oldest first: the server
  // tells each in turn, and only a size none of them names came from outside.
  std::map<WindowId, std::deque<std::pair<int, int>>> asked_;
  std::map<WindowId, std::array<int, 4>> limits_;  // smallest width, height; largest width, height
  void Asked(WindowId id, int width, int height) {
    auto& sizes = asked_[id];
    if (sizes.size() == 8) sizes.pop_front();  // the server told some of them before SDL saw them
    sizes.emplace_back(width, height);
  }
  // True when the size is one asked for: it and those asked before it are done.
  bool OwnSize(WindowId id, int width, int height) {
    auto& sizes = asked_[id];
    auto it = std::find(sizes.begin(), sizes.end(), std::pair{width, height});
    if (it == sizes.end()) {
      sizes.clear();
      return false;
    }
    sizes.erase(sizes.begin(), it + 1);
    return true;
  }

  Uint32 wakeEvent_;
  UniqueFd wakeCounter_;  // an eventfd, on X11 only
  std::atomic<bool> socketWatched_{false};  // Wait polls the counter: SDL's wake-up is not needed
  SDL_Cursor* cursor_ = nullptr;
  // A window's shared frame; an empty entry: it cannot share one, SDL's surface serves.
  std::map<WindowId, std::unique_ptr<x11::SharedFrame>> shared_;
  mutable bool pointerKnown_ = false;  // the server's last answer still holds
  mutable int pointerX_ = 0, pointerY_ = 0;
  std::set<WindowId> shapeable_;  // unframed: shaped by the skin
  std::unique_ptr<x11::ScreenOutline> outline_;  // made at the first outline shown
  std::map<WindowId, x11::Focus> focusBefore_;  // who held the keys before a window showed
  std::set<WindowId> destroyedOutside_;  // destroyed by another client, not yet let go of
  std::map<WindowId, bool> maximised_;  // the manager holds it maximised, as last read or asked
  std::set<WindowId> awaited_;           // asked of the manager, which has not agreed yet
};

bool DriverNamed() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked && *asked;
}

void AskForX11OnWayland() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland && std::getenv("DISPLAY") && !DriverNamed())
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");  // shapes and window moves need X11
}

}  // namespace

std::string DisplayProblem() {
  if (DriverNamed()) return "";
  AskForX11OnWayland();
  // Left to itself SDL falls back on drivers that show nothing (offscreen) or take the console.
  bool shows = false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    const char* driver = SDL_GetCurrentVideoDriver();
    shows = driver && (std::string_view(driver) == "x11" || std::string_view(driver) == "wayland");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (shows) return "";
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "DISPLAY is not set";
  return std::string("the display \"") + display + "\" cannot be opened";
}

std::unique_ptr<WindowBackend> MakeSdlBackend() {
  AskForX11OnWayland();
  // Keeps the window surface in the X window, where its shape survives.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A double click is two presses on almost one spot, as desktops count it; SDL's own 32 pixels
  // would take quick clicks on neighbouring list rows (17 high) for one.
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "4");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "cannot open the display: " << SDL_GetError() << std::endl;
    return nullptr;
  }
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string_view(driver) == "x11") {
    // A window another client destroys is told by its X event; requests meanwhile that name it
    // fail harmlessly instead of ending the program.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    x11::PassOverGoneWindows();
  }
  SDL_StartTextInput();
  return std::make_unique<SdlBackend>();
}

SDL_Window* SdlWindowOf(WindowId id) {
  auto it = Windows().find(id);
  return it == Windows().end() ? nullptr : it->second;
}

}  // namespace platform
