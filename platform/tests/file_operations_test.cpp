// File operations on real files in scratch folders, and the zenity dialogs through stand-in
// zenity scripts put first in PATH.
#include "platform/file_operations.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/fakes/scratch_folder.h"
#include "platform/file_dialogs.h"

namespace {

namespace fs = std::filesystem;
using platform::fakes::ScratchFolder;

void Write(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileOperations, RenameNeverReplacesAnExistingName) {
  ScratchFolder folder;
  Write(folder / "a", "a");
  Write(folder / "b", "b");
  EXPECT_NE(platform::RenameNoReplace(folder / "a", folder / "b"), "");
  EXPECT_EQ(Read(folder / "a"), "a");
  EXPECT_EQ(Read(folder / "b"), "b");
  EXPECT_EQ(platform::RenameNoReplace(folder / "a", folder / "c"), "");
  EXPECT_EQ(Read(folder / "c"), "a");
}

// A copy cut short never stands under the real name: here the copying process is killed when
// its file passes a size limit, as a kill or a full disk would stop it halfway.
TEST(FileOperations, ACopyCutShortLeavesNoHalfFileUnderItsName) {
  ScratchFolder folder;
  fs::create_directories(folder / "to");
  fs::create_directories(folder / "album");
  Write(folder / "big.wav", std::string(2 << 20, 'x'));
  Write(folder / "album/big.wav", std::string(2 << 20, 'x'));
  for (const char* item : {"big.wav", "album"}) {
    SCOPED_TRACE(item);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0}, limit{1 << 20, 1 << 20};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setrlimit(RLIMIT_FSIZE, &limit);
      platform::CopyInto({folder / item}, folder / "to", false);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_FALSE(fs::exists(folder / ("to/" + std::string(item))));
  }
  // What the killed copies left is hidden and never taken for a song.
  for (const auto& entry : fs::directory_iterator(folder / "to"))
    EXPECT_EQ(entry.path().filename().string().rfind(".", 0), 0u) << entry.path();
}

// A copy onto a taken name of 255 bytes gets a free name that still fits, shortened in its stem.
TEST(FileOperations, ACopyOntoATakenLongestNameGetsAFreeNameThatFits) {
  ScratchFolder folder;
  const std::string name = std::string(251, 'n') + ".mp3";
  fs::create_directories(folder / "to");
  Write(folder / name, "new");
  Write(folder / ("to/" + name), "old");
  EXPECT_TRUE(platform::CopyInto({folder / name}, folder / "to", false).empty());
  EXPECT_EQ(Read(folder / ("to/" + name)), "old");
  const std::string renamed = std::string(251 - 4, 'n') + " (2).mp3";
  EXPECT_EQ(Read(folder / ("to/" + renamed)), "new");
}

TEST(FileOperations, FreeNamesCountBeforeTheExtension) {
  ScratchFolder folder;
  Write(folder / "song.mp3", "");
  Write(folder / "song (2).mp3", "");
  fs::create_directory(folder / ".hidden");
  EXPECT_EQ(platform::FreeNameFor(folder / "new.mp3"), folder / "new.mp3");
  EXPECT_EQ(platform::FreeNameFor(folder / "song.mp3"), folder / "song (3).mp3");
  EXPECT_EQ(platform::FreeNameFor(folder / ".hidden"), folder / ".hidden (2)");
}

TEST(FileOperations, CopyAndMoveKeepEveryFileAndRefuseAFolderIntoItself) {
  ScratchFolder folder;
  fs::create_directories(folder / "Album/Disc");
  Write(folder / "Album/Disc/one.wav", "one");
  fs::create_directories(folder / "target/Album");
  EXPECT_TRUE(platform::CopyInto({folder / "Album"}, folder / "target", false).empty());
  EXPECT_EQ(Read(folder / "target/Album (2)/Disc/one.wav"), "one");
  EXPECT_TRUE(fs::is_directory(folder / "target/Album"));

  const auto failures = platform::CopyInto({folder / "Album"}, folder / "Album/Disc", true);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].path, folder / "Album");
  EXPECT_TRUE(fs::exists(folder / "Album/Disc/one.wav"));

  // A move into the folder it is in already changes nothing.
  EXPECT_TRUE(platform::CopyInto({folder / "Album/Disc/one.wav"}, folder / "Album/Disc", true)
                  .empty());
  EXPECT_EQ(Read(folder / "Album/Disc/one.wav"), "one");
  EXPECT_EQ(platform::CopyInto({folder / "missing.mp3"}, folder / "target", false).size(), 1u);
  EXPECT_EQ(platform::CopyInto({folder / "Album"}, folder / "nofolder", false).size(), 1u);
}

TEST(FileOperations, DeleteForGoodRemovesTreesAndReportsWhatIsMissing) {
  ScratchFolder folder;
  fs::create_directories(folder / "tree/sub");
  Write(folder / "tree/sub/x", "x");
  EXPECT_TRUE(platform::DeleteForGood({folder / "tree"}).empty());
  EXPECT_FALSE(fs::exists(folder / "tree"));
  EXPECT_EQ(platform::DeleteForGood({folder / "tree", "/"}).size(), 2u);
}

