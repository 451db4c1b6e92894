/*
 * Runs whole installations in a scratch folder and checks what they leave: files, folders, the
 * record, the menu group and the start request. A test writes the list, queues the answer to the
 * closing question, loads a form, types a path into it and calls Install, which reaches its
 * services through the form's context. The message boxes are scripted and process starts are only
 * recorded, so nothing is launched. Later runs in one test see the folders and the record of
 * earlier ones, and some tests depend on that.
 */
#include "install/installation.h"

#include "install/install_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <thread>

#include "install/tests/installer_fixture.h"
#include "platform/fakes/eventually.h"
#include "platform/fakes/fake_window_backend.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/fakes/slow_reads.h"
#include "platform/windows/window_system.h"

namespace install {
namespace {

using testing::FileExists;
using testing::InstallerFixture;
using testing::InstText;
using testing::ReadText;
using testing::WriteText;

// The fixture base supplies the folders and the recording context; this class adds the scripted
// boxes and owns the form, which stays alive after Install so that its texts and state can be
// checked.
class InstallationTest : public ::testing::Test, public InstallerFixture {
 protected:
  void SetUp() override {
    WriteText(runtime + "inst", InstText({{5, "Tunegarden"}, {14, "Help"}, {15, "Uninstall"},
                                          {16, "Copying"}, {17, "done"}, {18, "File"},
                                          {19, "To"}}));
    platform::MakeFolders(medium + "runtime", 0755);
    // Written first and made read-only afterwards, since the mode 0555 would refuse an ordinary
    // user's write. The test of read-only files depends on this mode.
    WriteText(medium + "tunegarden", "program");
    ::chmod((medium + "tunegarden").c_str(), 0555);
    WriteText(medium + "runtime/zazodur", "worker");
    WriteText(medium + "tunegarden.html", "help");
  }

  // A test that never calls this has no list at all, which is a case of its own below.
  void List(const std::string& text) { WriteText(runtime + "iliste", text); }

  // The answer is queued before Install because the box is asked for during that call, and the
  // path is typed after Load so that loading cannot replace it. The pointer given through "keep"
  // belongs to form_ and dies with the next RunInstall.
  InstallOutcome RunInstall(const std::string& typedPath, platform::BoxAnswer answer,
                            InstForm** keep = nullptr) {
    boxes_.Answer(answer);
    form_ = std::make_unique<InstForm>(Context());
    form_->Load("");
    form_->EditPath(typedPath);
    if (keep) *keep = form_.get();
    return Install(*form_);
  }

  platform::ScriptedMessageBox boxes_;
  std::unique_ptr<InstForm> form_;
};

TEST_F(InstallationTest, CopiesTheListRecordsThePathAndStartsTheProgram) {
  // Five entries under a count of 6. Backslashes in an entry become slashes, and "#" marks a
  // folder to make instead of a file to copy.
  List("6\r\n#runtime\r\ntunegarden\r\nruntime\\zazodur\r\ntunegarden.html\r\n#Archive\r\n");
  std::string target = scratch / "inst/Tune Garden";
  // The outer blanks are trimmed while the one inside "Tune Garden" stays.
  InstallOutcome outcome = RunInstall("  " + target + "  ", platform::BoxAnswer::Yes);
  EXPECT_EQ(outcome.failedFiles, 0);
  EXPECT_EQ(ReadText(target + "/tunegarden"), "program");
  EXPECT_EQ(ReadText(target + "/runtime/zazodur"), "worker");
  EXPECT_TRUE(IsFolder(target + "/Archive"));
  // The folder "inst" was made for the installation: the record names it too.
  EXPECT_EQ(ReadText(state + "wubomp3.inf"),
            "\"" + target + "/\"\r\n\"" + scratch / "inst" + "\"\r\n");
  EXPECT_TRUE(outcome.groupCreated);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].program, target + "/tunegarden");
  EXPECT_EQ(spawned[0].workingFolder, target);
  EXPECT_TRUE(spawned[0].detached);
  EXPECT_TRUE(form_->Ended());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "t22");
  // The last progress text names the last file and its target.
  EXPECT_EQ(form_->Info1(), "Copying100% done\r\rFile: tunegarden.html\rTo: " + target +
                                "/tunegarden.html");
}

