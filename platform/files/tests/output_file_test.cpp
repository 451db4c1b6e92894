#include "platform/files/output_file.h"
#include "platform/fakes/refused_calls.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/test_fs_mount.h"
#include "platform/files/file_names.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A writer of target in a process of its own, holding half a song in its working file until
// it is killed: by Kill, or when the test ends, also when it fails.
class HalfWriter {
 public:
  HalfWriter(const std::string& target, const std::string& journal) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      platform::OutputFile working(target, platform::PublishAs::kReplace, journal);
      working.Write("half a song");
      char ok = 1;
      (void)!::write(ready[1], &ok, 1);
      ::pause();
      ::_exit(0);
    }
    char ok = 0;
    ready_ = child_ > 0 && ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~HalfWriter() { Kill(); }
  bool Ready() const { return ready_; }
  void Kill() {
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  bool ready_ = false;
};

class OutputFileTest : public ::testing::Test {
 protected:
  OutputFileTest() {
    fs::create_directories(music_);
    fs::create_directories(dir_ + "/state");
  }
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  platform::fakes::ScratchFolder scratch_;
  std::string dir_ = scratch_.Path(), music_ = dir_ + "/music", journal_ = dir_ + "/state/writing";
};

TEST_F(OutputFileTest, AWholeWorkingFileReplacesTheTargetOnlyWhenPublished) {
  const std::string target = music_ + "/a song.mp3";
  std::ofstream(target) << "the older file";
  platform::OutputFile working(target, platform::PublishAs::kReplace, journal_);
  ASSERT_TRUE(working.IsOpen());
  const std::string workingName = fs::path(working.Path()).filename();
  EXPECT_TRUE(platform::IsWorkingName(workingName)) << workingName;
  EXPECT_TRUE(workingName.starts_with(".a song.mp3.")) << workingName;
  EXPECT_EQ(fs::path(working.Path()).parent_path(), music_);
  ASSERT_TRUE(working.Write("new sound"));
  EXPECT_EQ(Read(target), "the older file");
  EXPECT_EQ(Names(journal_).size(), 1u);
  ASSERT_TRUE(working.Publish());
  EXPECT_EQ(Read(target), "new sound");
  EXPECT_EQ(Names(music_), std::vector<std::string>{"a song.mp3"});
  EXPECT_TRUE(Names(journal_).empty());
}

// The file published is the one written through the descriptor: a file made anew under the
// working name is not it, and is never given the target's name.
TEST_F(OutputFileTest, AFileMadeAnewUnderTheWorkingNameIsNeverPublished) {
  platform::OutputFile working(music_ + "/anew.wav", platform::PublishAs::kReplace, journal_);
  ASSERT_TRUE(working.IsOpen());
  ASSERT_TRUE(working.Write("the real song"));
  fs::remove(working.Path());
  std::ofstream(working.Path()) << "made anew by its name";
  EXPECT_FALSE(working.Publish());
  EXPECT_FALSE(fs::exists(music_ + "/anew.wav"));
  EXPECT_EQ(Read(working.Path()), "made anew by its name");
  fs::remove(working.Path());
}

TEST_F(OutputFileTest, AFailedOrDroppedWorkingFileLeavesTheTargetAsItWas) {
  const std::string target = music_ + "/kept.wav";
  std::ofstream(target) << "keep me";
  struct Case {
    const char* what;
    std::function<bool(platform::OutputFile&)> end;
  };
  const Case cases[] = {
      {"dropped", [](platform::OutputFile&) { return false; }},
      {"discarded", [](platform::OutputFile& p) { p.Discard(); return p.Publish(); }},
      {"removed by its writer", [](platform::OutputFile& p) {
         std::ofstream(p.Path()) << "half";
         fs::remove(p.Path());
         return p.Publish();
       }},
  };
  for (const Case& c : cases) {
    {
      platform::OutputFile working(target, platform::PublishAs::kReplace, journal_);
      ASSERT_TRUE(working.IsOpen()) << c.what;
      EXPECT_FALSE(c.end(working)) << c.what;
    }
    EXPECT_EQ(Read(target), "keep me") << c.what;
    EXPECT_EQ(Names(music_), std::vector<std::string>{"kept.wav"}) << c.what;
    EXPECT_TRUE(Names(journal_).empty()) << c.what;
  }
}

