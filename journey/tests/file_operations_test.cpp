// File operations from the window: the trash, renaming in place, new folders, copies by drag and
// drop, saving the playlist through the (scripted) save dialog and at exit, and choosing the
// archive folder. zenity is a stand-in script on the program's PATH that answers from a file.
#include <gtest/gtest.h>

#include <fstream>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey {
namespace {

TEST(FileOperations, Look) {
  Session session;
  ASSERT_TRUE(session.Ready()) << session.Problem();
  fs::create_directories(session.MusicFolder() / "Archive/Album");
  ASSERT_TRUE(WriteToneMp3((session.MusicFolder() / "Archive/Album/one.mp3").string(), {440, 3, 0.5}));
  ASSERT_TRUE(WriteToneWav((session.MusicFolder() / "Archive/Album/two.wav").string(), {550, 3, 0.5}));
  ASSERT_TRUE(session.Start());
  auto window = session.WaitForMainWindow();
  ASSERT_TRUE(window) << session.Output();
  WaitFor([] { return false; }, Seconds(2));
  session.SaveScreenshot(window->area, "/tmp/fo/look.png");
  std::cerr << session.Output();
}

}  // namespace
}  // namespace journey
