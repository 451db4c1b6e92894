// The help page's opener: every way it can fail ends in one box naming the page; an opener that
// ends well, or is still showing the page after a while, says nothing.
#include "engine/help_page.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/class_registry.h"
#include "engine/control_engine.h"
#include "engine/texte.h"
#include "engine/window_proc.h"
#include "platform/fakes/fake_window_backend.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/places/places.h"
#include "test_support.h"
#include "platform/fakes/eventually.h"

namespace engine {
namespace {

class HelpPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shell() = ShellServices();
    system = std::make_unique<platform::WindowSystem>(
        std::make_unique<platform::FakeWindowBackend>(clock), clock);
    platform::WindowSystem::SetCurrent(system.get());
    Texte::Register(ClassRegistry::Global());
    enginetest::ParseInto(TheEngine().MainDatabase(), R"(
(Texte (T_Texte
(HelpNotOpened
.Type = Error
.Header = Help
.Text = Not opened: %s
)
))
)");
    ASSERT_EQ(::mkdir("bin", 0755), 0);
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    ::setenv("PATH", (folder.Path() + "/bin").c_str(), 1);
    page = folder.Path() + "/" + kHelpFile;
  }
  void TearDown() override {
    ::setenv("PATH", oldPath.c_str(), 1);
    platform::WindowSystem::SetCurrent(nullptr);
    TheEngine().Teardown();
  }

  void Opener(const std::string& script) {
    folder.Write("bin/xdg-open", "#!/bin/sh\n" + script + "\n");
    ::chmod("bin/xdg-open", 0755);
  }
  // Looks at the opener as the ticks do until it is no longer watched. The program's clock
  // stands still meanwhile, so only the opener's own end stops the watch; a minute of real time
  // is only a guard.
  void WatchUntilDone() {
    CheckHelpOpened();
    platform::fakes::Eventually(
        [] {
          if (!HelpOpenerWatched()) return true;
          CheckHelpOpened();
          return false;
        },
        platform::fakes::kGuard, std::chrono::milliseconds(10));
  }
  // Waits until the opener that wrote its process id into `file` has ended (a minute at most).
  static bool OpenerEnded(const std::string& file) {
    return platform::fakes::Eventually(
        [&file] {
          std::ifstream in(file);
          std::string pid;
          const bool named = std::getline(in, pid) && !pid.empty() && in.good();
          return named && !Running(pid);
        },
        platform::fakes::kGuard, std::chrono::milliseconds(10));
  }
  // Whether the process runs: not gone, and not ended waiting to be reaped.
  static bool Running(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
  }
  // The boxes shown from the `from`th on, as "caption: text".
  std::vector<std::string> Texts(size_t from = 0) const {
    std::vector<std::string> texts;
    for (size_t i = from; i < boxes.Shown().size(); ++i)
      texts.push_back(boxes.Shown()[i].caption + ": " + boxes.Shown()[i].text);
    return texts;
  }

  enginetest::ScratchFolder folder;
  platform::ManualClock clock;
  std::unique_ptr<platform::WindowSystem> system;
  platform::ScriptedMessageBox boxes;
  std::string oldPath, page;
};

TEST_F(HelpPageTest, EveryFailureShowsOneBoxNamingThePage) {
  const struct {
    const char* what;
    bool pagePresent;
    const char* opener;  // nullptr: none on the PATH
  } cases[] = {
      {"no viewer", true, "exit 3"},
      {"the opener killed", true, "kill -9 $$"},
      {"no opener", true, nullptr},
      {"no page", false, "exit 0"},
  };
  for (const auto& c : cases) {
    const size_t shown = boxes.Shown().size();
    ::unlink("bin/xdg-open");
    ::unlink(kHelpFile);
    if (c.pagePresent) folder.Write(kHelpFile, "<html></html>");
    if (c.opener) Opener(c.opener);
    OpenHelp();
    WatchUntilDone();
    EXPECT_FALSE(HelpOpenerWatched()) << c.what;
    // Without a page of the user's, the box names where the program's own page belongs.
    const std::string named =
        c.pagePresent ? page : platform::Places::Get().ProgramFolder() + "/" + kHelpFile;
    EXPECT_EQ(Texts(shown), std::vector<std::string>{"Help: Not opened: " + named}) << c.what;
  }
}

TEST_F(HelpPageTest, AnOpenerThatEndsWellOrKeepsShowingThePageSaysNothing) {
  folder.Write(kHelpFile, "<html></html>");
  Opener("exit 0");
  OpenHelp();
  WatchUntilDone();
  EXPECT_FALSE(HelpOpenerWatched());
  // xdg-open may stay with the viewer it started: after ten seconds it is left alone, and its
  // later failure is no longer the page's. This one fails only once the test lets it go (or
  // its folder is gone).
  Opener("echo $$ > opener.pid\n"
         "while [ ! -e go ] && [ -e opener.pid ]; do sleep 0.01; done\n"
         "exit 3");
  OpenHelp();
  clock.Advance(9000);
  CheckHelpOpened();
  EXPECT_TRUE(HelpOpenerWatched());
  clock.Advance(1000);
  CheckHelpOpened();
  EXPECT_FALSE(HelpOpenerWatched());
  folder.Write("go", "");
  // The program's next look comes after the failure it must not report.
  ASSERT_TRUE(OpenerEnded("opener.pid")) << "the opener never ended";
  CheckHelpOpened();
  EXPECT_TRUE(Texts().empty());
}

}  // namespace
}  // namespace engine