TEST_F(OutputFileTest, ALongNameGetsAShortenedWorkingNameAndStillLandsWhole) {
  const std::string name(250, 'x');
  platform::OutputFile working(music_ + "/" + name, platform::PublishAs::kReplace, journal_);
  ASSERT_TRUE(working.IsOpen());
  EXPECT_LE(fs::path(working.Path()).filename().string().size(), 255u);
  ASSERT_TRUE(working.Write("x"));
  EXPECT_TRUE(working.Publish());
  EXPECT_EQ(Read(music_ + "/" + name), "x");
}

// A writer killed mid-write leaves its working file; the next run removes it, leaves a live
// writer's alone, and never touches what an entry names that is no working file of ours.
TEST_F(OutputFileTest, TheNextRunRemovesOnlyWorkingFilesOfDeadWriters) {
  const std::string target = music_ + "/half.mp3";
  HalfWriter writer(target, journal_);
  ASSERT_TRUE(writer.Ready());
  platform::OutputFile live(music_ + "/live.mp3", platform::PublishAs::kReplace, journal_);
  ASSERT_TRUE(live.IsOpen());
  const std::string users = music_ + "/.users.mp3.abcdef.part";
  std::ofstream(users) << "a file of the user's that only looks like a working file";
  std::ofstream(journal_ + "/part-AAAAAA") << music_ << "/notes.txt\n";
  std::ofstream(music_ + "/notes.txt") << "mine";
  EXPECT_EQ(Names(music_).size(), 4u);  // the dead writer's working file, the live one's, two of the user's

  writer.Kill();
  platform::RemoveAbandonedOutputs(journal_);
  std::vector<std::string> expected{".users.mp3.abcdef.part",
                                    fs::path(live.Path()).filename().string(), "notes.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(music_), expected);
  EXPECT_EQ(Names(journal_).size(), 1u);  // the live writer's entry
  EXPECT_FALSE(fs::exists(target));
  ASSERT_TRUE(live.Write("a whole song"));
  EXPECT_TRUE(live.Publish());
}

}  // namespace

