/*
 * Shows a software-drawn picture over the whole screen, split between a thread that draws and the
 * main thread that owns the SDL objects. Open and Close change the shared state under the mutex
 * and post Create and Destroy to the main thread. Between them the drawer fills the buffer inside
 * Lock and Unlock, and Unlock posts a Present that copies it to the texture. An event watch runs
 * beside this, turning focus loss into a leave request and mouse motion into a pointer position.
 */
#include "platform/sdl/full_screen_window.h"

#include <SDL.h>

#include <iostream>

#include "platform/windows/async_keys.h"
#include "platform/windows/window_system.h"

namespace platform {
namespace {

SDL_Window* AsWindow(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* AsRenderer(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* AsTexture(void* p) { return static_cast<SDL_Texture*>(p); }

// SDL ignores the result of an event watch, so returning 1 filters nothing.
int WatchEvents(void* self, SDL_Event* event) {
  static_cast<FullScreenWindow*>(self)->Watch(event);
  return 1;
}

}  // namespace

FullScreenWindow& TheFullScreenWindow() {
  static FullScreenWindow window;
  return window;
}

bool FullScreenWindow::Open(int width, int height) {
  WindowSystem* system = WindowSystem::Current();
  if (!system || width <= 0 || height <= 0) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    width_ = width, height_ = height;
    // Four bytes a pixel, zeroed: 640 x 480 gives 1,228,800 bytes. The cast comes first so the
    // product is computed in size_t, not int.
    picture_.assign(static_cast<size_t>(width) * height * 4, 0);
    open_ = true;
  }
  leaveRequested_ = false;
  // The posted call holds a bare this, so the object must outlive whatever is still queued.
  system->PostToMainThread([this] { Create(); });
  return true;
}

void FullScreenWindow::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    // Cleared before Destroy is posted: from here Lock gives null and a Present still queued draws
    // nothing.
    open_ = false;
  }
  if (WindowSystem* system = WindowSystem::Current())
    system->PostToMainThread([this] { Destroy(); });
}

// On success the mutex stays held until Unlock, on the same thread; after a null return it is
// already released and Unlock must not be called.
uint8_t* FullScreenWindow::Lock(int& pitch, int& width, int& height) {
  mutex_.lock();
  if (!open_) {
    mutex_.unlock();
    return nullptr;
  }
  pitch = width_ * 4, width = width_, height = height_;
  return picture_.data();
}

void FullScreenWindow::Unlock() {
  // Frames finished while the flag is set share the Present already queued, which shows the newest
  // buffer.
  const bool post = open_ && !presentPosted_;
  if (post) presentPosted_ = true;
  mutex_.unlock();
  if (!post) return;
  if (WindowSystem* system = WindowSystem::Current())
    system->PostToMainThread([this] { Present(); });
}

void FullScreenWindow::Create() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Close may have run before this queued call did; then no window is made.
    if (!open_ || window_) return;
  }
  // Covers the screen even where no window manager acts on the full-screen request.
  SDL_Rect screen{0, 0, width_, height_};
  SDL_GetDisplayBounds(0, &screen);
  SDL_Window* window = SDL_CreateWindow("Visualiser", screen.x, screen.y, screen.w, screen.h,
                                        SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                            SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN);
  if (window) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, width_, height_)
                                  : nullptr;
  if (!texture) {
    std::cerr << "cannot show the visualiser full screen: " << SDL_GetError() << std::endl;
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    // open_ stays true here, so the buffer remains lockable until Close; Destroy then finds no
    // window and returns.
    leaveRequested_ = true;
    return;
  }
  // Keeps the proportions: 640 x 480 on a 1920 x 1080 output is scaled by 2.25 to 1440 x 1080,
  // with 240-pixel bars left and right.
  SDL_RenderSetLogicalSize(renderer, width_, height_);
  window_ = window, renderer_ = renderer, texture_ = texture;
  windowId_ = SDL_GetWindowID(window);
  focused_ = false;
  SDL_AddEventWatch(&WatchEvents, this);
  // Must be read before the window is shown and takes the focus.
  focusBefore_ = x11::CurrentFocus();
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);
  SDL_WarpMouseInWindow(window, 0, 0);
  shown_ = true;
  Present();
}

void FullScreenWindow::Destroy() {
  if (!window_) return;
  SDL_DelEventWatch(&WatchEvents, this);
  // Asked while the window still exists; the answer decides whether the focus is given back below.
  const bool hadFocus = x11::HoldsFocus(AsWindow(window_));
  // The texture goes first, because destroying a renderer also frees its textures.
  SDL_DestroyTexture(AsTexture(texture_));
  SDL_DestroyRenderer(AsRenderer(renderer_));
  SDL_DestroyWindow(AsWindow(window_));
  // The keys go back to the window that had them, not to nothing.
  if (hadFocus) x11::RestoreFocus(focusBefore_);
  window_ = renderer_ = texture_ = nullptr;
  windowId_ = 0;
  shown_ = false;
  NotePointer(PointerSurface::None, 0, 0, 0);
}

void FullScreenWindow::Present() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared even when nothing is drawn, or Unlock would never post again.
    presentPosted_ = false;
    if (!texture_ || !open_) return;
    // The pixels are copied under the lock, so the rendering below doesn't hold up the drawing
    // thread.
    SDL_UpdateTexture(AsTexture(texture_), nullptr, picture_.data(), width_ * 4);
  }
  SDL_Renderer* renderer = AsRenderer(renderer_);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, AsTexture(texture_), nullptr, nullptr);
  SDL_RenderPresent(renderer);
  ++presented_;
}

void FullScreenWindow::Watch(const void* data) {
  FullScreenWindow& w = *this;
  const SDL_Event& event = *static_cast<const SDL_Event*>(data);
  auto toPicture = [&](int& x, int& y) {
    SDL_Rect view;
    float sx = 1, sy = 1;
    SDL_RenderGetViewport(AsRenderer(w.renderer_), &view);
    SDL_RenderGetScale(AsRenderer(w.renderer_), &sx, &sy);
    x = static_cast<int>(x / sx) - view.x;
    y = static_cast<int>(y / sy) - view.y;
  };
  if (event.type == SDL_WINDOWEVENT && event.window.windowID == w.windowId_) {
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) w.focused_ = true;
    // Only a focus it had can be lost; a window that never got it stays until Escape.
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && w.focused_) w.leaveRequested_ = true;
  }
  if (event.type == SDL_MOUSEMOTION && event.motion.windowID == w.windowId_) {
    int x = event.motion.x, y = event.motion.y;
    toPicture(x, y);
    NotePointer(PointerSurface::FullScreen, 0, x, y);
  }
}

}  // namespace platform
