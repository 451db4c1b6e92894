/*
 * Checks how folders are computed from a hand-filled input whose variables all point into a
 * scratch folder, so the real home stays untouched. Most tests call Places::Compute on such an
 * input, then compare the paths and, where folders must exist, their modes on disk. The last test
 * is different: DataFile works with the places of the running process, so it uses the test program
 * itself as the shipped file.
 */
#include "platform/places/places.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/fakes/scratch_folder.h"
#include "platform/files/text_file.h"

namespace {

using platform::Places;
using platform::PlacesInput;
using platform::fakes::ScratchFolder;

// lstat looks at the entry itself, so a symbolic link would show its own mode and not its
// target's. The mask drops the file type and keeps the permission, set-id and sticky bits. When
// the entry is missing the test is marked failed and the answer is 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class PlacesTest : public ::testing::Test {
 protected:
  PlacesInput Input(const std::string& executable) {
    PlacesInput input;
    input.executable = executable;
    // The real user id is needed because a private folder is accepted only when this user owns it.
    input.uid = ::getuid();
    input.environment = {{"HOME", dir / "home"},
                         {"XDG_DATA_HOME", dir / "data"},
                         {"XDG_STATE_HOME", dir / "state"},
                         {"XDG_CONFIG_HOME", dir / "config"},
                         {"XDG_CACHE_HOME", dir / "cache"},
                         {"XDG_RUNTIME_DIR", dir / "run"},
                         {"TMPDIR", dir.Path()}};
    return input;
  }
  ScratchFolder dir;
};

TEST_F(PlacesTest, FoldersFollowTheXdgVariables) {
  Places places = Places::Compute(Input("/opt/tg/stage/tunegarden"));
  EXPECT_EQ(places.ProgramFolder(), "/opt/tg/stage");
  // Program and install folder are the same here; they differ only for a program in a folder named
  // "runtime", tested further down.
  EXPECT_EQ(places.InstallFolder(), "/opt/tg/stage");
  EXPECT_EQ(places.UserFolder(), dir / "data/tunegarden");
  EXPECT_EQ(places.StateFolder(), dir / "state/tunegarden");
  EXPECT_EQ(places.RuntimeFolder(), dir / "run/tunegarden");
  EXPECT_EQ(places.ConfigFolder(), dir / "config/tunegarden");
  EXPECT_EQ(places.FallbackFolder(), dir / "home/Wubo");
  EXPECT_EQ(places.BurnStagingFolder(), dir / "cache/tunegarden/Tunegarden");
  // These checks also show that Compute has made the folders, since ModeOf fails on a missing one.
  EXPECT_EQ(ModeOf(places.UserFolder()), 0700u);
  EXPECT_EQ(ModeOf(places.StateFolder()), 0700u);
  EXPECT_EQ(ModeOf(places.RuntimeFolder()), 0700u);
  EXPECT_EQ(ModeOf(places.ConfigFolder()), 0700u);
}

TEST_F(PlacesTest, MissingOrRelativeXdgVariablesFallBackToHome) {
  PlacesInput input = Input("/x/tunegarden");
  input.environment.erase("XDG_STATE_HOME");
  // A relative value counts as unset, so the config folder falls back to .config under HOME just
  // as if the variable were missing.
  input.environment["XDG_CONFIG_HOME"] = "relative/config";
  input.environment.erase("XDG_CACHE_HOME");
  input.environment.erase("XDG_DATA_HOME");
  Places places = Places::Compute(input);
  EXPECT_EQ(places.UserFolder(), dir / "home/.local/share/tunegarden");
  EXPECT_EQ(places.StateFolder(), dir / "home/.local/state/tunegarden");
  EXPECT_EQ(places.ConfigFolder(), dir / "home/.config/tunegarden");
  EXPECT_EQ(places.BurnStagingFolder(), dir / "home/.cache/tunegarden/Tunegarden");
}

TEST_F(PlacesTest, ProgramsInRuntimeBelongToTheFolderAbove) {
  Places places = Places::Compute(Input("/opt/tg/stage/runtime/zazodur"));
  // The program folder stays the one that holds the executable; only the install folder drops the
  // last part, "runtime".
  EXPECT_EQ(places.ProgramFolder(), "/opt/tg/stage/runtime");
  EXPECT_EQ(places.InstallFolder(), "/opt/tg/stage");
}