namespace {

// A working file whose writer makes it and writes only through its own descriptor: once taken,
// it becomes the target when published; another file swapped in under its name (a link to a
// file of the user's) is never written, synced, renamed or removed, and the publish fails.
TEST_F(OutputFileTest, AWorkingFileItsWriterMakesIsPublishedOnlyWhileItsNameStillNamesIt) {
  const std::string precious = dir_ + "/precious.txt";
  struct Case {
    const char* what;
    bool swapped;
  };
  for (const Case c : {Case{"whole", false}, Case{"swapped for a link", true}}) {
    SCOPED_TRACE(c.what);
    std::ofstream(precious) << "keep me";
    const std::string target = music_ + "/made.wav";
    fs::remove(target);
    platform::OutputFile working(target, platform::PublishAs::kReplace, journal_, platform::Maker::kWriter);
    ASSERT_TRUE(working.IsOpen());
    EXPECT_FALSE(fs::exists(working.Path())) << "the writer makes it";
    const int writer = ::open(working.Path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(working.Adopt());
    ASSERT_EQ(::write(writer, "RIFF....WAVE", 12), 12);
    if (c.swapped) {
      fs::remove(working.Path());
      fs::create_symlink(precious, working.Path());
    }
    int beats = 0;
    EXPECT_EQ(working.Publish([&] { ++beats; }), !c.swapped);
    ::close(writer);
    EXPECT_EQ(Read(precious), "keep me");
    if (c.swapped) {
      EXPECT_FALSE(fs::exists(target));
      EXPECT_TRUE(fs::is_symlink(working.Path())) << "what another user put there stays";
      fs::remove(working.Path());
    } else {
      EXPECT_EQ(Read(target), "RIFF....WAVE");
      EXPECT_EQ(beats, 1);  // one step of sync for a small file
    }
    EXPECT_TRUE(Names(journal_).empty());
  }
}

// Another user of a shared folder swaps a link to a file of the user's in for the working name
// while the working file is synced: the link is never given the target's name nor written
// through, and the working file, no longer named anywhere, fails; an older file under the
// target's name stays as it was. Three writers: one that reopens the working file by its name,
// one that writes through its descriptor, one that makes it itself; each with and without an
// older file to replace.
TEST_F(OutputFileTest, ALinkSwappedInDuringTheSyncIsNeverPublished) {
  const std::string precious = dir_ + "/precious.txt";
  const std::string sound(3 << 19, 's');  // a sync of two steps
  enum class Writer { kByName, kThroughDescriptor, kItself };
  for (const Writer writer : {Writer::kByName, Writer::kThroughDescriptor, Writer::kItself})
  for (const bool older : {false, true}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(writer)) + (older ? ", over an older file" : ""));
    std::ofstream(precious) << "keep me";
    const std::string target = music_ + "/shared.wav";
    fs::remove(target);
    if (older) std::ofstream(target) << "the older song";
    platform::OutputFile working(target, platform::PublishAs::kReplace, journal_,
                              writer == Writer::kItself ? platform::Maker::kWriter
                                                        : platform::Maker::kHere);
    ASSERT_TRUE(working.IsOpen());
    int own = -1;
    if (writer == Writer::kByName) own = ::open(working.Path().c_str(), O_WRONLY | O_TRUNC);
    if (writer == Writer::kItself) {
      own = ::open(working.Path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
      ASSERT_TRUE(working.Adopt());
    }
    const int fd = writer == Writer::kThroughDescriptor ? working.Descriptor() : own;
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, sound.data(), sound.size()), static_cast<ssize_t>(sound.size()));
    if (own >= 0) ::close(own);
    bool swapped = false;
    const bool whole = working.Publish([&] {
      if (swapped) return;
      swapped = true;
      fs::remove(working.Path());
      fs::create_symlink(precious, working.Path());
    });
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(whole);
    EXPECT_EQ(Read(precious), "keep me");
    if (older) {
      EXPECT_FALSE(fs::is_symlink(target)) << "the link was given the target's name";
      EXPECT_EQ(Read(target), "the older song");
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link was given the target's name";
    }
    EXPECT_TRUE(fs::is_symlink(working.Path())) << "what another user put there stays";
    fs::remove(working.Path());
    EXPECT_TRUE(Names(journal_).empty());
  }
}

// Adopt refuses what is not a regular file under the working name.
TEST_F(OutputFileTest, AWorkingFileItsWriterDidNotMakeIsNotTaken) {
  platform::OutputFile none(music_ + "/none.wav", platform::PublishAs::kReplace, journal_,
                            platform::Maker::kWriter);
  EXPECT_FALSE(none.Adopt());
  platform::OutputFile link(music_ + "/link.wav", platform::PublishAs::kReplace, journal_,
                            platform::Maker::kWriter);
  fs::create_symlink(dir_ + "/elsewhere", link.Path());
  EXPECT_FALSE(link.Adopt());
  EXPECT_FALSE(link.Publish());
  EXPECT_TRUE(fs::is_symlink(link.Path()));
  fs::remove(link.Path());
  EXPECT_TRUE(Names(journal_).empty());
}

