/*
 * Tests the form's logic without a window, on scratch folders and a made-up text file. Most tests
 * write the files that Load reads, load a form, act on it as a user would, and compare its path,
 * folder list and captions.
 */
#include "install/inst_form.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "install/tests/installer_fixture.h"
#include "platform/fakes/scripted_message_box.h"

namespace install {
namespace {

using testing::InstallerFixture;
using testing::InstText;
using testing::WriteText;

// Text 5 is the program folder's name and text 12 the default parent. Texts not given read as "t"
// and their number, hence captions like "t2". A test may overwrite these files, but has to do so
// before Load.
class InstFormTest : public ::testing::Test, public InstallerFixture {
 protected:
  void SetUp() override {
    WriteText(runtime + "inst", InstText({{5, "Tunegarden"}, {12, scratch / "apps"}}));
    platform::MakeFolders(scratch / "apps", 0755);
  }
  void Record(const std::string& text) { WriteText(state + "wubomp3.inf", text); }
};

// With no record the path is text 12 with text 5 below it. The list stays at the parent, as the
// program folder does not exist yet.
TEST_F(InstFormTest, DefaultPathProposesTheProgramFolderInTheParent) {
  InstForm form(Context());
  ASSERT_EQ(form.Load(""), InstForm::StartMode::ShowForm);
  EXPECT_EQ(form.Text1(), scratch / "apps/Tunegarden");
  EXPECT_EQ(form.DirList(), scratch / "apps");
  EXPECT_EQ(form.Caption("insta"), "t2");
  EXPECT_EQ(form.Caption("Frame"), " t1 ");
  EXPECT_EQ(form.Caption("Label3"), "t28");
}

// The recorded folder is not named like the program folder, so that name is added below it.
TEST_F(InstFormTest, RecordedFolderGetsTheProgramFolderInside) {
  platform::MakeFolders(scratch / "music/old", 0755);
  Record("\"" + scratch / "music/old/" + "\"\r\n");
  InstForm form(Context());
  form.Load("");
  EXPECT_EQ(form.DirList(), scratch / "music/old");
  EXPECT_EQ(form.Text1(), scratch / "music/old/Tunegarden");
}

// The names are compared without regard to case: "tunegarden" already counts as the program
// folder, and no second level is added.
TEST_F(InstFormTest, RecordedProgramFolderIsKeptAsItIs) {
  platform::MakeFolders(scratch / "music/tunegarden", 0755);
  Record("\"" + scratch / "music/tunegarden/" + "\"\r\n");
  InstForm form(Context());
  form.Load("");
  EXPECT_EQ(form.Text1(), scratch / "music/tunegarden");
}

// Neither "gone" nor "deeper" exists, so the form climbs to the nearest existing folder, the
// scratch folder. A record of just "/" is passed over in favour of the default parent.
TEST_F(InstFormTest, MissingLevelsAreSkippedAndShortRecordIgnored) {
  Record("\"" + scratch / "gone/deeper/" + "\"\r\n");
  InstForm form(Context());
  form.Load("");
  EXPECT_EQ(form.DirList(), scratch.Path());
  EXPECT_EQ(form.Text1(), scratch / "Tunegarden");

  Record("\"/\"");
  InstForm shortRecord(Context());
  shortRecord.Load("");
  EXPECT_EQ(shortRecord.Text1(), scratch / "apps/Tunegarden");
}

TEST_F(InstFormTest, ChoosingAFolderProposesOrKeepsTheProgramFolder) {
  platform::MakeFolders(scratch / "x/TUNEGARDEN", 0755);
  InstForm form(Context());
  form.Load("");
  form.ChangeDirList(scratch / "x");
  EXPECT_EQ(form.Text1(), scratch / "x/Tunegarden");
  form.ChangeDirList(scratch / "x/TUNEGARDEN");
  EXPECT_EQ(form.Text1(), scratch / "x/TUNEGARDEN");
  // A folder that does not exist leaves the list where it was.
  form.ChangeDirList(scratch / "x/missing");
  EXPECT_EQ(form.DirList(), scratch / "x/TUNEGARDEN");
}

TEST_F(InstFormTest, FreeSpaceTextOfTheDrive) {
  WriteText(runtime + "inst", InstText({{7, "Free space"}, {9, "Drive"}, {10, ": "}, {11, "MB"}}));
  InstForm form(Context());
  form.Load("");
  form.Activate();
  // Text 7, two line breaks, then text 9, the drive letter, text 10, the free megabytes and text
  // 11.
  EXPECT_EQ(form.Info1(), "Free space\r\rDrive C: 1234 MB");
  // Drives are asked for by number from A = 0, so C is 2.
  EXPECT_EQ(freeAsked.back(), 2);
}

// The size announced is what the list copies from the medium (rounded up to whole megabytes),
// whatever else lies on the medium.
TEST_F(InstFormTest, NeededSpaceIsWhatTheListCopies) {
  WriteText(runtime + "inst", InstText({{7, "Needs %d MB."}, {9, "Drive"}, {10, ": "}, {11, "MB"}}));
  platform::MakeFolders(medium + "data", 0755);
  WriteText(medium + "unlisted", std::string(3 << 20, 'x'));
  WriteText(medium + "data/song", std::string((1 << 20) + 1, 'x'));
  WriteText(medium + "tunegarden", std::string(1 << 20, 'x'));
  // Five entries follow the count. Only data/song (1 MB and one byte) and tunegarden (1 MB) add to
  // the size: 2 MB and one byte, rounded up to 3. The folder, the missing file and the path
  // leading out of the medium add nothing; counting "unlisted" would give 6.
  WriteText(runtime + "iliste", "5\r\n#data\r\ndata/song\r\ntunegarden\r\nmissing\r\n../unlisted\r\n");
  InstForm form(Context());
  form.Load("");
  form.Activate();
  EXPECT_EQ(form.Info1(), "Needs 3 MB.\r\rDrive C: 1234 MB");
}

// The typed path is carried over below the new volume's folder, so "/apps/Tunegarden" becomes
// usb/apps/Tunegarden. The list shows usb/apps, the deepest level that exists there. A lower-case
// letter selects the drive too, and E is asked for as number 4.
TEST_F(InstFormTest, ChangingTheDriveMovesThePathOntoIt) {
  platform::MakeFolders(scratch / "usb/apps", 0755);
  InstallerContext context = Context();
  context.volumes.push_back({'E', scratch / "usb", platform::VolumeKind::Removable, "", "", "vfat"});
  InstForm form(context);
  form.Load("");
  form.EditPath("/apps/Tunegarden");
  form.ChangeDrive('e');
  EXPECT_EQ(form.Drive(), 'E');
  EXPECT_EQ(freeAsked.back(), 4);
  EXPECT_EQ(form.DirList(), scratch / "usb/apps");
  EXPECT_EQ(form.Text1(), scratch / "usb/apps/Tunegarden");
}

// Case and surrounding blanks do not matter, but the argument must be just "d"; "dd" shows the
// form. The caption stays empty because the form is not filled in when uninstalling.
TEST_F(InstFormTest, CommandLineDUninstallsWithoutTheForm) {
  for (const char* line : {"d", "D", " d "}) {
    InstForm form(Context());
    EXPECT_EQ(form.Load(line), InstForm::StartMode::Uninstall) << line;
    EXPECT_EQ(form.Caption("insta"), "");
  }
  InstForm form(Context());
  EXPECT_EQ(form.Load("dd"), InstForm::StartMode::ShowForm);
}

TEST_F(InstFormTest, MissingTextFileLeavesTextsEmpty) {
  ::unlink((runtime + "inst").c_str());
  InstForm form(Context());
  EXPECT_EQ(form.Load(""), InstForm::StartMode::ShowForm);
  EXPECT_EQ(form.Caption("insta"), "");
  // The frame caption is text 1 between two blanks, so an empty text leaves the blanks.
  EXPECT_EQ(form.Caption("Frame"), "  ");
}

// Key 27 is Escape, and 115 with shift 4 is Alt+F4. F4 alone or with another shift value asks
// nothing, and after a question only Yes ends the form.
TEST_F(InstFormTest, EscapeAndAltF4AskBeforeEnding) {
  struct Case { int key, shift; bool asks; platform::BoxAnswer answer; bool ends; };
  const Case cases[] = {{27, 0, true, platform::BoxAnswer::Yes, true},
                        {27, 0, true, platform::BoxAnswer::No, false},
                        {115, 4, true, platform::BoxAnswer::Yes, true},
                        {115, 0, false, platform::BoxAnswer::Yes, false},
                        {115, 1, false, platform::BoxAnswer::Yes, false}};
  for (const Case& c : cases) {
    // A new box for each case, so the count below covers this key press alone.
    platform::ScriptedMessageBox boxes;
    boxes.Answer(c.answer);
    InstForm form(Context());
    form.Load("");
    form.KeyDown(c.key, c.shift);
    EXPECT_EQ(form.Ended(), c.ends) << c.key << "," << c.shift;
    // ASSERT rather than EXPECT, since the lines below index the first box shown and must not run
    // when there is none.
    ASSERT_EQ(boxes.Shown().size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(boxes.Shown()[0].text, "t21");
      EXPECT_EQ(boxes.Shown()[0].caption, "t1");
      EXPECT_EQ(boxes.Shown()[0].buttons, platform::BoxButtons::YesNo);
    }
  }
}

}  // namespace
}  // namespace install
