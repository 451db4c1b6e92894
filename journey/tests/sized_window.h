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

// What a scene covers in the window at its own size: the content band, 9 pixels in from either
// side, between the title strip and the transport bar.
constexpr Rect kSceneArea{9, 68, 732, 428};

struct Scene {
  const char* name;
  Point open;             // what opens it, in the window at its own size
  // That control keeps its distance from the right edge; else it sits in the left column, which
  // takes a third of a change of width, and keeps its distance from the bottom.
  bool followsRight;
  Point close;            // its close button, window-relative (it stays where it is)
  Point plain;            // a spot of the panel's plain colour, scene-relative
};
constexpr Scene kScenes[] = {
    {"options", {674, 50}, true, {635, 466}, {100, 380}},   // B_Options, B_OptionsClose
    {"record", {646, 50}, true, {599, 452}, {600, 300}},    // B_Record, B_RecordClose
    {"visualiser", {112, 437}, false, {679, 472}, {600, 400}},  // A_WaveVisual, B_AnimClose
};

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

  // Opens the scene in the window grown by dx, dy; false when the window does not change.
  bool OpenScene(const Scene& scene, int dx, int dy) {
    const Image before = Shot(kSceneArea);
    session.input().Click(At({scene.open.x + (scene.followsRight ? dx : dx / 3),
                              scene.open.y + (scene.followsRight ? 0 : dy)}));
    if (!Changes(kSceneArea, before, 1000)) return false;
    Settle();
    return true;
  }
  bool CloseScene(const Scene& scene) {
    const Image before = Shot(kSceneArea);
    session.input().Click(At(scene.close));
    if (!Changes(kSceneArea, before, 1000)) return false;
    Settle();
    return true;
  }
  // Faults of the scene in the window grown by dx, dy, against the scene in the window at its
  // own size: its panel at the top left as it was, and the rest of the band the panel's plain
  // colour throughout (nothing of the lists or the left column beside or under it).
  static std::string CoverFaults(const Scene& scene, const Image& own, const Image& now, int dx,
                                 int dy) {
    std::string faults;
    if (DifferingPixels(now.Crop(kSceneArea), own.Crop(kSceneArea), 0) != 0)
      faults += "the panel differs from the panel at the window's own size\n";
    const uint32_t plain = own.Rgb(kSceneArea.x + scene.plain.x, kSceneArea.y + scene.plain.y);
    const int right = kSceneArea.x + kSceneArea.width, bottom = kSceneArea.y + kSceneArea.height;
    const Rect beside{right, kSceneArea.y, dx, kSceneArea.height + dy};
    const Rect under{kSceneArea.x, bottom, kSceneArea.width, dy};
    for (const auto& [part, what] : {std::pair{beside, "right of"}, std::pair{under, "under"}}) {
      const int off = part.width * part.height - PixelsOfColour(now, part, plain, 0);
      if (off != 0)
        faults += std::to_string(off) + " pixels " + what + " the panel are not its plain colour\n";
    }
    // The window's own edges beyond the band stay the main window's.
    if (DifferingPixels(now.Crop({right + dx, kSceneArea.y, 9, kSceneArea.height}),
                        own.Crop({right, kSceneArea.y, 9, kSceneArea.height}), 0) != 0)
      faults += "the band does not end 9 pixels before the right edge\n";
    return faults;
  }
};

}  // namespace journey::main_window
