// The staged program in a real X server: Xvfb, the program, a screenshot of its main window,
// and the regions of the screenshot compared with the skin's button pictures. Skips when Xvfb,
// xwd or ImageMagick is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/process/spawn.h"
#include "ui/bitmap_image.h"
#include "platform/fakes/eventually.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXwd = "/usr/bin/xwd";
constexpr const char* kConvert = "/usr/bin/convert";  // ImageMagick; the first on PATH may not be
// Waits for the X server, the program and the tools: only a fault takes this long.
constexpr auto kGuard = std::chrono::minutes(1);
// The main window: 750 x 540, centred on the 1024 x 768 screen (no window manager moves it).
constexpr int kLeft = 137, kTop = 114, kWidth = 750, kHeight = 540;

// Runs a program to its end; one still running after a minute is ended. True when it could be
// started and ended by itself.
bool RunToEnd(const std::string& program, const std::vector<std::string>& arguments) {
  pid_t pid = platform::SpawnProcess({program, arguments, "", false});
  if (pid < 0) return false;
  platform::fakes::Eventually([pid] { return !platform::ChildRunning(pid); }, kGuard, 10ms);
  const bool ended = !platform::ChildRunning(pid);
  platform::EndChild(pid, 0);
  return ended;
}

// Ends the child (killed once graceMs have passed) and waits until it is reaped.
void Stop(pid_t pid, int graceMs = 0) { platform::EndChild(pid, graceMs); }

// A binary PPM (P6) as rows of RGB bytes.
struct Screenshot {
  int width = 0, height = 0;
  std::string rgb;
  bool Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The header's four words; ImageMagick puts a "#" comment line among them.
    std::vector<std::string> words;
    std::string word;
    while (words.size() < 4 && in >> word) {
      if (word[0] == '#') {
        std::getline(in, word);
        continue;
      }
      words.push_back(word);
    }
    in.get();
    if (words.size() < 4 || words[0] != "P6" || words[3] != "255") return false;
    width = std::atoi(words[1].c_str());
    height = std::atoi(words[2].c_str());
    rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return rgb.size() >= static_cast<size_t>(width) * height * 3;
  }
};

