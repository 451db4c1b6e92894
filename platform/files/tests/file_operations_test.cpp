// File operations on real files in scratch folders, and the zenity dialogs through stand-in
// zenity scripts put first in PATH.
#include "platform/files/file_operations.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <functional>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/fakes/eventually.h"
#include "platform/fakes/refused_calls.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/slow_reads.h"
#include "platform/files/output_file.h"
#include "platform/windows/file_dialogs.h"

// The order in which the program syncs and removes, while a test listens: these stand in for the
// C library's calls in this test program and pass each on.
namespace syncs {
std::mutex mutex;
bool listening = false;
std::vector<std::string> heard;

void Hear(const std::string& what) {
  std::lock_guard<std::mutex> lock(mutex);
  if (listening) heard.push_back(what);
}
std::string PathOf(int fd) {
  char path[4096];
  const ssize_t got = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  return got > 0 ? std::string(path, static_cast<size_t>(got)) : "?";
}
template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}
}  // namespace syncs

extern "C" int fsync(int fd) {
  syncs::Hear("sync " + syncs::PathOf(fd));
  return syncs::Next<int (*)(int)>("fsync")(fd);
}
extern "C" int unlink(const char* path) {
  syncs::Hear(std::string("remove ") + path);
  return syncs::Next<int (*)(const char*)>("unlink")(path);
}
extern "C" int remove(const char* path) {
  syncs::Hear(std::string("remove ") + path);
  return syncs::Next<int (*)(const char*)>("remove")(path);
}
extern "C" int unlinkat(int dirfd, const char* path, int flags) {
  syncs::Hear("remove " + (dirfd == AT_FDCWD ? "" : syncs::PathOf(dirfd) + "/") + path);
  return syncs::Next<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
}

namespace {

namespace fs = std::filesystem;
using platform::fakes::ScratchFolder;
namespace slow_reads = platform::fakes::slow_reads;
using platform::fakes::Eventually;

void Write(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// True when `volume` is a writable folder on another file system than `folder`.
bool WritableElsewhere(const std::string& volume, const std::string& folder) {
  struct stat folderInfo, volumeInfo;
  return ::stat(folder.c_str(), &folderInfo) == 0 && ::stat(volume.c_str(), &volumeInfo) == 0 &&
         folderInfo.st_dev != volumeInfo.st_dev && ::access(volume.c_str(), W_OK) == 0;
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
  // A pipe could keep a copy waiting for ever: it is refused, and leaves nothing behind.
  ::mkfifo((folder / "pipe").c_str(), 0600);
  EXPECT_EQ(platform::CopyInto({folder / "pipe"}, folder / "target", false).size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "target"), {}), 2);
}

