// The program among the desktop's windows: a quick tip leaves the keyboard with the main window,
// the small visualiser view moves in every start, and a display that goes away ends the program
// cleanly with its worker. The session's X server has no window manager.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "journey/tests/main_window.h"
#include "platform/files/unique_fd.h"

// After gtest and the harness: Xlib's macros (None, Window) would clash with their names.
#include <X11/Xlib.h>

namespace journey::main_window {
namespace {

constexpr Rect kSmallView{42, 397, 145, 90};  // the visualiser's small view (without the meters)

// Pixels of the area that are clearly brighter than black.
int Lit(Session& session, const Rect& area) {
  const Image shot = session.screen().Capture(area);
  return shot.width * shot.height - PixelsOfColour(shot, {0, 0, shot.width, shot.height}, 0, 60);
}

// The tip window takes no keyboard: after it came and went, "-" still lowers the level and F2
// still opens the name field on the chosen row.
TEST_F(MainWindow, KeysStillWorkAfterAQuickTip) {
  const double full = PlayLongToneAtFullLevel();
  ASSERT_GT(full, 0) << Heard();

  session.input().Move(At({kPlay.x + 2, kPlay.y + 2}));
  ASSERT_TRUE(session.screen().WaitForWindow("QuickTip")) << "no tip";
  session.input().Move(At({kLister.x + 100, kLister.y + 200}));
  ASSERT_TRUE(session.screen().WaitForWindowGone("QuickTip")) << "the tip stays";

  EXPECT_TRUE(MinusLowersTheLevel(full))
      << "'-' after a tip: level " << Level() << ", " << full << " before";

  session.input().Click(At(ListerRow(0)));
  Settle(kLister);
  WaitFor([] { return false; }, Seconds(0.6));  // not a double click with the next press
  const Image row = Shot(ListerRowArea(0));
  session.input().Key("F2");
  EXPECT_TRUE(Changes(ListerRowArea(0), row, 50)) << "F2 after a tip opened no name field";
  session.input().Key("Escape");
}

// Under a common window manager (when installed) tips and menus stand unframed and take no keys.
TEST_F(MainWindow, UnderAWindowManagerTipsAndMenusAreUnframedAndTakeNoKeys) {
  if (!session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
  const double full = PlayLongToneAtFullLevel();
  ASSERT_GT(full, 0) << Heard();
  EXPECT_TRUE(window.framed) << "no window manager holds the main window";

  session.input().Move(At({kPlay.x + 2, kPlay.y + 2}));
  auto tip = session.screen().WaitForWindow("QuickTip");
  ASSERT_TRUE(tip) << "no tip";
  EXPECT_FALSE(tip->framed) << "the tip has a frame";
  session.input().Move(At({kLister.x + 100, kLister.y + 200}));
  ASSERT_TRUE(session.screen().WaitForWindowGone("QuickTip")) << "the tip stays";
  EXPECT_TRUE(MinusLowersTheLevel(full))
      << "'-' after a tip: level " << Level() << ", " << full << " before";

  session.input().RightClick(At(ListerRow(0)));
  auto menu = session.screen().WaitForWindow("PopUp");
  ASSERT_TRUE(menu) << "no menu";
  EXPECT_FALSE(menu->framed) << "the menu has a frame";
  session.input().Key("Escape");
  EXPECT_TRUE(session.screen().WaitForWindowGone("PopUp")) << "Escape left the menu open";
}

// The decoration a window manager gives the main window now: "none" when its frame has no
// extents and holds the client at its corner at the client's size; its extents and the client's
// place otherwise; empty while no manager frames it.
std::string Decoration(Session& session) {
  Display* x = session.screen().X();
  const auto shown = session.screen().Find("Wubo Tunegarden");
  if (!shown || !shown->framed) return "";
  ::Window root = 0, frame = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(x, shown->id, &root, &frame, &children, &count)) return "";
  if (children) XFree(children);
  XWindowAttributes outer{}, inner{};
  if (!XGetWindowAttributes(x, frame, &outer) || !XGetWindowAttributes(x, shown->id, &inner))
    return "";
  const auto extents = session.screen().FrameExtents(*shown);
  if (extents == std::array<long, 4>{} && inner.x == 0 && inner.y == 0 &&
      outer.width == inner.width && outer.height == inner.height)
    return "none";
  return "extents " + std::to_string(extents[0]) + "," + std::to_string(extents[1]) + "," +
         std::to_string(extents[2]) + "," + std::to_string(extents[3]) + ", client at " +
         std::to_string(inner.x) + "," + std::to_string(inner.y) + " in a frame of " +
         std::to_string(outer.width) + "x" + std::to_string(outer.height);
}

// The parameter: whether the window manager runs before the program starts, or comes while its
// window shows (a desktop whose manager starts after the programs it brings back, or restarts).
class ManagerFrame : public MainWindow, public ::testing::WithParamInterface<bool> {};

// Under a window manager the skinned main window shows its own title strip alone: every look
// from its first showing on finds no title bar or border of the manager's around it.
TEST_P(ManagerFrame, TheMainWindowHasNoDecorationOfTheManagers) {
  const bool managerFirst = GetParam();
  if (managerFirst && !session.StartWindowManager("openbox"))
    GTEST_SKIP() << "openbox is not installed";
  ASSERT_TRUE(session.Start());
  std::vector<std::string> seen;
  auto look = [&] {
    const std::string now = Decoration(session);
    if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
  };
  std::optional<TopWindow> painted;
  ASSERT_TRUE(WaitFor(
      [&] {
        look();
        return (painted = session.WaitForMainWindow(Seconds(0))).has_value();
      },
      kGuard, std::chrono::milliseconds(1)))
      << session.Output();
  if (!managerFirst) {
    if (!session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(WaitFor([&] { return !Decoration(session).empty(); }))
        << "the manager does not frame the main window";
  }
  window = *session.screen().Find("Wubo Tunegarden");
  Settle();
  look();
  std::string all;
  for (const std::string& one : seen) all += one + "; ";
  EXPECT_EQ(all, "none; ") << "the manager decorates the main window";
}

INSTANTIATE_TEST_SUITE_P(Desktops, ManagerFrame, ::testing::Values(true, false),
                         [](const auto& info) {
                           return info.param ? "ManagerFirst" : "ManagerAfterTheProgram";
                         });

// Full screen takes the keys while it shows; Escape gives them back to the main window.
TEST_F(MainWindow, KeysStillWorkAfterFullScreen) {
  constexpr Point kFullScreen{301, 306};  // in the visualiser's scene
  const double full = PlayLongToneAtFullLevel();
  ASSERT_GT(full, 0) << Heard();

  session.input().Click(At({kSmallView.x + 70, kSmallView.y + 40}));
  Settle({0, 0, 200, 60});
  session.input().Click(At(kFullScreen));
  ASSERT_TRUE(session.screen().WaitForWindow("Visualiser")) << session.Output();
  session.input().Key("Escape");
  ASSERT_TRUE(session.screen().WaitForWindowGone("Visualiser")) << session.Output();

  EXPECT_TRUE(MinusLowersTheLevel(full))
      << "'-' after full screen: level " << Level() << ", " << full << " before";
}

// A message box stands over the main window and whole on the screen, wherever the window is.
TEST_F(MainWindow, AMessageBoxOpensOverTheMainWindow) {
  Song("one.wav", {440, 5});
  Song("taken.wav", {550, 5});
  Open();
  // The window moves towards the lower right, by its title strip.
  session.input().Drag(At({400, 30}), At({600, 200}));
  ASSERT_TRUE(WaitFor([&] {
    auto moved = session.screen().Find(kMainWindowTitle);
    return moved && moved->area.x > window.area.x + 150;
  })) << "the window did not move";
  window = *session.screen().Find(kMainWindowTitle);
  Settle();

  // Renaming the first song to the second's name is refused with a box.
  session.input().Click(At(ListerRow(0)));
  Settle(kLister);
  WaitFor([] { return false; }, Seconds(0.6));  // not a double click with the last press
  const Image row = Shot(ListerRowArea(0));
  session.input().Key("F2");
  ASSERT_TRUE(Changes(ListerRowArea(0), row, 50)) << "F2 opened no name field";
  session.input().Type("taken");
  session.input().Key("Return");
  auto box = session.screen().WaitForWindow("Files and folders");
  ASSERT_TRUE(box) << session.Output();
  const Rect screen = session.screen().Bounds();
  EXPECT_TRUE(window.area.Contains(box->area.Centre()))
      << "box at " << box->area.x << ", " << box->area.y << "; window at " << window.area.x
      << ", " << window.area.y;
  EXPECT_GE(box->area.x, screen.x);
  EXPECT_GE(box->area.y, screen.y);
  EXPECT_LE(box->area.x + box->area.width, screen.x + screen.width);
  EXPECT_LE(box->area.y + box->area.height, screen.y + screen.height);
  EXPECT_TRUE(session.AnswerMessageBox("Files and folders"));
}

// The small view follows the music in every start, and stays lit past the first automatic change
// of effect (about six seconds in), for which a steady tone gives no beat.
TEST_F(MainWindow, TheSmallViewMovesInEveryStart) {
  Song("long.wav", {440, 60, 0.5});
  for (int start = 0; start < 5; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    Open();
    session.input().DoubleClick(At(ListerRow(0)));
    ASSERT_TRUE(Hears(440)) << Heard();
    const Rect view = OnScreen(kSmallView);
    EXPECT_TRUE(WaitFor([&] { return Movement(session.screen(), view) > 200; }))
        << "the small view stands still while the song plays";
    // A tone's spectrum may stand still; dark it must not stay.
    ASSERT_TRUE(WaitFor([&] { return session.WorkerAudio().Seconds() > 10; }));
    EXPECT_TRUE(WaitFor([&] { return Lit(session, view) > 300; }))
        << "the small view went dark while the song plays on";
    session.Stop();
  }
}

// A display that goes away under a playing program ends it, not in a crash: the worker goes
// with it and nothing of the program is left running.
TEST_F(MainWindow, LosingTheDisplayEndsTheProgramAndItsWorker) {
  Song("long.wav", {440, 60, 0.5});
  Open();
  session.input().DoubleClick(At(ListerRow(0)));
  ASSERT_TRUE(Hears(440)) << Heard();

  session.EndDisplay();
  ASSERT_TRUE(session.WaitForExit()) << session.Output();
  const std::string output = session.Output();
  EXPECT_EQ(output.find("double free"), std::string::npos) << output;
  EXPECT_EQ(output.find("corruption"), std::string::npos) << output;
  ASSERT_TRUE(session.ExitStatus());
  EXPECT_LT(*session.ExitStatus(), 128) << "ended by a signal\n" << output;
  EXPECT_TRUE(WaitFor([&] { return session.LiveProcesses().empty(); }))
      << session.LiveProcesses().size() << " processes left\n" << output;
  // Nor is anything left in the runtime folder: no instance socket, no lock file.
  const std::filesystem::path runtime = session.RuntimeFolder() / "tunegarden";
  auto left = [&] {
    std::string names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, error))
      names += entry.path().filename().string() + " ";
    return names;
  };
  EXPECT_TRUE(WaitFor([&] { return left().empty(); })) << "left: " << left();
}

// Another local user made the sound channel's block first (world-writable). A box on the
// screen names its file and owner before anything starts: no main window, no worker; the
// program ends once the box is answered and leaves the other user's block alone.
TEST(SoundChannel, AnotherUsersChannelIsSaidInABoxAndNothingStarts) {
  passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root to give a block to nobody";
  Session session;
  ASSERT_TRUE(session.Ready()) << session.Problem();
  const std::string channel = "/tg-journey-foreign-" + std::to_string(::getpid());
  platform::UniqueFd fd(::shm_open(channel.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666));
  ASSERT_TRUE(fd);
  const struct Made {  // the block goes however the test ends
    const std::string& name;
    ~Made() { ::shm_unlink(name.c_str()); }
  } made{channel};
  ASSERT_EQ(::ftruncate(fd.Get(), 210000), 0);
  ASSERT_EQ(::fchown(fd.Get(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::fchmod(fd.Get(), 0666), 0);
  fd.Reset();
  session.SetEnvironment("TUNEGARDEN_KOM_NAME", channel);

  ASSERT_TRUE(session.Start());
  EXPECT_TRUE(session.AnswerMessageBox("Sound channel")) << session.Output();
  EXPECT_FALSE(session.screen().Find("Wubo Tunegarden")) << "the main window opened";
  ASSERT_TRUE(session.WaitForExit()) << session.Output();
  EXPECT_EQ(session.ExitStatus(), 1);
  const std::string output = session.Output();
  EXPECT_NE(output.find("/dev/shm" + channel + " belongs to the user nobody"), std::string::npos)
      << output;
  EXPECT_TRUE(session.LiveProcesses().empty()) << "a worker was started\n" << output;
  struct stat st {};
  EXPECT_EQ(::stat(("/dev/shm" + channel).c_str(), &st), 0) << "the other user's block was removed";
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
}

}  // namespace
}  // namespace journey::main_window
