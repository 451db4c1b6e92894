// The copy's progress window among the desktop's windows, and a display that goes away while
// something is open over the main window (the help box, a question, a copy with its progress
// window, a box while another program has the keyboard): the program ends as it does with
// nothing open, its end said once, with no lock, socket or sound channel left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "journey/tests/main_window.h"

// After gtest and the harness: Xlib's macros (None, Window) would clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace journey::main_window {
namespace {

// xdg-open's own answer when nothing on the desktop shows web pages: F1 then opens a box.
constexpr const char* kNoViewer =
    "#!/bin/sh\n"
    "echo 'xdg-open: no method available for opening' \"$1\" >&2\n"
    "exit 3\n";
constexpr const char* kDisplayGone = "the display has gone";
constexpr int kKilobytesPerSecond = 4000;

// Another program's plain window (xlogo, titled "xlogo"), a process of its own on the session's
// display; ended with the test, or with the display.
class PlainClient {
 public:
  explicit PlainClient(const std::string& display) {
    const std::string variable = "DISPLAY=" + display;
    char* arguments[] = {const_cast<char*>("xlogo"), const_cast<char*>("-geometry"),
                         const_cast<char*>("100x80+10+10"), nullptr};
    char* environment[] = {const_cast<char*>(variable.c_str()), nullptr};
    if (::posix_spawnp(&process_, "xlogo", nullptr, nullptr, arguments, environment) != 0)
      process_ = -1;
  }
  ~PlainClient() {
    if (process_ <= 0) return;
    ::kill(process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
  }
  PlainClient(const PlainClient&) = delete;
  PlainClient& operator=(const PlainClient&) = delete;
  bool Started() const { return process_ > 0; }

 private:
  pid_t process_ = -1;
};

// A journey whose program copies a big song onto a slow folder ("New" in the archive), on its
// own sound channel so that the channel's block can be looked for.
class OverTheMainWindow : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    channel_ = "/tg-journey-display-" + std::to_string(::getpid()) + "-" +
               std::to_string(++sessions_);
    session.SetEnvironment("TUNEGARDEN_KOM_NAME", channel_);
    session.PutTool("xdg-open", kNoViewer);
  }
  void TearDown() override { ::unlink(("/dev/shm" + channel_).c_str()); }

  // The song and the slow folder; opens the program on the archive.
  void OpenWithBigSong() {
    target_ = archive / "New";
    fs::create_directories(target_);
    session.SetEnvironment("LD_PRELOAD", TG_SLOW_IO_SHIM);
    session.SetEnvironment("TG_SLOW_DIR", target_.string());
    session.SetEnvironment("TG_SLOW_WRITE_KBPS", std::to_string(kKilobytesPerSecond));
    session.SetEnvironment("TG_SLOW_WRITE_THROUGH", "1");
    Song("big.wav", {440, 240, 0.5});  // 42 MB: ten seconds on this folder
    Open();
  }
  // Drags the song onto "New"; the progress window once the copy runs.
  std::optional<TopWindow> StartCopy() {
    session.input().Drag(At(ListerRow(0)), ArchiveTreeRow(0));
    return session.screen().WaitForWindow("Copy");
  }
  bool CopyEnded() const { return fs::exists(target_ / "big.wav"); }

  // Ends the display and checks that the program went as without anything open.
  void EndDisplayAndCheckTheEnd() {
    session.EndDisplay();
    ASSERT_TRUE(session.WaitForExit()) << session.Output();
    const std::string output = session.Output();
    ASSERT_TRUE(session.ExitStatus());
    EXPECT_LT(*session.ExitStatus(), 128) << "ended by a signal\n" << output;
    EXPECT_EQ(Count(output, kDisplayGone), 1u) << output;
    EXPECT_TRUE(WaitFor([&] { return session.LiveProcesses().empty(); }))
        << session.LiveProcesses().size() << " processes left\n" << output;
    const fs::path runtime = session.RuntimeFolder() / "tunegarden";
    auto left = [&] {
      std::string names;
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(runtime, error))
        names += entry.path().filename().string() + " ";
      return names;
    };
    EXPECT_TRUE(WaitFor([&] { return left().empty(); })) << "left: " << left();
    EXPECT_TRUE(WaitFor([&] { return !fs::exists("/dev/shm" + channel_); }))
        << "the sound channel /dev/shm" << channel_ << " is left";
  }

  std::string channel_;
  fs::path target_;
  static inline int sessions_ = 0;
};

