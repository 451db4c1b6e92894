/*
 * Checks an uninstallation in its two stages. RunUninstall asks, has ProgrammDeinstallation delete
 * what it can and write a shell script for the rest, reports, and requests the script's start. The
 * script waits for the installer to end, because the installer's own folder is still in use until
 * then. Starts are only recorded here, so tests that need the second stage run the script
 * themselves after removing what the installer would have held. Much of the rest guards files that
 * are not the installation's: the user's, those behind links and those outside the folder.
 */
#include "install/uninstallation.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "install/installation.h"
#include "install/tests/installer_fixture.h"
#include "platform/fakes/scripted_message_box.h"

namespace install {
namespace {

using testing::FileExists;
using testing::InstallerFixture;
using testing::InstText;
using testing::ReadText;
using testing::WriteText;

// An installed system in "<scratch>/app/" with its installer in "app/runtime/".
class UninstallationTest : public ::testing::Test, public InstallerFixture {
 protected:
  void SetUp() override {
    platform::MakeFolders(app + "runtime", 0755);
    platform::MakeFolders(app + "Archive/New", 0755);
    platform::MakeFolders(app + "Playlist", 0755);
    WriteText(app + "runtime/inst", InstText({{5, "Tunegarden"}, {6, "Remove?"}, {8, "Removed"},
                                              {15, "Uninstall"}}));
    // The last entry differs in case and slash from the file on disk, "runtime/deinst.pif".
    WriteText(app + "runtime/iliste",
              "5\r\n#runtime\r\n#Data\r\ntunegarden\r\nruntime/zazodur\r\nRUNTIME\\DeInst.PIF\r\n");
    // temp.m3u and cddb.db are not in the list, nor are the Archive and Playlist folders; the
    // uninstaller has to know of these by itself.
    for (const char* file : {"tunegarden", "runtime/zazodur", "runtime/deinst.pif", "temp.m3u",
                             "cddb.db"})
      WriteText(app + file, "x");
    platform::MakeFolders(app + "Data", 0755);
    // Gives the uninstallation a menu group to delete.
    ProgramGroups groups(Context().menus);
    groups.Execute("[CreateGroup(Tunegarden,x)]");
  }

  // Reads from "app" even when a test passes a context for another folder.
  InstallTexts Texts() { return InstallTexts::Load(app + "runtime/"); }