// A file that copies slowly (a CD, a share) leaves the installer's window answering: the copy
// runs beside the main thread, and each file's progress text reaches the form on that thread.
TEST_F(InstallationTest, TheWindowAnswersWhileAFileCopies) {
  namespace slow = platform::fakes::slow_reads;
  List("4\r\ntunegarden\r\ntunegarden.html\r\n");
  platform::ManualClock clock;
  // PostToMainThread needs a window system whose main thread is this one, so it is created here
  // and made current before Install runs.
  platform::WindowSystem system(std::make_unique<platform::FakeWindowBackend>(clock), clock);
  platform::WindowSystem::SetCurrent(&system);
  const std::thread::id mainThread = std::this_thread::get_id();
  InstallerContext context = Context();
  std::vector<std::string> shown;
  bool shownElsewhere = false;
  // Replaced before the form is built, since Install gets its context only through the form. Each
  // call notes the text on show and whether it came from a thread other than the main one.
  context.doEvents = [&] {
    shownElsewhere = shownElsewhere || std::this_thread::get_id() != mainThread;
    shown.push_back(form_->Info1());
  };
  form_ = std::make_unique<InstForm>(context);
  form_->Load("");
  form_->EditPath(scratch / "slow");
  boxes_.Answer(platform::BoxAnswer::No);
  // Keeps the copy of this file from finishing until Release, which gives the other thread time to
  // try the main thread.
  slow::Hold("tunegarden", 0);
  bool answered = false;
  std::thread user([&] {
    // The window system runs this only while its main thread is free.
    std::atomic<bool> ran{false};
    system.PostToMainThread([&] { ran = true; });
    // Release follows whether or not the answer came, so a main thread stuck in the copy fails the
    // test instead of hanging it.
    answered = platform::fakes::Eventually([&] { return ran.load(); });
    slow::Release();
  });
  const InstallOutcome outcome = Install(*form_);
  // "answered" is a plain bool written by the other thread; joining first makes it valid to read.
  user.join();
  // Cleared before "system" goes out of scope, so that no pointer to a destroyed object stays
  // current.
  platform::WindowSystem::SetCurrent(nullptr);
  EXPECT_TRUE(answered) << "the window did not answer while the file copied";
  EXPECT_EQ(outcome.failedFiles, 0);
  EXPECT_EQ(ReadText(scratch / "slow/tunegarden"), "program");
  EXPECT_FALSE(shownElsewhere);
  ASSERT_GE(shown.size(), 2u);  // the program group's commands let the form draw too
  EXPECT_NE(shown[0].find("File: tunegarden\r"), std::string::npos) << shown[0];
  EXPECT_NE(shown[1].find("File: tunegarden.html\r"), std::string::npos) << shown[1];
}

