// Opening a big folder in the archive lister, as a user does it: the staged program under Xvfb,
// a click on the folder in the archive tree, until the lister has painted its rows and stands
// still. Not a test: timed from outside with scripts/bench-pair, beside bench_raw_walk.
//
//   bench_open_folder make <music folder> <files>   makes <music folder>/Archive/Big
//   bench_open_folder open <music folder>           starts the program, opens Big, ends
//   bench_open_folder start <music folder>          the same without the click (the baseline)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "journey/session.h"

namespace {

using namespace journey;

constexpr Rect kLister{227, 96, 230, 384};   // the listing area, window-relative

int Make(const fs::path& music, int files) {
  const fs::path big = music / "Archive" / "Big";
  fs::create_directories(big);
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "song%05d.mp3", i);
    std::ofstream(big / name) << "ID3";
  }
  return 0;
}

int Run(const fs::path& music, bool open) {
  Session session({.music_folder = music.string()});
  if (!session.Ready() || !session.Start()) return 2;
  auto window = session.WaitForMainWindow(Seconds(60));
  if (!window) return 3;
  const Rect lister{window->area.x + kLister.x, window->area.y + kLister.y, kLister.width, kLister.height};
  session.screen().WaitForStill(window->area, Seconds(0.25), Seconds(30));
  if (!open) return 0;
  // "Big", the archive tree's first row, where the staged skin puts it.
  const Point big{60, session.StagedNumber("LV_Archiv", "Y") + 1 + 8};
  const Image before = session.screen().Capture(lister);
  const auto start = std::chrono::steady_clock::now();
  session.input().Click(window->At(big));
  if (!session.screen().WaitForChange(lister, before, 200, Seconds(60))) return 4;
  const double painted = Seconds(std::chrono::steady_clock::now() - start).count();
  session.screen().WaitForStill(lister, Seconds(0.1), Seconds(60));
  std::printf("click to first paint of the lister: %.3f s\n", painted);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "make") return Make(argv[2], std::atoi(argv[3]));
  if (argc >= 3 && std::string(argv[1]) == "open") return Run(argv[2], true);
  if (argc >= 3 && std::string(argv[1]) == "start") return Run(argv[2], false);
  std::fprintf(stderr, "usage: %s make <music> <files> | open <music> | start <music>\n", argv[0]);
  return 1;
}