  std::string app = scratch / "app/";
  platform::ScriptedMessageBox boxes;
};

TEST_F(UninstallationTest, AnsweringNoChangesNothing) {
  boxes.Answer(platform::BoxAnswer::No);
  // Declining counts as a proper end, so the result is true; false is for a refusal, as in the
  // last test.
  EXPECT_TRUE(RunUninstall(Context(app + "runtime/"), Texts()));
  EXPECT_TRUE(FileExists(app + "tunegarden"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Remove?");
  EXPECT_EQ(boxes.Shown()[0].caption, "Uninstall");
  EXPECT_TRUE(spawned.empty());
}

TEST_F(UninstallationTest, RemovesListedFilesAndEmptyFoldersThenStartsTheScript) {
  // Keeps Archive/New from being empty, and only empty folders may be removed.
  WriteText(app + "Archive/New/mine.mp3", "user's music");
  // Two answers for two boxes in order: the question, then the closing message.
  boxes.Answer(platform::BoxAnswer::Yes);
  boxes.Answer(platform::BoxAnswer::Ok);
  ASSERT_TRUE(RunUninstall(Context(app + "runtime/"), Texts()));
  for (const char* gone : {"tunegarden", "runtime/zazodur", "temp.m3u", "cddb.db", "Data",
                           "Playlist"})
    EXPECT_FALSE(FileExists(app + gone)) << gone;
  // Left for the script, whose last line removes it.
  EXPECT_TRUE(FileExists(app + "runtime/deinst.pif"));
  EXPECT_TRUE(FileExists(app + "Archive/New/mine.mp3"));
  EXPECT_FALSE(FileExists(scratch / "config/menus/applications-merged/tunegarden-Tunegarden.menu"));
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, "Removed");
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].program, "/bin/sh");
  EXPECT_EQ(spawned[0].arguments, std::vector<std::string>{app + "runtime/deinst.bat"});
  EXPECT_EQ(spawned[0].workingFolder, app + "runtime");
  EXPECT_TRUE(spawned[0].detached);
}

TEST_F(UninstallationTest, AllDeletedGivesOnlyTheFixedScriptLines) {
  std::string script = ProgrammDeinstallation(Context(app + "runtime/"), Texts());
  ASSERT_EQ(script, app + "runtime/deinst.bat");
  std::string text = ReadText(script);
  // Lines for leftovers carry "--", which the fixed "rm -f deinst.pif" does not, so this search
  // finds leftovers only.
  EXPECT_EQ(text.find("rm -f -- "), std::string::npos);
  EXPECT_EQ(text.find("rmdir -- '" + app + "Data'"), std::string::npos);
  // The text after the last newline is the final line. It starts in "runtime", deletes the script
  // itself, steps up to remove "runtime", then steps up again to remove the program folder.
  EXPECT_EQ(text.substr(text.rfind('\n') + 1),
            "rm -f deinst.pif; rm -f deinst.bat; cd ..; rmdir runtime 2>/dev/null; cd ..; rmdir -- '" +
                scratch / "app" + "' 2>/dev/null");
  // Signal 0 sends nothing and only tells whether the process exists, which is how the script
  // notices the installer's end.
  EXPECT_NE(text.find("kill -0 999999"), std::string::npos);
}

TEST_F(UninstallationTest, LeftoversAreQuotedForTheShellAndRemovedByTheScript) {
  // A folder that cannot be removed yet: it holds a file the list does not name.
  std::string odd = "it's $(x)";
  platform::MakeFolders(app + odd, 0755);
  // The file makes removing the folder fail now, so the folder has to be named in the script.
  WriteText(app + odd + "/busy", "x");
  WriteText(app + "runtime/iliste", "3\r\n#" + odd + "\r\ntunegarden\r\n");
  std::string script = ProgrammDeinstallation(Context(app + "runtime/"), Texts());
  std::string text = ReadText(script);
  // Inside single quotes the shell expands nothing, so "$(x)" stays text. The quote in the name is
  // written as '\'' : close, an escaped quote, open again.
  EXPECT_NE(text.find("rmdir -- '" + app + "it'\\''s $(x)' 2>/dev/null\n"), std::string::npos);
  // Once the folder empties, the script removes it and everything it owns, as after the end.
  ::unlink((app + odd + "/busy").c_str());
  // This list no longer names Data and zazodur, so they are cleared by hand along with the
  // installer's files. Otherwise the script could not remove the program folder. std::remove takes
  // an empty folder too.
  for (const char* rest : {"Data", "runtime/zazodur", "runtime/inst", "runtime/iliste"})
    std::remove((app + rest).c_str());
  std::string command = "cd '" + app + "runtime' && /bin/sh ./deinst.bat";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_FALSE(FileExists(app + odd));
  EXPECT_FALSE(FileExists(scratch / "app"));
}

// "..", a NUL and "/v": the shell drops the NUL, so a line naming it would remove "<app>../v".
TEST_F(UninstallationTest, EntriesWithANulNeverReachTheScript) {
  using namespace std::string_literals;
  // With the NUL dropped, "<app>../v" is this very file, and "<app>../e" is the empty folder
  // beside it, which rmdir would be able to remove.
  WriteText(scratch / "v", "not ours");
  platform::MakeFolders(scratch / "e", 0755);
  // The s suffix is needed, or the list would end at the first NUL.
  WriteText(app + "runtime/iliste", "4\r\n..\0/v\r\n#..\0/e\r\ntunegarden\r\n"s);
  std::string text = ReadText(ProgrammDeinstallation(Context(app + "runtime/"), Texts()));
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_EQ(text.find("rm -f -- "), std::string::npos);
  std::string command = "cd '" + app + "runtime' && /bin/sh ./deinst.bat 2>/dev/null";
  // Only a shell that could not be started fails here. Files remain in "runtime", so the script's
  // last rmdir fails and its status says nothing useful.
  if (std::system(command.c_str()) < 0) ADD_FAILURE() << "no shell to run the script";
  EXPECT_TRUE(FileExists(scratch / "v"));
  EXPECT_TRUE(FileExists(scratch / "e"));
}

// Links inside the installation lead to the user's own files: a link is removed as a link, and
// nothing is removed, made writable or named in the script through one.
TEST_F(UninstallationTest, LinksInsideTheInstallationAreNeverFollowed) {
  const std::string outside = scratch / "outside/";
  platform::MakeFolders(outside + "Archive/New", 0755);
  WriteText(outside + "song.mp3", "user's music");
  WriteText(outside + "keep.txt", "user's text");
  ::chmod((outside + "keep.txt").c_str(), 0444);
  // The inner folder goes first, since rmdir takes only empty folders; the real folders make way
  // for links of the same names.
  for (const char* folder : {"Archive/New", "Archive", "Data"}) ::rmdir((app + folder).c_str());
  ASSERT_EQ(::symlink((outside + "Archive").c_str(), (app + "Archive").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (app + "Data").c_str()), 0);
  ::unlink((app + "tunegarden").c_str());
  ASSERT_EQ(::symlink((outside + "keep.txt").c_str(), (app + "tunegarden").c_str()), 0);
  // The first two entries pass through the Data link, the third is itself a link to a file, and
  // the last names the Data link as a folder.
  WriteText(app + "runtime/iliste", "6\r\nData/song.mp3\r\n#Data/New\r\ntunegarden\r\n#Data\r\n");

  const std::string text = ReadText(ProgrammDeinstallation(Context(app + "runtime/"), Texts()));
  EXPECT_TRUE(FileExists(outside + "song.mp3"));
  EXPECT_TRUE(FileExists(outside + "Archive/New"));
  struct stat kept {};
  // Looks at the target by its own path: a chmod on the link "tunegarden" would have changed this
  // file's mode from 0444.
  ASSERT_EQ(::stat((outside + "keep.txt").c_str(), &kept), 0);
  EXPECT_EQ(kept.st_mode & 0777, 0444u) << "the link's target was made writable";
  // FileExists does not follow links, so a link left behind would be noticed even with its target
  // gone.
  for (const char* link : {"tunegarden", "Data"}) EXPECT_FALSE(FileExists(app + link)) << link;
  EXPECT_EQ(text.find("song.mp3"), std::string::npos) << text;
  EXPECT_EQ(text.find("Data/New"), std::string::npos) << text;
}

// The folders above the installation that the record says installing made go once they are
// empty: never one the user has filled, never one the record does not name, never one that is
// not above the installation.
TEST_F(UninstallationTest, TheScriptRemovesTheEmptyFoldersTheInstallationMadeAboveIt) {
  const struct {
    const char* what;
    std::vector<std::string> recorded;  // below the scratch folder
    const char* userFile;               // left in the outer folder
    std::vector<std::string> left;
  } cases[] = {
      {"both made", {"made", "made/deeper"}, nullptr, {}},
      {"the user's file stays", {"made", "made/deeper"}, "made/mine.txt", {"made"}},
      {"only the inner one made", {"made/deeper"}, nullptr, {"made"}},
      {"the record names another place", {}, nullptr, {"made", "made/deeper"}},
      {"a folder that is not above", {"made", "made/deeper", "elsewhere"}, nullptr, {"elsewhere"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts fresh; without this, mine.txt from the second case would keep "made" alive
    // in the later ones.
    std::filesystem::remove_all(scratch / "made");
    const std::string at = scratch / "made/deeper/app/";
    platform::MakeFolders(at + "runtime", 0755);
    platform::MakeFolders(scratch / "elsewhere", 0755);
    WriteText(at + "runtime/inst", InstText({{5, "Tunegarden"}}));
    WriteText(at + "runtime/iliste", "2\r\n#runtime\r\n");
    if (c.userFile) WriteText(scratch / c.userFile, "user's");
    // The first line says which installation the record belongs to. A case with no recorded
    // folders names another place there, so the record does not apply to this one.
    std::string record = "\"" + (c.recorded.empty() ? scratch / "other/" : at) + "\"\r\n";
    for (const std::string& folder : c.recorded) record += "\"" + scratch / folder + "\"\r\n";
    WriteText(state + "wubomp3.inf", record);
    const std::string script = ProgrammDeinstallation(Context(at + "runtime/"), Texts());
    ASSERT_FALSE(script.empty());
    // As after the installer's end: what it still held is gone, then the script runs.
    for (const char* rest : {"runtime/inst", "runtime/iliste"}) std::remove((at + rest).c_str());
    const std::string command = "cd '" + at + "runtime' && /bin/sh ./deinst.bat";
    // A status other than 0 is accepted, because an rmdir that fails on a folder meant to stay can
    // set it.
    ASSERT_GE(std::system(command.c_str()), 0) << "no shell to run the script";
    EXPECT_FALSE(FileExists(at));
    for (const char* folder : {"made", "made/deeper", "elsewhere"}) {
      const bool stays = std::find(c.left.begin(), c.left.end(), folder) != c.left.end();
      // "elsewhere" is made anew in each case and is never above the installation, so it must stay
      // even where the case does not list it as left.
      EXPECT_EQ(FileExists(scratch / folder), stays || std::string(folder) == "elsewhere") << folder;
    }
    EXPECT_TRUE(FileExists(scratch / "app/tunegarden")) << "the other installation is untouched";
  }
}

// Even with no list to work through, the script must carry its fixed lines, or the installer's own
// files would remain.
TEST_F(UninstallationTest, ScriptIsWrittenWithoutAList) {
  ::unlink((app + "runtime/iliste").c_str());
  std::string text = ReadText(ProgrammDeinstallation(Context(app + "runtime/"), Texts()));
  EXPECT_NE(text.find("rm -f Install\n"), std::string::npos);
  EXPECT_NE(text.find("rm -f deinst.pif; rm -f deinst.bat"), std::string::npos);
}

// The folder is not called "runtime", so its parent cannot be taken for a program folder. Here the
// parent is the scratch folder, and going on would delete the "tunegarden" in it. The queued yes
// shows that consent does not lift the refusal.
TEST_F(UninstallationTest, RefusesOutsideARuntimeFolder) {
  platform::MakeFolders(scratch / "elsewhere", 0755);
  WriteText(scratch / "elsewhere/iliste", "3\r\ntunegarden\r\n");
  WriteText(scratch / "elsewhere/inst", "t");
  boxes.Answer(platform::BoxAnswer::Yes);
  WriteText(scratch / "tunegarden", "not ours to remove");
  EXPECT_FALSE(RunUninstall(Context(scratch / "elsewhere/"), Texts()));
  EXPECT_TRUE(FileExists(scratch / "tunegarden"));
  EXPECT_TRUE(FileExists(app + "tunegarden"));
  EXPECT_TRUE(spawned.empty());
}

}  // namespace
}  // namespace install