// A regular file of another user put in place of the working file (a shared folder) is theirs: it is
// neither taken nor named as the output.
TEST_F(OutputFileTest, AWorkingFileOfAnotherUserIsNotTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string target = music_ + "/theirs.wav";
  platform::OutputFile working(target, platform::PublishAs::kReplace, journal_, platform::Maker::kWriter);
  { std::ofstream(working.Path()) << "their data"; }
  ASSERT_EQ(::chown(working.Path().c_str(), 65534, 65534), 0);
  EXPECT_FALSE(working.Adopt());
  EXPECT_FALSE(working.Publish());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(Read(working.Path()), "their data") << "what another user put there stays";
  fs::remove(working.Path());
}

}  // namespace

namespace {

using platform::Maker;
using platform::OutputFile;
using platform::PublishAs;
using platform::fakes::RefusedCall;
using platform::fakes::RunWithRefusedCalls;

// Writes `text` as the output's writer does: through the descriptor it was given, or (kWriter)
// through the file it made itself under WriterPath().
bool WriteAsItsWriter(OutputFile& out, Maker maker, const std::string& text) {
  if (maker == Maker::kHere) return out.Write(text);
  const int fd = platform::CreateWorkingFile(out.WriterPath());
  const bool written = fd >= 0 && out.Adopt() && platform::WriteAll(fd, text);
  if (fd >= 0) ::close(fd);
  return written;
}

// Every kind of output is published on a disk without hard links, rename flags or modes (FAT,
// exFAT and NTFS through FUSE, a share), as cp and mv do there.
TEST_F(OutputFileTest, PublishesOnADiskWithoutHardLinksRenameFlagsOrModes) {
  struct Case {
    const char* what;
    PublishAs as;
    Maker maker;
    bool older;
  };
  const Case cases[] = {
      {"new, written through its descriptor", PublishAs::kNew, Maker::kHere, false},
      {"replacing an older file", PublishAs::kReplace, Maker::kHere, true},
      {"replacing nothing", PublishAs::kReplace, Maker::kHere, false},
      {"made by its writer, replacing", PublishAs::kReplace, Maker::kWriter, true},
  };
  const std::string target = music_ + "/song.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(target);
    if (c.older) std::ofstream(target) << "the older song";
    const int answer = RunWithRefusedCalls(platform::fakes::FuseFatDisk(), [&] {
      OutputFile out(target, c.as, journal_, c.maker);
      if (!WriteAsItsWriter(out, c.maker, "the whole song")) return 2;
      return out.Publish() ? 0 : 1;
    });
    if (answer == platform::fakes::kRefusalsUnavailable) GTEST_SKIP() << "no seccomp filter here";
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Read(target), "the whole song");
    EXPECT_EQ(Names(music_), std::vector<std::string>{"song.wav"});
    EXPECT_TRUE(Names(journal_).empty());
  }
}