// The parameter: what is open (an index into kOpened), and the round (a race shows in some
// rounds only).
class DisplayLoss : public OverTheMainWindow,
                    public ::testing::WithParamInterface<std::tuple<int, int>> {
 public:
  void OpenHelpBox() {
    Song("a.wav", {440, 2});
    Open();
    session.input().Move(At({400, 300}));
    session.input().Key("F1");
    ASSERT_TRUE(session.screen().WaitForWindow("Help")) << session.Output();
  }
  void OpenQuestion() {
    Song("a.wav", {440, 2});
    Open();
    session.input().Click(At(ListerRow(0)));
    Settle(kLister);
    session.input().Key("Delete", kShift);
    ASSERT_TRUE(session.screen().WaitForWindow("Files and folders"))
        << session.Output();
  }
  // A song that cannot be played, started just before the user gives another program's window
  // the keyboard: its box opens while that window has it.
  void OpenPlayBoxWhileAnotherProgramHasTheKeyboard() {
    std::ofstream(archive / "a.mp3") << "not a song\n";
    Open();
    other_ = std::make_unique<PlainClient>(DisplayString(session.screen().X()));
    ASSERT_TRUE(other_->Started()) << "xlogo could not be started";
    const auto plain = session.screen().WaitForWindow("xlogo");
    ASSERT_TRUE(plain) << "xlogo shows no window";
    session.input().DoubleClick(At(ListerRow(0)));
    session.input().Focus(*plain);
    ASSERT_TRUE(WaitFor([&] { return session.screen().HasKeyboard(*plain); }));
    ASSERT_TRUE(session.screen().WaitForWindow("Play")) << session.Output();
  }
  void OpenPlayBoxWhileAnotherProgramHasTheKeyboardUnderAWindowManager() {
    if (!session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
    OpenPlayBoxWhileAnotherProgramHasTheKeyboard();
  }
  void OpenCopy() {
    OpenWithBigSong();
    ASSERT_TRUE(StartCopy()) << "no progress window\n" << session.Output();
    ASSERT_FALSE(CopyEnded()) << "the copy ended before the display went";
  }
  // The keyboard loan watches otherwise under a window manager.
  void OpenCopyUnderAWindowManager() {
    if (!session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
    OpenCopy();
  }

 private:
  std::unique_ptr<PlainClient> other_;
};

struct Opened {
  const char* name;
  void (DisplayLoss::*open)();
};
const Opened kOpened[] = {{"HelpBox", &DisplayLoss::OpenHelpBox},
                          {"Question", &DisplayLoss::OpenQuestion},
                          {"Copy", &DisplayLoss::OpenCopy},
                          {"CopyUnderOpenbox", &DisplayLoss::OpenCopyUnderAWindowManager},
                          {"PlayBoxWhileAnotherProgramHasTheKeyboard",
                           &DisplayLoss::OpenPlayBoxWhileAnotherProgramHasTheKeyboard},
                          {"PlayBoxWhileAnotherProgramHasTheKeyboardUnderOpenbox",
                           &DisplayLoss::
                               OpenPlayBoxWhileAnotherProgramHasTheKeyboardUnderAWindowManager}};

TEST_P(DisplayLoss, EndsAsWithNothingOpen) {
  (this->*kOpened[std::get<0>(GetParam())].open)();
  if (HasFatalFailure() || IsSkipped()) return;
  EndDisplayAndCheckTheEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, DisplayLoss,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kOpened))),
                       ::testing::Range(0, 4)),
    [](const auto& info) {
      return std::string(kOpened[std::get<0>(info.param)].name) + "_" +
             std::to_string(std::get<1>(info.param) + 1);
    });

// Under a window manager a click on the main window during a copy leaves the progress window
// above it: the window names the main window as the one it belongs to.
TEST_F(OverTheMainWindow, TheProgressWindowStaysAboveTheMainWindowUnderAWindowManager) {
  if (!session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
  OpenWithBigSong();
  const auto progress = StartCopy();
  ASSERT_TRUE(progress) << "no progress window\n" << session.Output();

  ::Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(session.screen().X(), progress->id, &owner));
  EXPECT_EQ(owner, window.id) << "the progress window does not name the main window";

  // A press on the main window's empty lister rows below the progress window (it does nothing).
  ASSERT_LT(progress->area.y + progress->area.height, At(ListerRow(20)).y);
  session.input().Click(At(ListerRow(20)));
  auto above = [&] {
    int main = -1, copy = -1, at = 0;
    for (const TopWindow& shown : session.screen().Windows()) {
      if (shown.id == window.id) main = at;
      if (shown.id == progress->id) copy = at;
      ++at;
    }
    return main >= 0 && copy > main;
  };
  // The manager hands the main window the keys and restacks on the press. Once the program has
  // read and acted on what followed (two pings answered) and the manager has done all it was
  // handed before (a round trip), the progress window must still be above.
  ASSERT_TRUE(WaitFor([&] { return session.screen().HasKeyboard(window); }))
      << "the press did not reach the main window";
  ASSERT_TRUE(session.screen().PingProgram(window)) << "the program does not answer";
  ASSERT_TRUE(session.screen().PingProgram(window)) << "the program does not answer";
  ASSERT_TRUE(session.screen().ManagerRoundTrip()) << "the window manager does not answer";
  EXPECT_TRUE(above()) << "the progress window went behind the main window";
  EXPECT_FALSE(CopyEnded()) << "the copy ended before the stacking was looked at";
}

}  // namespace
}  // namespace journey::main_window
