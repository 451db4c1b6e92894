/*
 * Tests the installer's terminal side with string streams in place of the terminal: first the
 * prompt that stands in for a message box, then a whole console session on a form.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "install/console_form.h"
#include "install/prompt_box.h"
#include "install/tests/installer_fixture.h"
#include "platform/fakes/scripted_message_box.h"

namespace install {
namespace {

using platform::BoxAnswer;
using platform::BoxButtons;

TEST(PromptMessageBox, AnswersFromTheTerminal) {
  struct Case { const char* input; BoxButtons buttons; BoxAnswer answer; };
  // "maybe" starts neither word, so the next line decides. An empty line counts only where there
  // is a single button, and empty input gives None.
  const Case cases[] = {{"y\n", BoxButtons::YesNo, BoxAnswer::Yes},
                        {"NO\n", BoxButtons::YesNo, BoxAnswer::No},
                        {"maybe\nn\n", BoxButtons::YesNo, BoxAnswer::No},
                        {"\n", BoxButtons::Ok, BoxAnswer::Ok},
                        {"\nyes\n", BoxButtons::YesNo, BoxAnswer::Yes},
                        {"", BoxButtons::YesNo, BoxAnswer::None}};
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    PromptMessageBox box(in, out, false);
    EXPECT_EQ(box.Show({"Title", "Line one\rLine two", platform::BoxIcon::Warning, c.buttons}),
              c.answer)
        << c.input;
    EXPECT_NE(out.str().find("== Title ==\nLine one\nLine two\n"), std::string::npos);
  }
}

class ConsoleFormTest : public ::testing::Test, public testing::InstallerFixture {};

TEST_F(ConsoleFormTest, CommandsChooseFoldersEditThePathAndQuit) {
  testing::WriteText(runtime + "inst", testing::InstText({{5, "TG"}, {12, scratch / "a"}}));
  platform::MakeFolders(scratch / "a/x", 0755);
  platform::MakeFolders(scratch / "a/y", 0755);
  platform::ScriptedMessageBox boxes;
  // One answer for each "q" below: No keeps the form open, Yes ends it.
  boxes.Answer(BoxAnswer::No);
  boxes.Answer(BoxAnswer::Yes);
  InstForm form(Context());
  form.Load("");
  // Goes into y, back up, then into x, which is why the folder list ends at a/x. The "p" line
  // changes the path text alone, and the line after the second "q" comes too late to matter.
  std::istringstream in("2\n..\n1\np /typed/path\nq\nq\nnever read\n");
  std::ostringstream out;
  RunConsoleForm(form, in, out);
  EXPECT_TRUE(form.Ended());
  EXPECT_EQ(form.DirList(), scratch / "a/x");
  EXPECT_EQ(form.Text1(), "/typed/path");
  EXPECT_EQ(boxes.Shown().size(), 2u);
  EXPECT_NE(out.str().find("  2  y\n"), std::string::npos);
}

}  // namespace
}  // namespace install
