// Another client destroys the main window, as `xdotool windowclose` does: the program ends as a
// quit ends it, with its worker told to end and no lock, socket or sound channel left behind;
// with and without a window manager, and while it copies (the copy ends whole first).
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "journey/tests/main_window.h"

// After gtest and the harness: Xlib's macros (None, Window) would clash with their names.
#include <X11/Xlib.h>

namespace journey::main_window {
namespace {

class WindowClosedFromOutside : public MainWindow {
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

  // Waits until the worker has reported: it is then one the program's end must tell to go.
  void WaitForTheWorker() {
    ASSERT_TRUE(WaitFor([&] { return StatusText().rfind("#Anfang#", 0) == 0; }))
        << session.Output();
  }
  // As `xdotool windowclose` does it.
  void DestroyMainWindow() {
    Display* x = session.screen().X();
    XDestroyWindow(x, window.id);
    XSync(x, False);
  }
  // The program ended as a quit ends it: by itself, with code 0, leaving nothing behind.
  void CheckEndedAsAQuit() {
    ASSERT_TRUE(session.WaitForExit()) << session.Output();
    const std::string output = session.Output();
    ASSERT_TRUE(session.ExitStatus());
    EXPECT_EQ(*session.ExitStatus(), 0) << output;
    EXPECT_EQ(output.find("X Error"), std::string::npos) << output;
    EXPECT_TRUE(WaitFor([&] { return session.LiveProcesses().empty(); }))
        << session.LiveProcesses().size() << " processes left\n" << output;
    EXPECT_TRUE(WaitFor([&] { return RuntimeFiles().empty(); })) << "left: " << RuntimeFiles();
    EXPECT_TRUE(WaitFor([&] { return !fs::exists("/dev/shm" + channel_); }))
        << "the sound channel /dev/shm" << channel_ << " is left";
  }

  std::string channel_;
  static inline int sessions_ = 0;
};

class OnDesktops : public WindowClosedFromOutside, public ::testing::WithParamInterface<bool> {};

TEST_P(OnDesktops, EndsAsAQuitDoes) {
  if (GetParam() && !session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
  Song("a.wav", {440, 2});
  Open();
  WaitForTheWorker();
  DestroyMainWindow();
  CheckEndedAsAQuit();
}

// Mid-copy the copy goes on under its progress window to its end, whole; then the program ends.
TEST_F(WindowClosedFromOutside, MidCopyTheCopyEndsWholeFirst) {
  const fs::path target = archive / "New";
  fs::create_directories(target);
  session.SetEnvironment("LD_PRELOAD", TG_SLOW_IO_SHIM);
  session.SetEnvironment("TG_SLOW_DIR", target.string());
  session.SetEnvironment("TG_SLOW_WRITE_KBPS", "4000");
  session.SetEnvironment("TG_SLOW_WRITE_THROUGH", "1");
  const std::string song = Song("big.wav", {440, 240, 0.5});  // 42 MB: ten seconds there
  Open();
  WaitForTheWorker();
  session.input().Drag(At(ListerRow(0)), ArchiveTreeRow(0));
  ASSERT_TRUE(session.screen().WaitForWindow("Copy")) << session.Output();
  ASSERT_FALSE(fs::exists(target / "big.wav")) << "the copy ended before the window went";
  DestroyMainWindow();
  CheckEndedAsAQuit();
  ASSERT_TRUE(fs::exists(target / "big.wav"));
  EXPECT_EQ(fs::file_size(target / "big.wav"), fs::file_size(song));
}

INSTANTIATE_TEST_SUITE_P(WindowClosedFromOutside, OnDesktops, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderOpenbox" : "Bare"; });

}  // namespace
}  // namespace journey::main_window
