// Path and file-name helpers: cleaning names, one form for paths, splitting, making and deleting
// folders and finding a free file name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "browsers/path_utils.h"
#include "browsers/tests/temp_folder.h"

namespace {

using browsertest::TempFolder;
namespace fs = std::filesystem;

// Each forbidden character is swapped for exactly one other, so the length stays. The two
// functions differ on the slash: a title turns it into "-", the plain cleaner into "_". Both give
// "_" for ":" and "?", and the bytes of accented letters pass through untouched.
TEST(PathUtils, FileNamesLoseForbiddenCharactersButKeepTheirLength) {
  EXPECT_EQ(browsers::TitleToFileName("Rock/Pop: Live?"), "Rock-Pop_ Live_");
  EXPECT_EQ(browsers::SanitiseFileName("Rock/Pop: Live?"), "Rock_Pop_ Live_");
  EXPECT_EQ(browsers::SanitiseFileName("a\\b*c<d>e|f\"g"), "a_b_c_d_e_f_g");
  EXPECT_EQ(browsers::TitleToFileName("Über Café"), "Über Café");
}

// Only a pair of forward slashes shrinks to one. Three in a row come out as two, a slash at the
// end stays, and doubled back slashes are kept because they belong to a name.
TEST(PathUtils, NormalisePathCollapsesRunsAndKeepsEveryOtherByte) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"/", "/"},
      {"x", "x"},
      {"c:/a//b", "c:/a/b"},
      {"/home/me//", "/home/me/"},
      // "\\" is a byte of a name here: "..\\x" never climbs out of its folder.
      {"Album/..\\victim.mp3", "Album/..\\victim.mp3"},
      {"c:\\music\\\\a.mp3", "c:\\music\\\\a.mp3"},
      {"///x", "//x"},
      {"a?b*c:d", "a?b*c:d"},  // legal in Linux names: never rewritten
  };
  for (const Case& c : cases) EXPECT_EQ(browsers::NormalisePath(c.in), c.out) << c.in;
}

