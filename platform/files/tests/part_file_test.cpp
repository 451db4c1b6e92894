#include "platform/files/part_file.h"
#include "platform/fakes/scratch_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

class PartFileTest : public ::testing::Test {
 protected:
  PartFileTest() {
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

TEST_F(PartFileTest, AWholePartReplacesTheTargetOnlyAtCommit) {
  const std::string target = music_ + "/a song.mp3";
  std::ofstream(target) << "the older file";
  platform::PartFile part(target, journal_);
  ASSERT_TRUE(part.IsOpen());
  const std::string partName = fs::path(part.Path()).filename();
  EXPECT_TRUE(platform::IsPartName(partName)) << partName;
  EXPECT_TRUE(partName.starts_with(".a song.mp3.")) << partName;
  EXPECT_EQ(fs::path(part.Path()).parent_path(), music_);
  std::ofstream(part.Path(), std::ios::binary) << "new sound";  // the writer reopens it by name
  EXPECT_EQ(Read(target), "the older file");
  EXPECT_EQ(Names(journal_).size(), 1u);
  ASSERT_TRUE(part.Commit());
  EXPECT_EQ(Read(target), "new sound");
  EXPECT_EQ(Names(music_), std::vector<std::string>{"a song.mp3"});
  EXPECT_TRUE(Names(journal_).empty());
}

TEST_F(PartFileTest, AWriterMayMakeThePartAnewByItsName) {
  platform::PartFile part(music_ + "/anew.wav", journal_);
  ASSERT_TRUE(part.IsOpen());
  fs::remove(part.Path());
  std::ofstream(part.Path()) << "written anew";
  ASSERT_TRUE(part.Commit());
  EXPECT_EQ(Read(music_ + "/anew.wav"), "written anew");
  EXPECT_EQ(Names(music_), std::vector<std::string>{"anew.wav"});
}

TEST_F(PartFileTest, AFailedOrDroppedPartLeavesTheTargetAsItWas) {
  const std::string target = music_ + "/kept.wav";
  std::ofstream(target) << "keep me";
  struct Case {
    const char* what;
    std::function<bool(platform::PartFile&)> end;
  };
  const Case cases[] = {
      {"dropped", [](platform::PartFile&) { return false; }},
      {"discarded", [](platform::PartFile& p) { p.Discard(); return p.Commit(); }},
      {"empty", [](platform::PartFile& p) { return p.Commit(); }},
      {"removed by its writer", [](platform::PartFile& p) {
         std::ofstream(p.Path()) << "half";
         fs::remove(p.Path());
         return p.Commit();
       }},
  };
  for (const Case& c : cases) {
    {
      platform::PartFile part(target, journal_);
      ASSERT_TRUE(part.IsOpen()) << c.what;
      EXPECT_FALSE(c.end(part)) << c.what;
    }
    EXPECT_EQ(Read(target), "keep me") << c.what;
    EXPECT_EQ(Names(music_), std::vector<std::string>{"kept.wav"}) << c.what;
    EXPECT_TRUE(Names(journal_).empty()) << c.what;
  }
}

TEST_F(PartFileTest, ALongNameGetsAShortenedPartAndStillLandsWhole) {
  const std::string name(250, 'x');
  platform::PartFile part(music_ + "/" + name, journal_);
  ASSERT_TRUE(part.IsOpen());
  EXPECT_LE(fs::path(part.Path()).filename().string().size(), 255u);
  std::ofstream(part.Path()) << "x";
  EXPECT_TRUE(part.Commit());
  EXPECT_EQ(Read(music_ + "/" + name), "x");
}

// A writer killed mid-write leaves its part; the next run removes it, leaves a live writer's
// part alone, and never touches what an entry names that is no part of ours.
TEST_F(PartFileTest, TheNextRunRemovesOnlyPartsOfDeadWriters) {
  const std::string target = music_ + "/half.mp3";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    platform::PartFile part(target, journal_);
    std::ofstream(part.Path()) << "half a song";
    char ok = 1;
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  platform::PartFile live(music_ + "/live.mp3", journal_);
  ASSERT_TRUE(live.IsOpen());
  const std::string users = music_ + "/.users.mp3.abcdef.part";
  std::ofstream(users) << "a file of the user's that only looks like a part";
  std::ofstream(journal_ + "/part-AAAAAA") << music_ << "/notes.txt\n";
  std::ofstream(music_ + "/notes.txt") << "mine";
  EXPECT_EQ(Names(music_).size(), 4u);  // the dead writer's part, the live one's, two of the user's

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  platform::RemoveAbandonedParts(journal_);
  std::vector<std::string> expected{".users.mp3.abcdef.part",
                                    fs::path(live.Path()).filename().string(), "notes.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(music_), expected);
  EXPECT_EQ(Names(journal_).size(), 1u);  // the live writer's entry
  EXPECT_FALSE(fs::exists(target));
  std::ofstream(live.Path()) << "a whole song";
  EXPECT_TRUE(live.Commit());
}

}  // namespace

namespace {

// A part whose writer makes it and writes only through its own descriptor: once taken, it
// becomes the target at commit; another file swapped in under its name (a link to a file of the
// user's) is never written, synced, renamed or removed, and the commit fails.
TEST_F(PartFileTest, APartItsWriterMakesIsCommittedOnlyWhileItsNameStillNamesIt) {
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
    platform::PartFile part(target, journal_, platform::PartMaker::kWriter);
    ASSERT_TRUE(part.IsOpen());
    EXPECT_FALSE(fs::exists(part.Path())) << "the writer makes it";
    const int writer = ::open(part.Path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(part.Adopt());
    ASSERT_EQ(::write(writer, "RIFF....WAVE", 12), 12);
    if (c.swapped) {
      fs::remove(part.Path());
      fs::create_symlink(precious, part.Path());
    }
    int beats = 0;
    EXPECT_EQ(part.Commit([&] { ++beats; }), !c.swapped);
    ::close(writer);
    EXPECT_EQ(Read(precious), "keep me");
    if (c.swapped) {
      EXPECT_FALSE(fs::exists(target));
      EXPECT_TRUE(fs::is_symlink(part.Path())) << "what another user put there stays";
      fs::remove(part.Path());
    } else {
      EXPECT_EQ(Read(target), "RIFF....WAVE");
      EXPECT_EQ(beats, 1);  // one step of sync for a small file
    }
    EXPECT_TRUE(Names(journal_).empty());
  }
}

// Another user of a shared folder swaps a link to a file of the user's in for the working name
// while the part is synced: the link is never given the target's name nor written through, and
// the part, no longer named anywhere, fails. Three writers: one that reopens the part by its
// name, one that writes through the part's descriptor, one that makes the part itself.
TEST_F(PartFileTest, ALinkSwappedInDuringTheSyncIsNeverPublished) {
  const std::string precious = dir_ + "/precious.txt";
  const std::string sound(3 << 19, 's');  // a sync of two steps
  enum class Writer { kByName, kThroughDescriptor, kItself };
  for (const Writer writer : {Writer::kByName, Writer::kThroughDescriptor, Writer::kItself}) {
    SCOPED_TRACE(static_cast<int>(writer));
    std::ofstream(precious) << "keep me";
    const std::string target = music_ + "/shared.wav";
    fs::remove(target);
    platform::PartFile part(target, journal_,
                            writer == Writer::kItself ? platform::PartMaker::kWriter
                                                      : platform::PartMaker::kHere);
    ASSERT_TRUE(part.IsOpen());
    int own = -1;
    if (writer == Writer::kByName) own = ::open(part.Path().c_str(), O_WRONLY | O_TRUNC);
    if (writer == Writer::kItself) {
      own = ::open(part.Path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
      ASSERT_TRUE(part.Adopt());
    }
    const int fd = writer == Writer::kThroughDescriptor ? part.Descriptor() : own;
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, sound.data(), sound.size()), static_cast<ssize_t>(sound.size()));
    if (own >= 0) ::close(own);
    bool swapped = false;
    const bool whole = part.Commit([&] {
      if (swapped) return;
      swapped = true;
      fs::remove(part.Path());
      fs::create_symlink(precious, part.Path());
    });
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(whole);
    EXPECT_EQ(Read(precious), "keep me");
    EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link was given the target's name";
    EXPECT_TRUE(fs::is_symlink(part.Path())) << "what another user put there stays";
    fs::remove(part.Path());
    EXPECT_TRUE(Names(journal_).empty());
  }
}

// Adopt refuses what is not a regular file under the part's name.
TEST_F(PartFileTest, APartItsWriterDidNotMakeIsNotTaken) {
  platform::PartFile none(music_ + "/none.wav", journal_, platform::PartMaker::kWriter);
  EXPECT_FALSE(none.Adopt());
  platform::PartFile link(music_ + "/link.wav", journal_, platform::PartMaker::kWriter);
  fs::create_symlink(dir_ + "/elsewhere", link.Path());
  EXPECT_FALSE(link.Adopt());
  EXPECT_FALSE(link.Commit());
  EXPECT_TRUE(fs::is_symlink(link.Path()));
  fs::remove(link.Path());
  EXPECT_TRUE(Names(journal_).empty());
}

// A regular file of another user put in place of the part (a shared folder) is theirs: it is
// neither taken nor named as the output.
TEST_F(PartFileTest, APartOfAnotherUserIsNotTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string target = music_ + "/theirs.wav";
  platform::PartFile part(target, journal_, platform::PartMaker::kWriter);
  { std::ofstream(part.Path()) << "their data"; }
  ASSERT_EQ(::chown(part.Path().c_str(), 65534, 65534), 0);
  EXPECT_FALSE(part.Adopt());
  EXPECT_FALSE(part.Commit());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(Read(part.Path()), "their data") << "what another user put there stays";
  fs::remove(part.Path());
}

}  // namespace
