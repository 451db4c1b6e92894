// Another client destroys the main window, as `xdotool windowclose` does: the program ends as a
// quit ends it, with its worker told to end and no lock, socket or sound channel left behind;
// with and without a window manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "journey/tests/main_window.h"

// After gtest and the harness: Xlib's macros (None, Window) would clash with their names.
#include <X11/Xlib.h>

namespace journey::main_window {
namespace {

class WindowClosedFromOutside : public MainWindow, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    channel_ = "/tg-journey-closed-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions_);
    session.SetEnvironment("TUNEGARDEN_KOM_NAME", channel_);
  }
  void TearDown() override { ::unlink(("/dev/shm" + channel_).c_str()); }

  std::string RuntimeFiles() const {
    std::string names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(session.RuntimeFolder() / "tunegarden", error))
      names += entry.path().filename().string() + " ";
    return names;
  }

  // The worker's status in the program's channel (slot 1: 30000 bytes from byte 30000).
  std::string StatusText() const {
    std::ifstream in("/dev/shm" + channel_, std::ios::binary);
    std::string slot(30000, '\0');
    in.seekg(30000);
    in.read(slot.data(), static_cast<std::streamsize>(slot.size()));
    return slot.c_str();
  }

  std::string channel_;
  static inline int sessions_ = 0;
};

TEST_P(WindowClosedFromOutside, EndsAsAQuitDoes) {
  if (GetParam() && !session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
  Song("a.wav", {440, 2});
  Open();
  // The worker has reported: it is one the program's end must tell to go.
  ASSERT_TRUE(WaitFor([&] { return StatusText().rfind("#Anfang#", 0) == 0; }, Seconds(60)))
      << session.Output();

  Display* x = session.screen().X();
  XDestroyWindow(x, window.id);
  XSync(x, False);

  ASSERT_TRUE(session.WaitForExit(Seconds(60))) << session.Output();
  const std::string output = session.Output();
  ASSERT_TRUE(session.ExitStatus());
  EXPECT_EQ(*session.ExitStatus(), 0) << output;
  EXPECT_EQ(output.find("X Error"), std::string::npos) << output;
  EXPECT_TRUE(WaitFor([&] { return session.LiveProcesses().empty(); }, Seconds(60)))
      << session.LiveProcesses().size() << " processes left\n" << output;
  EXPECT_TRUE(WaitFor([&] { return RuntimeFiles().empty(); }, Seconds(60))) << "left: " << RuntimeFiles();
  EXPECT_TRUE(WaitFor([&] { return !fs::exists("/dev/shm" + channel_); }, Seconds(60)))
      << "the sound channel /dev/shm" << channel_ << " is left";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowClosedFromOutside, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderOpenbox" : "Bare"; });

}  // namespace
}  // namespace journey::main_window