// A slash in the last position does not count as a split point, so "c:/music/" gives "c:" and
// "music/". When no other slash is found the whole path becomes the name and the folder argument
// is left as it was. "/a.wav" does split, and its folder is written as empty.
TEST(PathUtils, SplitPathAtTheLastSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"c:/music/a.mp3", "c:/music", "a.mp3"},
      {"a.mp3", "kept", "a.mp3"},
      {"c:/music/", "c:", "music/"},
      {"Album/..\\victim.mp3", "Album", "..\\victim.mp3"},
      {"music/", "kept", "music/"},
      {"/home/me/a.wav", "/home/me", "a.wav"},
      {"/a.wav", "", "a.wav"},
      {"/", "kept", "/"},
      {"d:/mixed\\way/b.mp3", "d:/mixed\\way", "b.mp3"},
  };
  for (const Case& c : cases) {
    // The preset value tells a folder that was never written ("kept") from one that was written as
    // empty.
    std::string folder = "kept", name;
    browsers::SplitPath(c.path, folder, name);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(PathUtils, CanonicalPathResolvesExistingPathsOnly) {
  TempFolder temp;
  temp.File("a/song.mp3");
  // The temporary folder may itself be reached through a link, so the expected text starts from
  // its resolved form.
  std::string canonical = fs::canonical(temp.Path()).string();
  EXPECT_EQ(browsers::CanonicalPath(temp / "a/../a/song.mp3"), canonical + "/a/song.mp3");
  EXPECT_EQ(browsers::CanonicalPath(temp / "missing.mp3"), "");
  EXPECT_EQ(browsers::CanonicalPath(""), "");
}

// The limit counts bytes for each component, not for the whole path: 70 letters are cut to 60
// while the folder "x" above is made in full. The returned path is the one really made, so a
// caller must go on with it and not with its own text.
TEST(PathUtils, CreateFolderPathCutsLongComponents) {
  TempFolder temp;
  std::string longName(70, 'n');
  std::string made = browsers::CreateFolderPath(temp / ("x/" + longName), 60);
  EXPECT_EQ(made, temp / ("x/" + std::string(60, 'n')));
  EXPECT_TRUE(fs::is_directory(made));
  // Later components go below the cut one; an existing folder is no failure.
  made = browsers::CreateFolderPath(temp / ("x/" + longName + "/y"), 60);
  EXPECT_EQ(made, temp / ("x/" + std::string(60, 'n') + "/y"));
  EXPECT_TRUE(fs::is_directory(made));
}

TEST(PathUtils, CreateFolderPathNeverSplitsACharacter) {
  TempFolder temp;
  // The current folder belongs to the whole process, so it is remembered here and put back before
  // the checks run and before the scratch folder is removed.
  std::string before = fs::current_path().string();
  fs::current_path(temp.Path());
  // "é" is two bytes; a cut at 3 bytes would leave half of the second one.
  std::string made = browsers::CreateFolderPath("éé", 3);
  fs::current_path(before);
  EXPECT_EQ(made, "é");
  EXPECT_TRUE(fs::is_directory(temp / "é"));
}

TEST(PathUtils, CreateFolderPathBuildsARelativePathBelowTheCurrentFolder) {
  TempFolder temp;
  std::string before = fs::current_path().string();
  fs::current_path(temp.Path());
  std::string made = browsers::CreateFolderPath("a/b", 60);
  // "..\\up" is one folder's name, made inside, never a step out.
  std::string inside = browsers::CreateFolderPath("a/..\\up", 60);
  fs::current_path(before);
  EXPECT_EQ(made, "a/b");
  EXPECT_TRUE(fs::is_directory(temp / "a/b"));
  EXPECT_EQ(inside, "a/..\\up");
  EXPECT_TRUE(fs::is_directory(temp / "a/..\\up"));
  EXPECT_FALSE(fs::exists(temp / "up"));
}

TEST(PathUtils, CreateFolderPathTakesADriveAsItsRoot) {
  TempFolder temp;
  // C: is the root file system, so C:<temp>/d names <temp>/d.
  std::string made = browsers::CreateFolderPath("C:" + temp.Path() + "/d", 60);
  // The result no longer carries the drive prefix, so it can be used directly as a path.
  EXPECT_EQ(made, temp / "d");
  EXPECT_TRUE(fs::is_directory(temp / "d"));
}

TEST(PathUtils, DeletePathRemovesFilesAndTreesForGood) {
  TempFolder temp;
  temp.File("tree/a/b.mp3");
  temp.File("single.wav");
  browsers::DeletePath(temp / "tree");
  browsers::DeletePath(temp / "single.wav");
  EXPECT_FALSE(fs::exists(temp / "tree"));
  EXPECT_FALSE(fs::exists(temp / "single.wav"));
  browsers::DeletePath(temp / "missing");  // nothing there: no effect, no failure
}

// Read as a separator, the back slash would turn the path into Album, one step up, then
// victim.mp3. Both files exist, so the test shows which of the two was deleted.
TEST(PathUtils, DeletePathTakesABackSlashAsPartOfTheName) {
  TempFolder temp;
  temp.File("Album/..\\victim.mp3");
  temp.File("victim.mp3");
  browsers::DeletePath(temp / "Album/..\\victim.mp3");
  EXPECT_FALSE(fs::exists(temp / "Album/..\\victim.mp3"));
  EXPECT_TRUE(fs::exists(temp / "victim.mp3"));
}

// The name is first tried as it stands. "lists\a.mp3" is no existing name, so its back slash
// becomes a slash, while "odd\b.mp3" exists and is kept whole.
TEST(PathUtils, StoredListPathReadsABackSlashAsASeparatorOnlyWhenTheNameIsNotThere) {
  TempFolder temp;
  temp.File("lists/a.mp3");
  temp.File("odd\\b.mp3");
  const std::string windows = temp.Path() + "/lists\\a.mp3";
  EXPECT_EQ(browsers::StoredListPath(windows), temp / "lists/a.mp3");
  EXPECT_EQ(browsers::StoredListPath(temp / "odd\\b.mp3"), temp / "odd\\b.mp3");
  EXPECT_EQ(browsers::StoredListPath("D:\\Track03.cda"), "D:/Track03.cda");
  EXPECT_EQ(browsers::StoredListPath(temp / "plain.mp3"), temp / "plain.mp3");
}

TEST(PathUtils, DeletePathLeavesTheTargetOfALinkAlone) {
  TempFolder temp;
  temp.File("kept/song.mp3");
  fs::create_directory_symlink(temp / "kept", temp / "link");
  browsers::DeletePath(temp / "link");
  // symlink_status looks at the link itself. A plain exists would follow it and also report false
  // for a link left behind with its target gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "link")));
  EXPECT_TRUE(fs::exists(temp / "kept/song.mp3"));
}

TEST(PathUtils, DeletePathRefusesTheEmptyPathAndTheRoot) {
  TempFolder temp;
  temp.File("here.mp3");
  std::string before = fs::current_path().string();
  // Should the empty path ever be taken for the current folder, only this scratch folder would be
  // at stake.
  fs::current_path(temp.Path());
  browsers::DeletePath("");
  fs::current_path(before);
  EXPECT_TRUE(fs::exists(temp / "here.mp3"));
  // A name that resolves to the root is refused as a whole; were it not, only the link itself
  // would go (links are not followed), so the test can never touch the root.
  fs::create_directory_symlink("/", temp / "root");
  browsers::DeletePath(temp / "root");
  EXPECT_TRUE(fs::exists(fs::symlink_status(temp / "root")));
}

// The first free name wins: the plain name, then a three-digit counter from 000 placed before the
// dot. A name without an extension still gets the dot, so "plain" becomes "plain000.".
TEST(PathUtils, UniqueFileNameCountsUntilANameIsFree) {
  TempFolder temp;
  EXPECT_EQ(browsers::UniqueFileName(temp / "x.mp3"), temp / "x.mp3");
  temp.File("x.mp3");
  EXPECT_EQ(browsers::UniqueFileName(temp / "x.mp3"), temp / "x000.mp3");
  temp.File("x000.mp3");
  EXPECT_EQ(browsers::UniqueFileName(temp / "x.mp3"), temp / "x001.mp3");
  temp.File("plain");
  EXPECT_EQ(browsers::UniqueFileName(temp / "plain"), temp / "plain000.");
}

// The only dot is in the folder's name. Searching the whole path for it would put the counter into
// the folder and give "music000.d/plain".
TEST(PathUtils, UniqueFileNameCountsInTheFileNameNotInAFolderName) {
  TempFolder temp;
  temp.File("music.d/plain");
  EXPECT_EQ(browsers::UniqueFileName(temp / "music.d/plain"), temp / "music.d/plain000.");
}

// Being there is what makes a name taken, not being open for writing, so a read-only file still
// moves the counter on.
TEST(PathUtils, UniqueFileNameTakesAFileThatCannotBeWrittenAsTaken) {
  TempFolder temp;
  temp.File("locked.wav");
  ::chmod((temp / "locked.wav").c_str(), 0444);
  EXPECT_EQ(browsers::UniqueFileName(temp / "locked.wav"), temp / "locked000.wav");
}

}  // namespace