// A writer that fails or is killed at any step of the publish leaves the name holding the
// older file or the whole new one, never neither; what it left is swept at the next start.
TEST_F(OutputFileTest, AReplaceLeavesTheOlderFileOrTheWholeNewOneWhateverStepFails) {
  const std::string target = music_ + "/song.wav";
  const std::string song(3 << 19, 'n');  // synced in two steps
  constexpr int kKilled = platform::fakes::kKilledAtARefusal;
  struct Case {
    const char* step;
    std::vector<RefusedCall> calls;
    int answer;  // the writer's: killed, or the failure it reported
  };
  const std::vector<Case> cases = {
      {"killed at the sync", {{SYS_fsync}, {SYS_fdatasync}, {SYS_sync_file_range}}, kKilled},
      {"killed at the naming",
       {{SYS_link}, {SYS_linkat}, {SYS_rename}, {SYS_renameat}, {SYS_renameat2}}, kKilled},
      {"killed at a removal", {{SYS_unlink}, {SYS_unlinkat}}, kKilled},
      {"the naming fails", {{SYS_linkat, EIO}, {SYS_rename, EIO}, {SYS_renameat, EIO},
                            {SYS_renameat2, EIO}}, 1},
      {"the sync fails", {{SYS_fsync, EIO}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    std::ofstream(target, std::ios::trunc) << "the older song";
    const int answer = RunWithRefusedCalls(c.calls, [&] {
      OutputFile out(target, PublishAs::kReplace, journal_);
      if (!out.Write(song)) return 2;
      return out.Publish() ? 0 : 1;
    });
    // Without the filter nothing was refused: the cases would pass without running.
    if (answer == platform::fakes::kRefusalsUnavailable) GTEST_SKIP() << "no seccomp filter here";
    EXPECT_EQ(answer, c.answer);
    const std::string now = Read(target);
    EXPECT_TRUE(now == "the older song" || now == song) << now.substr(0, 40);
    if (answer == 1) EXPECT_EQ(now, "the older song") << "a failure reported took the older file";
    if (answer == 0) EXPECT_EQ(now, song);
    platform::RemoveAbandonedOutputs(journal_);
    EXPECT_EQ(Names(music_), std::vector<std::string>{"song.wav"});
    EXPECT_TRUE(Names(journal_).empty());
  }
}

// Runs body in a child that is the user "nobody"; its answer, or -1.
int RunAsNobody(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(body() & 0xff);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
    return -1;
  return WEXITSTATUS(status);
}

// In a folder a group shares, a file of another member that the user cannot write is never
// removed nor replaced: the output fails with the system's reason, naming the file.
TEST_F(OutputFileTest, AFileOfAnotherUserIsNeverReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
  std::string shared = "/tmp/tg-shared-XXXXXX";
  ASSERT_NE(::mkdtemp(shared.data()), nullptr);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);  // everyone may add and remove names here
  const std::string theirs = shared + "/song.wav";
  std::ofstream(theirs) << "their song";
  ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);
  for (const Maker maker : {Maker::kHere, Maker::kWriter}) {
    const int answer = RunAsNobody([&] {
      OutputFile out(theirs, PublishAs::kReplace, shared + "/journal", maker);
      if (!WriteAsItsWriter(out, maker, "my song")) return 2;
      if (out.Publish()) return 0;
      return out.Failure().path == theirs && out.Failure().reason == std::strerror(EACCES) ? 1 : 3;
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(Read(theirs), "their song");
    struct stat st {};
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(shared))
    if (e.path().filename() != "journal") left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"song.wav"});
  fs::remove_all(shared);
}

// A writer killed while its folder was on a stick that is then unmounted: its journal entry is
// kept while the folder is away, and the working file goes once the folder is back.
TEST_F(OutputFileTest, AnEntryWhoseFolderIsAwayIsKeptUntilTheFolderIsBack) {
  const std::string stick = dir_ + "/stick", away = dir_ + "/stick-away";
  fs::create_directories(stick + "/Music");
  HalfWriter writer(stick + "/Music/song.wav", journal_);
  ASSERT_TRUE(writer.Ready());
  writer.Kill();
  fs::rename(stick, away);  // unmounted: its mount point stays, empty
  fs::create_directory(stick);
  platform::RemoveAbandonedOutputs(journal_);
  EXPECT_EQ(Names(journal_).size(), 1u) << "the entry went while its folder was away";
  fs::remove(stick);
  fs::rename(away, stick);  // mounted again
  platform::RemoveAbandonedOutputs(journal_);
  EXPECT_TRUE(Names(stick + "/Music").empty()) << "the working file stays for good";
  EXPECT_TRUE(Names(journal_).empty());
}