// The medium's file has mode 0555. The copy must gain the owner's write bit, so that it can be
// replaced later, and keep the execute bit, so that it can be started.
TEST_F(InstallationTest, ReadOnlyFileOfTheMediumIsWritableAfterwards) {
  List("3\r\ntunegarden\r\n");
  std::string target = scratch / "ro";
  RunInstall(target, platform::BoxAnswer::No);
  struct stat st {};
  ASSERT_EQ(::stat((target + "/tunegarden").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// After a no the installation is complete but the form is still open, so the controls that could
// start another one are off.
TEST_F(InstallationTest, AnsweringNoKeepsTheFormOpenButDisabled) {
  List("3\r\ntunegarden\r\n");
  InstForm* form = nullptr;
  RunInstall(scratch / "no", platform::BoxAnswer::No, &form);
  EXPECT_FALSE(form->Ended());
  EXPECT_FALSE(form->ControlsEnabled());
  EXPECT_TRUE(spawned.empty());
  // Nothing is left to cancel: the button that stays says it closes, and the hint no longer
  // asks for a folder.
  EXPECT_EQ(form->Caption("ende"), "t24");
  EXPECT_EQ(form->Caption("Label5"), "t29");
}

// The colon in "c*d:e" is dropped because it is not the path's second character. Text1 shows the
// path without a final slash, while InstallPath ends in one so that names can be appended
// directly.
TEST_F(InstallationTest, InvalidCharactersAreDroppedAndLevelsCreated) {
  List("3\r\ntunegarden\r\n");
  InstForm* form = nullptr;
  RunInstall(scratch / "a,b/c*d:e/f", platform::BoxAnswer::No, &form);
  std::string clean = scratch / "ab/cde/f";
  EXPECT_EQ(form->Text1(), clean);
  EXPECT_EQ(form->InstallPath(), clean + "/");
  EXPECT_EQ(ReadText(clean + "/tunegarden"), "program");
}

// The record names the folders above the installation that installing made, and keeps them
// when the same place is installed again (they exist by then); the folder itself is never one.
TEST_F(InstallationTest, TheRecordNamesTheFoldersMadeAboveTheInstallation) {
  List("3\r\ntunegarden\r\n");
  platform::MakeFolders(scratch / "had", 0755);
  const std::string target = scratch / "had/new/deeper/tg";
  // Outermost folder first. "had" is missing because it was there before, and the installation
  // folder has its own first line with a final slash.
  const std::string record = "\"" + target + "/\"\r\n\"" + scratch / "had/new" + "\"\r\n\"" +
                             scratch / "had/new/deeper" + "\"\r\n";
  // The order matters: the first case makes the folders, and the other two find them in place and
  // must still keep them in the record.
  const struct {
    std::string typed;
    std::string record;
  } cases[] = {
      {target, record},
      {target + "/", record},  // typed with a trailing '/': the folder itself is no level above
      {target, record},        // again: nothing new is made, what was made stays recorded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    RunInstall(c.typed, platform::BoxAnswer::No);
    EXPECT_EQ(ReadText(state + "wubomp3.inf"), c.record);
  }
  // Read back innermost first, the order in which nested folders can be removed.
  EXPECT_EQ(FoldersMadeAbove(state, target + "/"),
            (std::vector<std::string>{scratch / "had/new/deeper", scratch / "had/new"}));
  // The record is for another place, so its folders are not reported for this one.
  EXPECT_EQ(FoldersMadeAbove(state, scratch / "had/tg/"), std::vector<std::string>{});
  // Installed elsewhere, the record names only what that installation made.
  RunInstall(scratch / "had/tg", platform::BoxAnswer::No);
  EXPECT_EQ(ReadText(state + "wubomp3.inf"), "\"" + scratch / "had/tg/\"\r\n");
}

TEST_F(InstallationTest, NewerTargetIsNotOverwritten) {
  List("4\r\ntunegarden\r\ntunegarden.html\r\n");
  std::string target = scratch / "again";
  platform::MakeFolders(target, 0755);
  WriteText(target + "/tunegarden", "updated");
  WriteText(target + "/tunegarden.html", "older help");
  // Times in seconds since 1970: 1000 is far older than the medium's files and 4000000000 far
  // newer. They are set after the writes, which would otherwise reset them to now.
  struct utimbuf old {1000, 1000};
  ::utime((target + "/tunegarden.html").c_str(), &old);
  struct utimbuf future {4000000000, 4000000000};
  ::utime((target + "/tunegarden").c_str(), &future);
  RunInstall(target, platform::BoxAnswer::No);
  EXPECT_EQ(ReadText(target + "/tunegarden"), "updated");
  EXPECT_EQ(ReadText(target + "/tunegarden.html"), "help");
}

TEST_F(InstallationTest, TenFailuresEndWithTheFailureMessageAndStopAfterTheEleventh) {
  // The count of 20 leaves room for all twelve entries, so it is the eleventh failure that ends
  // the copying before "tunegarden" is reached.
  std::string list = "20\r\n";
  for (int i = 0; i < 11; ++i) list += "missing" + std::to_string(i) + "\r\n";
  list += "tunegarden\r\n";
  List(list);
  std::string target = scratch / "fail";
  InstallOutcome outcome = RunInstall(target, platform::BoxAnswer::Yes);
  EXPECT_EQ(outcome.failedFiles, 11);
  EXPECT_FALSE(FileExists(target + "/tunegarden"));
  EXPECT_TRUE(outcome.recordWritten);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  // The failure text takes the place of the question in "t22". The queued yes therefore starts
  // nothing, though the record is still written and the form ends.
  EXPECT_EQ(boxes_.Shown()[0].text, "t23");
  EXPECT_TRUE(form_->Ended());
  EXPECT_TRUE(spawned.empty());
}

// A folder that cannot be made is named with the system's reason before the files fail.
TEST_F(InstallationTest, AnInstallFolderThatCannotBeMadeIsNamedWithItsReason) {
  List("1\r\ntunegarden\r\n");
  // A plain file in the middle of the path makes creating the folder fail with ENOTDIR, whose
  // system text is the last line of the message.
  WriteText(scratch / "taken", "a file where the folder should go");
  const std::string target = scratch / "taken/Tune Garden";
  InstallOutcome outcome = RunInstall(target, platform::BoxAnswer::Yes);
  EXPECT_EQ(outcome.failedFiles, 1);
  ASSERT_GE(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "t30\n" + target + "\nNot a directory");
}

TEST_F(InstallationTest, EntriesLeavingTheFolderAreRefused) {
  // This file lies exactly where "../secret" leads from the medium, so a copy would succeed if the
  // entry were followed. The test thus proves a refusal and not a missing source.
  WriteText(scratch / "secret", "x");
  List("5\r\n../secret\r\n#../evil\r\n/etc/hostname\r\ntunegarden\r\n");
  std::string target = scratch / "deep/safe";
  InstallOutcome outcome = RunInstall(target, platform::BoxAnswer::No);
  // The two refused files count as failures; the refused folder "#../evil" does not.
  EXPECT_EQ(outcome.failedFiles, 2);
  EXPECT_FALSE(FileExists(scratch / "deep/secret"));
  EXPECT_FALSE(FileExists(scratch / "deep/evil"));
  EXPECT_EQ(ReadText(target + "/tunegarden"), "program");
}

// Without a list no file is copied and none fails, but the folder, the menu entries and the record
// are still made.
TEST_F(InstallationTest, MissingListStillWritesGroupAndRecord) {
  std::string target = scratch / "nolist";
  InstallOutcome outcome = RunInstall(target, platform::BoxAnswer::No);
  EXPECT_EQ(outcome.failedFiles, 0);
  EXPECT_TRUE(IsFolder(target));
  EXPECT_TRUE(outcome.recordWritten);
  EXPECT_TRUE(FileExists(scratch / "data/applications/tunegarden-Tunegarden-Tunegarden.desktop"));
}

TEST_F(InstallationTest, GroupCommandsInOrder) {
  // Fields go by position from 1, so "Grp" is the fifth, "Help" the fourteenth and "Remove" the
  // fifteenth.
  InstallTexts t = InstallTexts::FromFields({"", "", "", "", "Grp", "", "", "", "", "", "", "", "",
                                             "Help", "Remove"});
  // The group must come first, because an item is refused while there is no group. Each item is
  // removed before it is added, so installing again does not double it. The "d" stands outside the
  // quotes as an argument that starts the uninstallation.
  EXPECT_EQ(GroupCommands(t, "/s/", "/p/"),
            (std::vector<std::string>{"[CreateGroup(Grp,/s/MMP3ZRT.GRP)]", "[ShowGroup(Grp,1)]",
                                      "[ReplaceItem(Grp)]", "[AddItem(\"/p/tunegarden\", Grp,,,)]",
                                      "[ReplaceItem(Remove)]",
                                      "[AddItem(\"/p/runtime/Install\" d, Remove,,,)]",
                                      "[ReplaceItem(Help)]",
                                      "[AddItem(\"/p/tunegarden.html\", Help,,,)]"}));
}

}  // namespace
}  // namespace install