TEST_F(PlacesTest, RuntimeFolderIsNarrowedToOwnerOnly) {
  // The folder exists beforehand and is opened to everybody with chmod, which the umask can't
  // weaken. Compute thus has to narrow a folder it finds, not just make new ones with the right
  // mode.
  platform::MakeFolders(dir / "run/tunegarden", 0755);
  ::chmod((dir / "run/tunegarden").c_str(), 0777);
  Places places = Places::Compute(Input("/x/tunegarden"));
  EXPECT_EQ(places.RuntimeFolder(), dir / "run/tunegarden");
  EXPECT_EQ(ModeOf(places.RuntimeFolder()), 0700u);
}

TEST_F(PlacesTest, ARuntimeFolderThatIsALinkIsNotUsed) {
  platform::MakeFolders(dir / "elsewhere", 0700);
  platform::MakeFolders(dir / "run", 0700);
  // The target is a folder of the same user with mode 0700, so being a link is the only reason
  // left to turn it down.
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "run/tunegarden").c_str()), 0);
  Places places = Places::Compute(Input("/x/tunegarden"));
  EXPECT_NE(places.RuntimeFolder(), dir / "run/tunegarden");
  // Turning down the link must still give a usable runtime folder elsewhere, with the same narrow
  // mode.
  EXPECT_FALSE(places.RuntimeFolder().empty());
  EXPECT_EQ(ModeOf(places.RuntimeFolder()), 0700u);
}

TEST_F(PlacesTest, PrivateTempFolderIsMadeOnceUnderTmpdir) {
  Places places = Places::Compute(Input("/x/tunegarden"));
  const std::string& temp = places.PrivateTempFolder();
  ASSERT_FALSE(temp.empty());
  // Searching backwards from position 0 can match only at the start, so this tests that the path
  // begins with the scratch folder and a slash.
  EXPECT_EQ(temp.rfind(dir.Path() + "/", 0), 0u) << temp;
  EXPECT_EQ(ModeOf(temp), 0700u);
  // mkdtemp would pick a new name each time, so an equal path shows that the second call reused
  // the first folder.
  EXPECT_EQ(places.PrivateTempFolder(), temp);
}

TEST_F(PlacesTest, TheMusicFolderComesFromUserDirsElseHomeMusic) {
  const std::string home = dir / "home";
  // The third case also covers a comment line, CR LF line ends, an unrelated entry before the
  // wanted one, and a trailing slash that is cut off: "/srv/music/" gives "/srv/music".
  const struct {
    const char* file;  // user-dirs.dirs, or null for none
    std::string music;
  } cases[] = {
      {nullptr, home + "/Music"},
      {"XDG_MUSIC_DIR=\"$HOME/Tunes\"\n", home + "/Tunes"},
      {"# comment\r\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\r\nXDG_MUSIC_DIR=\"/srv/music/\"\r\n", "/srv/music"},
      {"XDG_MUSIC_DIR=\"$HOME/\"\n", home + "/Music"},    // the user turned the folder off
      {"XDG_MUSIC_DIR=\"relative\"\n", home + "/Music"},  // not a path we can use
      {"XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", home + "/Music"},
  };
  for (const auto& c : cases) {
    // The file lies directly in the config home, not in the program's folder below it. The one
    // left by the previous case is removed first, so each case starts without it.
    std::string file = dir / "config/user-dirs.dirs";
    ::unlink(file.c_str());
    if (c.file) {
      platform::MakeFolders(dir / "config", 0700);
      ASSERT_TRUE(platform::WriteFileAtomic(file, c.file));
    }
    EXPECT_EQ(Places::Compute(Input("/x/tunegarden")).MusicFolder(), c.music)
        << (c.file ? c.file : "(no file)");
  }
}

TEST(DataFile, AUserFileWinsOverTheProgramsAndOthersStayAsGiven) {
  platform::fakes::CurrentScratchFolder current;
  // The test program stands for a shipped file: it lies in this process's program folder.
  char exe[4096];
  // readlink writes no closing zero, so the string below is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const std::string path(exe, size_t(n));
  const std::string folder = path.substr(0, path.find_last_of('/'));
  const std::string name = path.substr(folder.size() + 1);

  // The scratch folder that is now current has no file of this name yet, so the program's is
  // found. Once one is written there, the same call must answer with that file's full path.
  EXPECT_EQ(platform::DataFile(name), path);
  ASSERT_TRUE(platform::WriteFileAtomic(name, "the user's own"));
  EXPECT_EQ(platform::DataFile(name), current.Path() + "/" + name);
  EXPECT_EQ(platform::DataFile("nowhere.bmp"), "nowhere.bmp");
  EXPECT_EQ(platform::DataFile("/abs/nowhere.bmp"), "/abs/nowhere.bmp");
  EXPECT_EQ(platform::DataFile(""), "");
}

}  // namespace