// A part that cannot be removed (its disk went away) keeps its journal entry, whether the output
// was dropped or its naming failed; the first sweep after the disk is back removes both.
TEST_F(OutputFileTest, AnEntryGoesOnlyWithItsPart) {
  const std::string target = music_ + "/song.wav";
  struct Case {
    const char* what;
    std::vector<RefusedCall> calls;
    bool publish;
  };
  const std::vector<Case> cases = {
      {"dropped", {{SYS_unlinkat, EIO}}, false},
      {"the naming fails",
       {{SYS_unlinkat, EIO}, {SYS_linkat, EIO}, {SYS_renameat, EIO}, {SYS_renameat2, EIO}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(target, std::ios::trunc) << "the older song";
    const int answer = RunWithRefusedCalls(c.calls, [&] {
      OutputFile out(target, PublishAs::kReplace, journal_);
      if (!out.Write("half a song")) return 2;
      if (c.publish) return out.Publish() ? 3 : 0;
      out.Discard();
      return 0;
    });
    ASSERT_EQ(answer, 0);
    EXPECT_EQ(Read(target), "the older song");
    EXPECT_EQ(Names(music_).size(), 2u) << "the part could be removed after all";
    EXPECT_EQ(Names(journal_).size(), 1u) << "the entry went while its part stayed";
    platform::RemoveAbandonedOutputs(journal_);  // the disk is back
    EXPECT_EQ(Names(music_), std::vector<std::string>{"song.wav"});
    EXPECT_TRUE(Names(journal_).empty());
  }
}

// Mounts the test file system with the options; skips the test where FUSE is not available.
#define MOUNT_TEST_DISK(disk, ...)                                                      \
  platform::fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, dir_, __VA_ARGS__);            \
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();                                  \
  ASSERT_TRUE(disk.Mounted()) << disk.Why()

// On a disk whose names are at most 143 bytes, a name that fits there is written: the working
// name is never longer than the name it stands for.
TEST_F(OutputFileTest, TheWorkingNameFitsWhereverTheNameFits) {
  MOUNT_TEST_DISK(disk, {.nameMax = 143});
  for (const size_t length : {size_t{135}, size_t{143}, size_t{20}}) {
    SCOPED_TRACE(length);
    const std::string target = disk.Path() + "/" + std::string(length - 4, 's') + ".wav";
    for (const PublishAs as : {PublishAs::kNew, PublishAs::kReplace}) {
      fs::remove(target);
      OutputFile out(target, as, journal_);
      ASSERT_TRUE(out.IsOpen()) << out.Failure().Text();
      EXPECT_LE(fs::path(out.Path()).filename().string().size(), std::max<size_t>(length, 64));
      EXPECT_TRUE(out.Write("a song"));
      EXPECT_TRUE(out.Publish()) << out.Failure().Text();
      EXPECT_EQ(Read(target), "a song");
    }
  }
}

// A share that reports a failed write only when a file is closed (its open file's next close,
// or the close of the file's last writer): the failure is caught before the file has its name,
// so the older file stays, and the failure names the file.
TEST_F(OutputFileTest, ACloseThatFailsKeepsTheOlderFile) {
  struct Case {
    const char* what;
    platform::fakes::TestFsOptions options;
  };
  const Case cases[] = {
      {"the writer's close, written back by the kernel", {.writebackCache = true, .flushFailsAt = 0}},
      {"the writer's close, written through", {.flushFailsAt = 0}},
      {"the last writer's close", {.lastCloseFailsAt = 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MOUNT_TEST_DISK(disk, c.options);
    const std::string target = disk.Path() + "/song.wav";
    std::ofstream(disk.Backing() + "/song.wav") << "the older song";  // past the share's failure
    OutputFile out(target, PublishAs::kReplace, journal_);
    ASSERT_TRUE(out.IsOpen()) << out.Failure().Text();
    out.Write("the new song");
    EXPECT_FALSE(out.Publish());
    EXPECT_EQ(out.Failure().Text(), std::string(std::strerror(EIO)) + ": " + target);
    EXPECT_EQ(Read(target), "the older song");
    EXPECT_EQ(Names(disk.Path()), std::vector<std::string>{"song.wav"});
  }
}

// A share that refuses renaming onto an existing name: a replace still takes the name, and a
// failure at any of its steps leaves the older file whole under its name.
TEST_F(OutputFileTest, AReplaceWorksOnAShareThatRefusesRenamingOntoAName) {
  MOUNT_TEST_DISK(disk, {.noLinks = true, .noRenameFlags = true, .noRenameOver = true});
  const std::string target = disk.Path() + "/song.wav";
  struct Case {
    const char* what;
    std::vector<RefusedCall> calls;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"every step works", {}, true},
      {"the naming fails", {{SYS_renameat, EIO}, {SYS_rename, EIO}}, false},
      {"the older file cannot be set aside", {{SYS_renameat, EACCES}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(target, std::ios::trunc) << "the older song";
    const int answer = RunWithRefusedCalls(c.calls, [&] {
      OutputFile out(target, PublishAs::kReplace, journal_);
      if (!out.Write("the new song")) return 2;
      return out.Publish() ? 0 : 1;
    });
    EXPECT_EQ(answer, c.replaced ? 0 : 1);
    EXPECT_EQ(Read(target), c.replaced ? "the new song" : "the older song");
    EXPECT_EQ(Names(disk.Path()), std::vector<std::string>{"song.wav"});
    EXPECT_TRUE(Names(journal_).empty());
  }
}

// A replace killed after it set the older file aside and before the new one took the name:
// the next sweep (of the journal, or of the target's folder for a writer without one) puts the
// older file back; killed after the naming, the older one goes.
TEST_F(OutputFileTest, AnOlderFileSetAsideByAKilledReplaceIsPutBack) {
  const std::string target = music_ + "/song.wav";
  for (const bool journalled : {true, false}) {
    for (const bool named : {false, true}) {
      SCOPED_TRACE(std::string(journalled ? "journalled, " : "no journal, ") +
                   (named ? "killed after the naming" : "killed before the naming"));
      std::ofstream(target, std::ios::trunc) << "the older song";
      HalfWriter writer(target, journalled ? journal_ : "");
      ASSERT_TRUE(writer.Ready());
      writer.Kill();
      std::string working;
      for (const std::string& name : Names(music_))
        if (platform::IsWorkingName(name)) working = music_ + "/" + name;
      ASSERT_FALSE(working.empty());
      const std::string kept = working.substr(0, working.size() - 5) + ".kept";
      fs::rename(target, kept);
      if (named) fs::rename(working, target);
      if (journalled) platform::RemoveAbandonedOutputs(journal_);
      else platform::RemoveAbandonedOutputsOf(target);
      EXPECT_EQ(Read(target), named ? "half a song" : "the older song");
      EXPECT_EQ(Names(music_), std::vector<std::string>{"song.wav"});
      EXPECT_TRUE(Names(journal_).empty());
    }
  }
}

// An output published with its working name kept (an image's BIN before its CUE) stays locked
// and listed until the name is dropped: no sweep takes it while its writer goes on.
TEST_F(OutputFileTest, AnOutputWhoseWorkingNameIsKeptStaysHeldUntilItIsDropped) {
  const std::string target = music_ + "/disc.bin";
  OutputFile out(target, PublishAs::kNew, journal_);
  out.KeepWorkingName();
  ASSERT_TRUE(out.Write("sectors"));
  ASSERT_TRUE(out.Publish()) << out.Failure().Text();
  const auto lockedByOthers = [&] {
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
  };
  EXPECT_TRUE(lockedByOthers());
  platform::RemoveAbandonedOutputs(journal_);
  EXPECT_EQ(Names(journal_).size(), 1u);
  EXPECT_EQ(Read(target), "sectors");
  out.DropWorkingName();
  EXPECT_FALSE(lockedByOthers());
  EXPECT_TRUE(Names(journal_).empty());
  EXPECT_EQ(Names(music_), std::vector<std::string>{"disc.bin"});
}

}  // namespace