class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {kXvfb, kXwd, kConvert})
      if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
    char pattern[] = "/tmp/tg-shot-XXXXXX";
    folder = ::mkdtemp(pattern);
    // A copy of the stage without the worker: the program runs alone, its files stay here.
    fs::copy(TG_STAGE_DIR, folder / "stage", fs::copy_options::recursive);
    fs::remove_all(folder / "stage" / "runtime");
    for (const char* place : {"home", "config", "state", "cache", "runtime"})
      fs::create_directories(folder / place);
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    display = StartXvfb();
    ASSERT_GT(display, 0) << "Xvfb did not start";
  }
  void TearDown() override {
    Stop(program);
    Stop(xvfb, 5000);  // a terminated X server removes its lock and socket
    if (!folder.empty()) fs::remove_all(folder);
    // The killed program leaves the channel's block it made under this test's name.
    if (!channel.empty()) ::shm_unlink(channel.c_str());
  }

  int StartXvfb() {
    for (int n = 90 + ::getpid() % 50; n < 200; ++n) {
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
          fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      xvfb = platform::SpawnProcess(
          {kXvfb, {":" + std::to_string(n), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "",
           false});
      const auto socket = "/tmp/.X11-unix/X" + std::to_string(n);
      // Until its socket shows, or it ended without one.
      platform::fakes::Eventually(
          [&] { return fs::exists(socket) || !platform::ChildRunning(xvfb); }, kGuard, 10ms);
      if (fs::exists(socket)) return n;
      Stop(xvfb);
    }
    return 0;
  }
  void StartProgram() {
    std::string x = ":" + std::to_string(display);
    ::setenv("DISPLAY", x.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    channel = "/tg-shot-" + std::to_string(::getpid());
    ::setenv("TUNEGARDEN_KOM_NAME", channel.c_str(), 1);
    program = platform::SpawnProcess({(folder / "stage" / "tunegarden").string(), {},
                                      (folder / "stage").string(), false});
    ASSERT_GT(program, 0);
  }
  // The main window's part of the screen now, also kept as a PNG.
  bool Take(Screenshot& shot, const std::string& png) {
    std::string xwd = (folder / "screen.xwd").string(), ppm = (folder / "window.ppm").string();
    std::string crop = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "+" +
                       std::to_string(kLeft) + "+" + std::to_string(kTop);
    fs::remove(ppm);
    return RunToEnd(kXwd, {"-root", "-silent", "-display", ":" + std::to_string(display), "-out", xwd}) &&
           RunToEnd(kConvert, {"xwd:" + xwd, "-crop", crop, "+repage", "ppm:" + ppm}) &&
           RunToEnd(kConvert, {"ppm:" + ppm, "png:" + png}) && shot.Read(ppm);
  }
  // Pixels of the picture file that differ (by more than a rounding) from the shot at (x, y).
  // corner: the picture's top-left square of that size is left out (the window's rounded
  // corner cuts it off).
  static int Differences(const Screenshot& shot, const std::string& file, int x, int y,
                         int corner = 0) {
    ui::BitmapImage picture;
    if (!picture.Load(file)) return -1;
    int differ = 0;
    for (int py = 0; py < picture.Height(); ++py)
      for (int px = 0; px < picture.Width(); ++px) {
        if (px < corner && py < corner) continue;
        const uint8_t* want = picture.Row(py) + 3 * px;
        const char* got = shot.rgb.data() + (static_cast<size_t>(y + py) * shot.width + x + px) * 3;
        for (int c = 0; c < 3; ++c)
          if (std::abs(static_cast<uint8_t>(got[c]) - want[2 - c]) > 2) {
            ++differ;
            break;
          }
      }
    picture.Free();
    return differ;
  }

  fs::path folder;
  std::string channel;  // the shared-memory channel's name, once the program is started
  int display = 0;
  pid_t xvfb = -1;
  pid_t program = -1;
};

TEST_F(Screenshots, TheMainWindowShowsTheSkin) {
  StartProgram();
  const std::string stage = (folder / "stage").string() + "/";
  const struct {
    const char* file;
    int x, y;
    int corner = 0;
  } regions[] = {{"play_up.bmp", 45, 502},         {"stop_up.bmp", 81, 502},
                 {"back_up.bmp", 9, 502},          {"forward_up.bmp", 117, 502},
                 {"loop_up.bmp", 153, 502},        {"help_up.bmp", 634, 8},
                 {"min_up.bmp", 662, 8},           {"max_up.bmp", 690, 8},
                 {"close_up.bmp", 718, 8},         {"logo.bmp", 0, 1, 12},
                 {"sel_computer.bmp", 9, 68},      {"sel_archive_on.bmp", 9, 88},
                 {"sel_playlists.bmp", 9, 374},    {"heading_archive.bmp", 227, 72}};
  Screenshot shot;
  bool shown = false;
  // Shots are taken until the skin is in one; a minute is only a guard.
  platform::fakes::Eventually(
      [&] {
        return shown = Take(shot, TG_SCREENSHOT_PATH) &&
                       Differences(shot, stage + "play_up.bmp", 45, 502) == 0 &&
                       Differences(shot, stage + "heading_archive.bmp", 227, 72) == 0;
      },
      kGuard, 50ms);
  ASSERT_TRUE(shown) << "the skin did not appear; last screenshot in " << TG_SCREENSHOT_PATH;
  for (const auto& region : regions)
    EXPECT_EQ(Differences(shot, stage + region.file, region.x, region.y, region.corner), 0)
        << region.file;
  // Outside the rounded corner the screen's black shows through the window's shape.
  const char* corner = shot.rgb.data();
  EXPECT_EQ(corner[0] | corner[1] | corner[2], 0);
}

}  // namespace