// The working files and folders of copies in a folder: what copies left or are writing.
std::vector<std::string> HiddenCopies(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (platform::IsWorkingName(entry.path().filename().string()))
      found.push_back(entry.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

// A cancel during the copy of a song stops it within a chunk: no song under its name, no hidden
// folder, the original as it was; the songs copied before it stay.
TEST(FileOperations, ACancelledCopyLeavesNoTraceOfTheSongItWasCopying) {
  ScratchFolder folder;
  fs::create_directories(folder / "to");
  Write(folder / "first.wav", "first");
  Write(folder / "big.wav", std::string(3 << 20, 's'));
  slow_reads::Hold("big.wav", 4);  // a mebibyte passes, in the copy's 256 KiB chunks
  platform::FileProgress progress;
  std::vector<platform::FileFailure> failures;
  std::thread copy([&] {
    failures = platform::CopyInto({folder / "first.wav", folder / "big.wav", folder / "first.wav"},
                                  folder / "to", false, &progress);
  });
  EXPECT_TRUE(Eventually([&] { return progress.Read().done >= (1 << 20) + 5; }))
      << "the copy did not reach the held song";
  EXPECT_EQ(progress.Read().name, "big.wav");
  EXPECT_EQ(progress.Read().total, (3u << 20) + 10);
  EXPECT_EQ(HiddenCopies(folder / "to").size(), 1u);
  progress.Cancel();
  slow_reads::Release();
  copy.join();
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(Read(folder / "to/first.wav"), "first");
  EXPECT_FALSE(fs::exists(folder / "to/big.wav"));
  EXPECT_FALSE(fs::exists(folder / "to/first (2).wav"));
  EXPECT_TRUE(HiddenCopies(folder / "to").empty());
}

// Copies the item into `to` in a child whose reads of the item stop after the first chunk;
// gives the child's pid once the copy has its working file or folder.
pid_t StartHeldCopy(const std::string& item, const std::string& to, const std::string& journal) {
  const size_t before = HiddenCopies(to).size();
  const pid_t child = ::fork();
  if (child == 0) {
    slow_reads::Hold(fs::path(item).filename().string(), 1);
    platform::CopyInto({item}, to, false, nullptr, journal);
    ::_exit(0);
  }
  if (!Eventually([&] { return HiddenCopies(to).size() != before; }))
    ADD_FAILURE() << "the copy of " << item << " made no working file";
  return child;
}

void Kill(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// A copy (of a song or a folder) killed midway leaves its working file or folder; the next
// start (through the journal) or the next copy of the same name removes it, while what a copy
// still running writes stays.
TEST(FileOperations, WhatAKilledCopyLeftGoesAtTheNextStartOrCopyButARunningOneStays) {
  ScratchFolder folder;
  const std::string journal = folder / "journal";
  fs::create_directories(folder / "to");
  fs::create_directories(folder / "Album");
  for (const char* name : {"killed.wav", "running.wav", "Album/held.wav"})
    Write(folder / name, std::string(3 << 20, 's'));
  struct Case {
    const char* what;
    std::string item;
    std::function<void()> clean;
  };
  const Case cases[] = {
      {"song, next start", folder / "killed.wav",
       [&] { platform::RemoveAbandonedOutputs(journal); }},
      {"song, next copy", folder / "killed.wav",
       [&] {
         Write(folder / "small/killed.wav", "small");
         platform::CopyInto({folder / "small/killed.wav"}, folder / "to", false);
       }},
      {"folder, next start", folder / "Album", [&] { platform::RemoveAbandonedOutputs(journal); }},
  };
  fs::create_directories(folder / "small");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t still = StartHeldCopy(folder / "running.wav", folder / "to", journal);
    const std::vector<std::string> kept = HiddenCopies(folder / "to");
    ASSERT_EQ(kept.size(), 1u);
    Kill(StartHeldCopy(c.item, folder / "to", journal));
    ASSERT_EQ(HiddenCopies(folder / "to").size(), 2u);
    c.clean();
    EXPECT_EQ(HiddenCopies(folder / "to"), kept);
    Kill(still);
    platform::RemoveAbandonedOutputs(journal);
    EXPECT_TRUE(HiddenCopies(folder / "to").empty());
    EXPECT_TRUE(fs::is_empty(journal));
    EXPECT_FALSE(fs::exists(folder / "to/running.wav"));
    EXPECT_FALSE(fs::exists(folder / "to/Album"));
    fs::remove(folder / "to/killed.wav");
  }
}

// A copy killed on a stick that is then unplugged: the start while the stick is away keeps the
// journal's record, and the start after it is back removes what the copy left.
TEST(FileOperations, AKilledCopyOnAStickThatWasAwayIsRemovedOnceItIsBack) {
  ScratchFolder folder;
  const std::string journal = folder / "journal";
  const std::string stick = folder / "stick", away = folder / "stick-away";
  fs::create_directories(stick + "/Music");
  fs::create_directories(folder / "Album");
  Write(folder / "song.wav", std::string(3 << 20, 's'));
  Write(folder / "Album/held.wav", std::string(3 << 20, 's'));
  for (const std::string& item : {folder / "song.wav", folder / "Album"}) {
    SCOPED_TRACE(item);
    Kill(StartHeldCopy(item, stick + "/Music", journal));
    fs::rename(stick, away);  // unplugged: its mount point stays, empty
    fs::create_directory(stick);
    platform::RemoveAbandonedOutputs(journal);
    EXPECT_FALSE(fs::is_empty(journal)) << "the record went while the stick was away";
    fs::remove(stick);
    fs::rename(away, stick);  // plugged in again
    platform::RemoveAbandonedOutputs(journal);
    EXPECT_TRUE(fs::is_empty(stick + "/Music")) << "what the copy left stays for good";
    EXPECT_TRUE(fs::is_empty(journal));
  }
}

// While a copy runs, its working file is locked (a start-up sweep of another program leaves it
// and its record alone) and no descriptor of it is handed to programs the copier starts, which
// would otherwise hold its lock after the copier is gone.
TEST(FileOperations, ARunningCopysWorkingFileIsLockedAndNotHandedToProgramsItStarts) {
  ScratchFolder folder;
  const std::string journal = folder / "journal";
  fs::create_directories(folder / "to");
  Write(folder / "held.wav", std::string(3 << 20, 's'));
  slow_reads::Hold("held.wav", 1);
  platform::FileProgress progress;
  std::thread copy([&] {
    platform::CopyInto({folder / "held.wav"}, folder / "to", false, &progress, journal);
  });
  ASSERT_TRUE(Eventually([&] { return progress.Read().done != 0; }));
  const std::vector<std::string> working = HiddenCopies(folder / "to");
  ASSERT_EQ(working.size(), 1u);
  const int other = ::open(working[0].c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the working file is not locked";
  ::close(other);
  struct stat file {};
  ASSERT_EQ(::stat(working[0].c_str(), &file), 0);
  int held = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    struct stat open {};
    if (::fstat(fd, &open) != 0 || open.st_dev != file.st_dev || open.st_ino != file.st_ino)
      continue;
    ++held;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "the working file goes to programs started";
  }
  EXPECT_GE(held, 1);
  platform::RemoveAbandonedOutputs(journal);
  EXPECT_EQ(HiddenCopies(folder / "to"), working);
  EXPECT_FALSE(fs::is_empty(journal));
  progress.Cancel();
  slow_reads::Release();
  copy.join();
  EXPECT_TRUE(fs::is_empty(journal));
  EXPECT_TRUE(HiddenCopies(folder / "to").empty());
}

// A move to another file system removes the original only after the copy, and the folder that
// now names it, are synced.
TEST(FileOperations, AMoveAcrossFileSystemsSyncsTheCopyBeforeTheOriginalGoes) {
  ScratchFolder folder;
  const std::string volume = "/dev/shm";
  if (!WritableElsewhere(volume, folder.Path())) GTEST_SKIP() << "no second writable file system";
  const std::string song = volume + "/tg-move-test-" + std::to_string(::getpid()) + ".wav";
  Write(song, "tone");
  {
    std::lock_guard<std::mutex> lock(syncs::mutex);
    syncs::heard.clear();
    syncs::listening = true;
  }
  const auto failures = platform::CopyInto({song}, folder.Path(), true);
  std::vector<std::string> heard;
  {
    std::lock_guard<std::mutex> lock(syncs::mutex);
    syncs::listening = false;
    heard.swap(syncs::heard);
  }
  EXPECT_TRUE(failures.empty());
  const std::string name = fs::path(song).filename().string();
  EXPECT_EQ(Read(folder / name), "tone");
  EXPECT_FALSE(fs::exists(song));
  std::string all;
  for (const std::string& line : heard) all += line + "\n";
  auto first = [&](auto matches) {
    return std::find_if(heard.begin(), heard.end(), matches) - heard.begin();
  };
  const auto copySynced = first([&](const std::string& line) {
    return line.rfind("sync " + folder.Path() + "/." + name + ".", 0) == 0 &&
           line.ends_with(".part");
  });
  const auto folderSynced = first([&](const std::string& line) { return line == "sync " + folder.Path(); });
  const auto removed = first([&](const std::string& line) { return line == "remove " + song; });
  EXPECT_LT(removed, std::ssize(heard)) << all;
  EXPECT_LT(copySynced, removed) << all;
  EXPECT_LT(folderSynced, removed) << all;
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
  if (!WritableElsewhere(volume, home.Path())) GTEST_SKIP() << "no second writable file system";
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

namespace {

// Copy and Move onto a disk that has no modes (FAT through its FUSE driver, whose chmod is
// "Function not implemented"), no hard links and no rename flags work, as cp and mv do there.
TEST(FileOperations, CopyAndMoveWorkOnADiskWithoutModesLinksOrRenameFlags) {
  ScratchFolder folder;
  fs::create_directories(folder / "stick");
  fs::create_directories(folder / "Album/Live");
  Write(folder / "song.wav", "a song");
  Write(folder / "moved.wav", "moved");
  Write(folder / "Album/Live/b.wav", "b");
  const int answer = platform::fakes::RunWithRefusedCalls(platform::fakes::FuseFatDisk(), [&] {
    const auto copied = platform::CopyInto({folder / "song.wav", folder / "Album"}, folder / "stick", false);
    const auto moved = platform::CopyInto({folder / "moved.wav"}, folder / "stick", true);
    return copied.empty() && moved.empty() ? 0 : 1;
  });
  if (answer == platform::fakes::kRefusalsUnavailable) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Read(folder / "stick/song.wav"), "a song");
  EXPECT_EQ(Read(folder / "stick/Album/Live/b.wav"), "b");
  EXPECT_EQ(Read(folder / "stick/moved.wav"), "moved");
  EXPECT_FALSE(fs::exists(folder / "moved.wav"));
}

// In a folder the user shares, another member moves the copy's working file aside the moment it
// fills and puts a link to the user's private file in its place: the copy still lands in the
// shared folder, and nothing of the private folder is moved, written or removed.
TEST(FileOperations, AHiddenFolderSwappedForALinkNeverLeadsTheCopyElsewhere) {
  ScratchFolder folder;
  fs::create_directories(folder / "shared");
  fs::create_directories(folder / "private");
  fs::create_directories(folder / "music");
  Write(folder / "private/song.wav", "private notes");
  Write(folder / "music/song.wav", std::string(32 << 20, 's'));
  bool swapped = false;
  for (int attempt = 0; attempt < 5 && !swapped; ++attempt) {
    for (const auto& e : fs::directory_iterator(folder / "shared")) fs::remove_all(e.path());
    platform::FileProgress progress;
    std::atomic<bool> done{false};
    std::thread member([&] {
      while (!done && progress.Read().done == 0) std::this_thread::yield();
      for (const auto& e : fs::directory_iterator(folder / "shared")) {
        const std::string name = e.path().filename();
        if (done || !platform::IsWorkingName(name)) continue;
        fs::rename(e.path(), e.path().string() + "-aside");
        fs::create_symlink(folder / "private/song.wav", e.path());
        swapped = true;
      }
    });
    const auto failures = platform::CopyInto({folder / "music/song.wav"}, folder / "shared", false, &progress);
    done = true;
    member.join();
    EXPECT_TRUE(failures.empty() || swapped);
  }
  if (!swapped) GTEST_SKIP() << "the copy ended before the other member could swap its folder";
  EXPECT_EQ(Read(folder / "private/song.wav"), "private notes");
  EXPECT_EQ(fs::file_size(folder / "shared/song.wav"), std::uintmax_t(32) << 20);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "private"), {}), 1);
}

}  // namespace
