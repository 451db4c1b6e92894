// Grabbing a CD image into the archive from the record scene, converting files from the lister's
// menu, cancelling a grab and losing the worker mid-job, all through the real program.
#include <gtest/gtest.h>

#include <filesystem>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey {
namespace {

namespace fs = std::filesystem;

TEST(Grab, Explore) {
  Session session;
  ASSERT_TRUE(session.Ready()) << session.Problem();
  const std::string cue =
      WriteCdImage(session.Root().string(), "disc", {{440, 3}, {550, 3}, {660, 3}});
  session.SetCdImages({cue});
  ASSERT_TRUE(session.Start());
  auto window = session.WaitForMainWindow();
  ASSERT_TRUE(window) << session.Output();
  session.screen().WaitForStill(window->area);
  session.input().Click(window->At(646, 50));
  session.screen().WaitForStill(window->area, Seconds(0.5));
  session.screen().Capture(*window).SavePng("/tmp/grab_record.png");
  std::cout << session.Output() << std::endl;
}

}  // namespace
}  // namespace journey
