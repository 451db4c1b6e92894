// The main window as it is sized: the fixture of the journeys that maximise, size and restore
// it, and the check that its layout followed a change of size (what must stay where against the
// window at its own size).
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "journey/tests/main_window.h"

namespace journey::main_window {

constexpr Point kMaximize{702, 20};  // B_Maximize, from the right edge of a 750 wide window
// Pictures of the window at its own size that the maximised window must show again, and where.
constexpr Rect kUpArrow{473, 96, 14, 14};        // the listing area's scroll bar, at its top
constexpr Rect kPageUpArrow{207, 108, 14, 14};   // the archive page's scroll bar
constexpr Rect kHeading{227, 72, 20, 22};        // the listing area's heading, its left end
constexpr Rect kNewList{493, 468, 24, 24}, kSaveList{521, 468, 24, 24};
constexpr Rect kTransport{9, 500, 180, 34};      // back, play, stop, forward, loop
constexpr int kSplitBar = 6;
// The title strip's buttons (help, minimise, maximise, close; record, options, CD copy, trash).
constexpr Rect kTitleButtons[] = {{634, 8, 24, 24},  {662, 8, 24, 24},  {690, 8, 24, 24},
                                  {718, 8, 24, 24},  {634, 38, 24, 24}, {662, 38, 24, 24},
                                  {690, 38, 24, 24}, {718, 38, 24, 24}};

// Every x at which `shot` shows `part` exactly with its top at row y.
inline std::vector<int> Columns(const Image& shot, const Image& part, int y) {
  std::vector<int> found;
  for (int x = 0; x + part.width <= shot.width; ++x)
    if (DifferingPixels(shot.Crop({x, y, part.width, part.height}), part, 0) == 0)
      found.push_back(x);
  return found;
}
// The first few places found, for a message.
inline std::string List(const std::vector<int>& xs) {
  std::string text;
  for (size_t i = 0; i < xs.size() && i < 6; ++i) text += (i ? ", " : "") + std::to_string(xs[i]);
  return "{" + text + (xs.size() > 6 ? ", ... " + std::to_string(xs.size()) + " in all" : "") + "}";
}

// The window after a change of size by dx, dy against the window at its own size: the title
// strip's buttons keep their distance from the right edge and the transport bar its distance
// from the bottom; the three columns follow one another (page scroll bar, split bar, listing
// area's heading; the listing area's scroll bar, split bar, playlist with its button row
// together) and the playlist's scroll bar ends the window as before. One line per fault.
inline std::string LayoutFaults(const Image& before, const Image& now, int dx, int dy) {
  std::string faults;
  auto expect = [&](const Rect& part, Point at, const std::string& what) {
    if (DifferingPixels(now.Crop({at.x, at.y, part.width, part.height}), before.Crop(part), 0) != 0)
      faults += what + " is not at " + std::to_string(at.x) + "," + std::to_string(at.y) + "\n";
  };
  for (const Rect& button : kTitleButtons)
    expect(button, {button.x + dx, button.y}, "the title button " + std::to_string(750 - button.x) +
                                                  " from the right edge");
  expect(kTransport, {kTransport.x, kTransport.y + dy}, "the transport bar");
  const auto arrows = Columns(now, before.Crop(kUpArrow), kUpArrow.y);
  const auto pageArrows = Columns(now, before.Crop(kPageUpArrow), kPageUpArrow.y);
  const auto headings = Columns(now, before.Crop(kHeading), kHeading.y);
  if (arrows.size() != 2 || pageArrows.size() != 1 || headings.size() != 1)
    return faults + "scroll bars at " + List(arrows) + " and " + List(pageArrows) +
           ", headings at " + List(headings) + "\n";
  if (headings[0] != pageArrows[0] + kPageUpArrow.width + kSplitBar)
    faults += "the listing area does not follow the left column and its split bar\n";
  if (arrows[1] != 727 + dx) faults += "the playlist's scroll bar does not end the window\n";
  const int playlist = arrows[0] + kUpArrow.width + kSplitBar;
  expect(kNewList, {playlist, kNewList.y + dy}, "the new-playlist button");
  expect(kSaveList, {playlist + kSaveList.x - kNewList.x, kSaveList.y + dy}, "the save button");
  return faults;
}

// A screen of a journey, with or without a window manager.
struct ScreenCase {
  int width, height;
  bool manager;
};

inline std::string Name(const ScreenCase& screen) {
  return std::to_string(screen.width) + "x" + std::to_string(screen.height) +
         (screen.manager ? "_openbox" : "_bare");
}
inline std::string Name(const ::testing::TestParamInfo<ScreenCase>& info) { return Name(info.param); }
inline void PrintTo(const ScreenCase& screen, std::ostream* out) { *out << Name(screen); }

class SizedWindow : public MainWindow {
 protected:
  explicit SizedWindow(SessionOptions options = {}) : MainWindow(std::move(options)) {}

  // The pointer where no control of the window reacts to it.
  void PointerAway() {
    const Rect screen = session.screen().Bounds();
    session.input().Move({screen.x + screen.width - 3, screen.y + screen.height - 3});
  }
  // The main window once it stands at `area` (size and place come apart), painted and still;
  // gives where it stands at the end.
  Rect WindowAt(const Rect& area) {
    WaitFor([&] {
      auto now = session.screen().Find(kMainWindowTitle);
      if (now) window = *now;
      return now && now->area.x == area.x && now->area.y == area.y &&
             now->area.width == area.width && now->area.height == area.height;
    });
    Settle();
    return window.area;
  }
  static std::string Text(const Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " +
           std::to_string(r.x) + "," + std::to_string(r.y);
  }
  // The whole window, with the pointer away and the painting finished.
  Image Picture() {
    PointerAway();
    Settle();
    return Shot({0, 0, window.area.width, window.area.height});
  }
  void Keep(const Image& image, const std::string& name) {
    image.SavePng((session.Root() / (name + ".png")).string());
  }
};

}  // namespace journey::main_window
