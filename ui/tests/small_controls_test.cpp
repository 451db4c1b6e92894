// Shell, ClipBoard and TimedEventQueue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ui/clipboard_control.h"
#include "ui/shell_control.h"
#include "ui/tests/control_fixture.h"
#include "ui/tests/test_images.h"
#include "ui/timed_event_queue.h"

namespace ui {
namespace {

// A field without a closing comma takes the whole value, and those after it stay empty. In
// open,a.exe,-x,work the first three fields are closed, so the folder becomes the full text; a
// lone x is its own verb by the same rule.
TEST(ShellExecute, FieldsArriveOnlyWhenACommaFollowsThem) {
  const struct {
    const char* value;
    const char* verb;
    const char* file;
    const char* parameters;
    const char* folder;
  } cases[] = {
      {"open,readme.txt,,,", "open", "readme.txt", "", ""},
      {"open,a.exe,-x,work,", "open", "a.exe", "-x", "work"},
      {"open,readme.txt", "open", "open,readme.txt", "", ""},
      {"open,a.exe,-x,work", "open", "a.exe", "-x", "open,a.exe,-x,work"},
      {"x", "x", "", "", ""},
  };
  for (const auto& c : cases) {
    ShellRequest request = ParseExecuteValue(c.value);
    EXPECT_EQ(request.verb, c.verb) << c.value;
    EXPECT_EQ(request.file, c.file) << c.value;
    EXPECT_EQ(request.parameters, c.parameters) << c.value;
    EXPECT_EQ(request.folder, c.folder) << c.value;
  }
}

// A run of blanks is one break, quotes are dropped but hold their text together, and an empty pair
// still gives an argument. The semicolon is plain text here.
TEST(ShellExecute, ParametersSplitAtBlanksOutsideQuotes) {
  EXPECT_EQ(SplitParameters("-x  \"two words\" ; rm -rf"),
            (std::vector<std::string>{"-x", "two words", ";", "rm", "-rf"}));
  EXPECT_EQ(SplitParameters("\"\""), (std::vector<std::string>{""}));
  EXPECT_TRUE(SplitParameters("   ").empty());
}

// Records spawn requests in place of starting processes. The launcher and the current folder are
// process-wide, so the destructor puts both back; the launcher set here captures this and must not
// outlive the fixture. The old folder is restored in the destructor's body, before the member dir
// is destroyed.
class ShellControl : public test::ControlTest {
 protected:
  ShellControl() {
    Shell::Register(registry);
    SetShellLauncher([this](const platform::SpawnRequest& spawn) { started.push_back(spawn); });
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.File(""));
  }
  ~ShellControl() override {
    std::filesystem::current_path(previous);
    SetShellLauncher([](const platform::SpawnRequest& spawn) { platform::SpawnProcess(spawn); });
  }
  test::TempDir dir;
  std::filesystem::path previous;
  std::vector<platform::SpawnRequest> started;
};

// Four settings give three requests, as the print verb starts nothing. A document or address goes
// to xdg-open as one argument, blank included, and a relative name is made absolute from the
// current folder. The tool is run directly, and $(id) reaches it as plain text because no shell
// expands it.
TEST_F(ShellControl, DocumentsOpenWithTheDesktopAndProgramsRunWithAnArgumentVector) {
  test::WriteBytes(dir.File("tunegarden.html"), "<html></html>");
  test::WriteBytes(dir.File("tool"), "#!/bin/sh\n");
  std::filesystem::permissions(dir.File("tool"), std::filesystem::perms::owner_all);
  Load("(Shell (SH_Shell\n.Typ = Shell\n))\n");
  engines->Set("Shell", "SH_Shell", "Open", "tunegarden.html");
  engines->Set("Shell", "SH_Shell", "Open", "https://example.org/a b");
  engines->Set("Shell", "SH_Shell", "Execute", "open,tool,-x $(id),/tmp,");
  engines->Set("Shell", "SH_Shell", "Execute", "print,tunegarden.html,,,");
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0].program, "xdg-open");
  EXPECT_EQ(started[0].arguments, (std::vector<std::string>{dir.File("tunegarden.html")}));
  EXPECT_EQ(started[1].arguments, (std::vector<std::string>{"https://example.org/a b"}));
  EXPECT_EQ(started[2].program, dir.File("tool"));
  EXPECT_EQ(started[2].arguments, (std::vector<std::string>{"-x", "$(id)"}));
  EXPECT_EQ(started[2].workingFolder, "/tmp");
  EXPECT_TRUE(started[2].detached);
}

class InertControls : public test::ControlTest {
 protected:
  InertControls() {
    ClipBoard::Register(registry);
    TimedEventQueue::Register(registry);
  }
};

TEST_F(InertControls, AcceptEverySettingWithoutEffect) {
  Load("(ClipBoard (CB_Clip\n.X = 1\n))\n(TimedEventQueue (SONG_1\n.X = 2\n))\n");
  const struct {
    const char* type;
    const char* name;
  } controls[] = {{"ClipBoard", "CB_Clip"}, {"TimedEventQueue", "SONG_1"}};
  for (const auto& c : controls) {
    engine::Control& control = Live(c.type, c.name);
    for (const char* attribute : {"Clear", "Copy", "Cut", "Paste", "Visible", "Engine", "Other"})
      engines->Set(c.type, c.name, attribute, "anything");
    base::mousedownevent press;
    EXPECT_FALSE(control.HandleEvent(press)) << c.type;  // no event handler of its own
  }
  EXPECT_EQ(engines->LiveCount(), 2u);  // nothing else was made or reached
  // The loaded value can still be read, although the settings before it had no effect.
  EXPECT_EQ(Get("ClipBoard", "CB_Clip", "X"), "1");
}

}  // namespace
}  // namespace ui