// An item on another file system than the home trash goes to that volume's own trash, with its
// path recorded relative to the volume's top.
TEST(FileOperations, ItemsOnAnotherVolumeGoToThatVolumesTrash) {
  ScratchFolder home;
  const std::string volume = "/dev/shm";
  struct stat homeInfo, volumeInfo;
  if (::stat(home.Path().c_str(), &homeInfo) != 0 || ::stat(volume.c_str(), &volumeInfo) != 0 ||
      homeInfo.st_dev == volumeInfo.st_dev || ::access(volume.c_str(), W_OK) != 0)
    GTEST_SKIP() << "no second writable file system";
  ::setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  const std::string name = "tg-trash-test-" + std::to_string(::getpid());
  Write(volume + "/" + name, "tone");
  const std::string trash = volume + "/.Trash-" + std::to_string(::getuid());
  const bool trashExisted = fs::exists(trash);
  EXPECT_TRUE(platform::MoveToTrash({volume + "/" + name}).empty());
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Read(trash + "/files/" + name), "tone");
  const std::string info = Read(trash + "/info/" + name + ".trashinfo");
  EXPECT_NE(info.find("\nPath=" + name + "\n"), std::string::npos) << info;
  EXPECT_FALSE(fs::exists(home / "Trash/files/" + name));
  std::error_code ignored;
  fs::remove(trash + "/files/" + name, ignored);
  fs::remove(trash + "/info/" + name + ".trashinfo", ignored);
  if (!trashExisted) fs::remove_all(trash, ignored);
}

TEST(FileDialogs, ZenityIsAskedForWhatEachDialogNeeds) {
  platform::FileDialogRequest save;
  save.kind = platform::FileDialogKind::SaveFile;
  save.initialFolder = "/music/lists";
  save.fileName = "best.m3u";
  save.filterName = "Playlist";
  save.filterPattern = "*.m3u";
  EXPECT_EQ(platform::ZenityArguments(save),
            (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                      "--filename=/music/lists/best.m3u",
                                      "--file-filter=Playlist | *.m3u", "--file-filter=* | *"}));
  platform::FileDialogRequest folder;
  folder.kind = platform::FileDialogKind::ChooseFolder;
  folder.title = "Archive";
  EXPECT_EQ(platform::ZenityArguments(folder),
            (std::vector<std::string>{"--file-selection", "--directory", "--title=Archive"}));
}

// Runs a dialog with a stand-in zenity (a shell script) as the only one in PATH.
platform::FileDialogAnswer WithZenity(const std::string& script) {
  ScratchFolder bin;
  if (!script.empty()) {
    Write(bin / "zenity", "#!/bin/sh\n" + script + "\n");
    ::chmod((bin / "zenity").c_str(), 0755);
  }
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", bin.Path().c_str(), 1);
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::OpenFile;
  request.initialFolder = "/start";
  const platform::FileDialogAnswer answer = platform::ShowFileDialog(request);
  ::setenv("PATH", path.c_str(), 1);
  return answer;
}

TEST(FileDialogs, TheChoiceCancelAndAMissingZenityAreTold) {
  const platform::FileDialogAnswer chosen = WithZenity("echo \"/picked/$2 file\"");
  EXPECT_EQ(chosen.path, "/picked/--filename=/start/ file");
  EXPECT_EQ(chosen.problem, "");
  const platform::FileDialogAnswer cancelled = WithZenity("exit 1");
  EXPECT_EQ(cancelled.path, "");
  EXPECT_EQ(cancelled.problem, "");
  const platform::FileDialogAnswer missing = WithZenity("");
  EXPECT_EQ(missing.path, "");
  EXPECT_NE(missing.problem.find("zenity"), std::string::npos);
}

// zenity ends its answer with one line feed: only that goes. Every other byte of the name stays;
// a name that still holds a line break is refused with a reason, never cut at it.
TEST(FileDialogs, OnlyZenitysOwnLineFeedIsTakenOffTheAnswer) {
  struct Case {
    std::string script;  // what the stand-in prints
    std::string path;    // the answer ("" when refused)
    bool refused;
  } cases[] = {
      {"printf '/l/mine.m3u\\n'", "/l/mine.m3u", false},
      {"printf '/l/ two \\\\ \"q\"\\r-x\\n'", "/l/ two \\ \"q\"\r-x", false},
      {"printf '/l/\\377\\376.m3u\\n'", "/l/\xff\xfe.m3u", false},
      {"printf '/l/mine\\nother.m3u\\n'", "", true},
      {"printf '/l/trailing\\n\\n'", "", true},
      {"printf '/l/no-line-feed'", "/l/no-line-feed", false},
  };
  for (const Case& c : cases) {
    const platform::FileDialogAnswer answer = WithZenity(c.script);
    EXPECT_EQ(answer.path, c.path) << c.script;
    EXPECT_EQ(answer.problem.empty(), !c.refused) << c.script;
  }
}

}  // namespace
