// The X server as a test sees it: top-level windows found by title, and pixels read back with
// XGetImage. Coordinates are screen pixels unless a name says "window-relative".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journey/wait.h"

typedef struct _XDisplay Display;

namespace journey {

struct Point {
  int x = 0, y = 0;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(Point p) const {
    return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
  }
  Point Centre() const { return {x + width / 2, y + height / 2}; }
};

// A mapped top-level window: its X id, title and place on the screen.
struct TopWindow {
  unsigned long id = 0;
  std::string title;
  Rect area;
  bool framed = false;  // a window manager holds it in a frame of its own
  // The screen point of a window-relative point.
  Point At(int x, int y) const { return {area.x + x, area.y + y}; }
  Point At(Point p) const { return At(p.x, p.y); }
};

// RGB pixels, row by row, 3 bytes a pixel.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  const uint8_t* Pixel(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
  uint32_t Rgb(int x, int y) const {  // 0xRRGGBB
    const uint8_t* p = Pixel(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  Image Crop(const Rect& r) const;
  bool SavePng(const std::string& path) const;
  bool SavePpm(const std::string& path) const;
  static std::optional<Image> LoadPpm(const std::string& path);
};

// Pixels of `a`'s region `r` that differ from `b`'s same region by more than `tolerance` in any
// channel. Both images must cover `r` (-1 when one does not).
int DifferingPixels(const Image& a, const Image& b, const Rect& r, int tolerance = 2);
// The same over whole images of one size (-1 when the sizes differ).
int DifferingPixels(const Image& a, const Image& b, int tolerance = 2);
// Pixels of region `r` whose colour is within `tolerance` of 0xRRGGBB.
int PixelsOfColour(const Image& image, const Rect& r, uint32_t rgb, int tolerance = 2);
// An uncompressed 24-bit BMP file (a staged skin picture); nothing when it cannot be read.
std::optional<Image> LoadBmp(const std::string& path);
// Pixels of `shot` at `at` that differ from the BMP picture `file`; -1 when the picture cannot
// be read or does not fit there.
int DiffersFromPicture(const Image& shot, const std::string& file, Point at);

// One connection to the X server. Not thread-safe; one per test.
class Screen {
 public:
  explicit Screen(const std::string& display_name);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool Connected() const { return display_ != nullptr; }
  Display* X() const { return display_; }
  Rect Bounds() const;
  // True once a window manager has announced itself on the root window.
  bool WindowManagerRuns() const;

  // Every mapped top-level window, bottom to top of the stack.
  std::vector<TopWindow> Windows() const;
  // The topmost mapped window with exactly this title.
  std::optional<TopWindow> Find(const std::string& title) const;
  // Waits until a window of that title is mapped; gives its latest place.
  std::optional<TopWindow> WaitForWindow(const std::string& title, Seconds timeout = kGuard) const;
  // Waits until no window of that title is mapped.
  bool WaitForWindowGone(const std::string& title, Seconds timeout = kGuard) const;
  // Mapped windows that were not in `before` (by id): pop-ups, quick tips, message boxes.
  std::vector<TopWindow> NewWindows(const std::vector<TopWindow>& before) const;
  // True while the keys go to the window: it (or a window inside it) holds the keyboard focus,
  // or the focus follows the pointer (PointerRoot, the root) and the pointer is over it.
  bool HasKeyboard(const TopWindow& window) const;
  // Moves a top-level window from outside the program: asked of the window manager
  // (_NET_MOVERESIZE_WINDOW) when one runs, else moved directly as another client would.
  void MoveWindow(const TopWindow& window, Point to) const;
  // Sizes a top-level window from outside the program, the same two ways.
  void ResizeWindow(const TopWindow& window, int width, int height) const;
  // Asks the window manager to maximise the window in both directions, or to restore it
  // (_NET_WM_STATE, as a pager or wmctrl asks).
  void SetMaximised(const TopWindow& window, bool maximised) const;
  // True while the window manager holds the window maximised in either direction.
  bool Maximised(const TopWindow& window) const;
  // What the desktop's panels leave of the screen (_NET_WORKAREA of the first desktop); the
  // whole screen where no manager names one.
  Rect WorkArea() const;
  // From now on every place and size the server gives the window (its configure events, in the
  // terms of its parent: the root, or a window manager's frame) is kept for PlacesSeen.
  void WatchPlaces(const TopWindow& window) const;
  // The places the watched window was given since WatchPlaces or the last call, oldest first.
  std::vector<Rect> PlacesSeen(const TopWindow& window) const;
  // The smallest and largest size the window tells the window manager (WM_NORMAL_HINTS: width,
  // height, width, height); nothing when it names neither.
  std::optional<std::array<int, 4>> SizeLimits(const TopWindow& window) const;
  // The window manager's frame around the window (_NET_FRAME_EXTENTS: left, right, top,
  // bottom); all 0 when no manager frames it.
  std::array<long, 4> FrameExtents(const TopWindow& window) const;
  // A round trip through the window manager: asks it for the frame a fresh window of ours would
  // get (_NET_REQUEST_FRAME_EXTENTS) and waits for its answer, asking again while there is
  // none. A manager handles its events in order, so whatever reached it before (a press, a
  // restack) is done once this is true.
  bool ManagerRoundTrip(Seconds timeout = kGuard) const;
  // Pings the program that owns the window (_NET_WM_PING) and waits for its answer: it has read
  // every event the server gave it before. Twice in a row, it has also acted on them.
  bool PingProgram(const TopWindow& window, Seconds timeout = kGuard) const;

  // What the screen shows now in `area` (the whole screen by default).
  Image Capture(const Rect& area) const;
  Image Capture() const { return Capture(Bounds()); }
  Image Capture(const TopWindow& window) const { return Capture(window.area); }

  // Waits until region `area` differs from `before` (an image of that same area) in at least
  // `pixels` pixels; true when it does.
  bool WaitForChange(const Rect& area, const Image& before, int pixels = 1,
                     Seconds timeout = kGuard) const;
  // The program that owns `window` has acted on every event before (two pings answered, each
  // within `answer`), then `area` stays the same over two captures `settle` apart: the painting
  // it did for them is done. Gives that image. A program that does not answer fails the test.
  Image WaitForPainted(const TopWindow& window, const Rect& area, Seconds settle = Seconds(0.3),
                       Seconds answer = kGuard) const;
  // Waits until region `area` stays the same over two captures `settle` apart: the program
  // has finished painting. Gives that image (the last one, with a note on standard error, when
  // the area never stood still within the timeout).
  Image WaitForStill(const Rect& area, Seconds settle = Seconds(0.3), Seconds timeout = kGuard) const;

 private:
  Display* display_ = nullptr;
};

}  // namespace journey
