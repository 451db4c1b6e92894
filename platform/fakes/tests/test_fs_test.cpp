// The test file system itself: on each disk it refuses exactly what it was told to, and mirrors
// everything else; once the mount object goes, nothing is left mounted or running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/test_fs_mount.h"

namespace platform::fakes {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The error of a call that answered -1, or 0 when it worked.
int ErrorOf(int result) { return result == 0 ? 0 : errno; }

class TestFsTest : public ::testing::TestWithParam<TestDisk> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(TestFsTest, RefusesWhatItIsToldToAndMirrorsTheRest) {
  const TestFsOptions& options = GetParam().options;
  TestFsMount disk(TG_TEST_FS_PROGRAM, scratch_.Path(), options);
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const std::string a = disk.Path() + "/a.wav", b = disk.Path() + "/b.wav";
  std::ofstream(a, std::ios::binary) << "sound";
  EXPECT_EQ(Read(disk.Backing() + "/a.wav"), "sound");

  EXPECT_EQ(ErrorOf(::link(a.c_str(), b.c_str())), options.noLinks ? EPERM : 0);
  ::unlink(b.c_str());
  EXPECT_EQ(ErrorOf(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE)),
            options.noRenameFlags ? EINVAL : 0);
  ::rename(b.c_str(), a.c_str());
  EXPECT_EQ(ErrorOf(::rename(a.c_str(), b.c_str())), 0) << "a plain rename always works";
  const int fd = ::open(b.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ErrorOf(::fchmod(fd, 0640)), options.noChmod ? ENOSYS : 0);
  EXPECT_EQ(ErrorOf(::chmod(b.c_str(), 0640)), options.noChmod ? ENOSYS : 0);
  ::close(fd);
  EXPECT_EQ(ErrorOf(::mkdir((disk.Path() + "/Album").c_str(), 0755)), 0);
  EXPECT_TRUE(fs::is_directory(disk.Backing() + "/Album"));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorOf(::unlink(b.c_str())), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(options.unlinkDelayMs));
  EXPECT_FALSE(fs::exists(disk.Backing() + "/b.wav"));
}

INSTANTIATE_TEST_SUITE_P(Disks, TestFsTest, ::testing::ValuesIn(kTestDisks),
                         [](const auto& info) { return std::string(info.param.name); });

// Disks that fail a write: where the writer learns of it, and that the disk never holds it.
struct FailingWrite {
  const char* name;
  TestFsOptions options;
  int writeError, syncError, closeError;
};
const FailingWrite kFailingWrites[] = {
    {"AtOnce", {.writeFailsAt = 5000}, EIO, 0, 0},
    {"AtWriteback", {.writebackCache = true, .writeFailsAt = 5000}, 0, EIO, 0},
    {"OnlyAtTheWritersClose", {.flushFailsAt = 5000}, 0, 0, EIO},
};
void PrintTo(const FailingWrite& write, std::ostream* out) { *out << write.name; }

class TestFsFailingWriteTest : public ::testing::TestWithParam<FailingWrite> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(TestFsFailingWriteTest, TellsTheWriterWhereTheDiskWouldAndNeverHoldsTheWrite) {
  const FailingWrite& kind = GetParam();
  TestFsMount disk(TG_TEST_FS_PROGRAM, scratch_.Path(), kind.options);
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const std::string path = disk.Path() + "/song.wav", bytes(8192, 's');
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
  EXPECT_EQ(wrote < 0 ? errno : 0, kind.writeError);
  // Opened after the write: a share tells its failure only to the open file that wrote.
  const int later = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(later, 0);
  EXPECT_EQ(ErrorOf(::fsync(fd)), kind.syncError);
  EXPECT_EQ(ErrorOf(::close(fd)), kind.closeError);
  if (kind.options.flushFailsAt >= 0) {
    EXPECT_EQ(ErrorOf(::fsync(later)), 0);
    EXPECT_EQ(ErrorOf(::close(later)), 0);
  } else {
    ::close(later);
  }
  EXPECT_NE(Read(disk.Backing() + "/song.wav"), bytes);
}

INSTANTIATE_TEST_SUITE_P(Disks, TestFsFailingWriteTest, ::testing::ValuesIn(kFailingWrites),
                         [](const auto& info) { return std::string(info.param.name); });

// A share that commits written data when the file's last writer lets go: only that close
// fails, once; a close of a reader, or of a writer while another still writes, does not.
TEST(TestFsLastCloseTest, OnlyTheLastWritersCloseFails) {
  ScratchFolder scratch;
  TestFsMount disk(TG_TEST_FS_PROGRAM, scratch.Path(), {.lastCloseFailsAt = 0});
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const std::string path = disk.Path() + "/song.wav";
  const int first = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(first, 0);
  const int second = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(second, 0);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::write(first, "sound", 5), 5);
  EXPECT_EQ(ErrorOf(::close(reader)), 0);
  EXPECT_EQ(ErrorOf(::close(first)), 0);
  EXPECT_EQ(ErrorOf(::close(second)), EIO);
  EXPECT_EQ(Read(disk.Backing() + "/song.wav"), "sound");
}

// A share with shorter names, and one that refuses renaming onto a name: each refuses exactly
// that, and takes the rest.
TEST(TestFsNamesTest, RefusesLongNamesAndRenamesOntoANameWhenToldTo) {
  ScratchFolder scratch;
  TestFsMount disk(TG_TEST_FS_PROGRAM, scratch.Path(), {.noRenameOver = true, .nameMax = 20});
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const std::string a = disk.Path() + "/a.wav", b = disk.Path() + "/b.wav";
  const std::string fits = disk.Path() + "/" + std::string(20, 'n');
  const std::string tooLong = disk.Path() + "/" + std::string(21, 'n');
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  EXPECT_EQ(ErrorOf(::rename(a.c_str(), b.c_str())), EEXIST);
  EXPECT_EQ(Read(b), "b");
  EXPECT_EQ(ErrorOf(::rename(a.c_str(), fits.c_str())), 0);
  EXPECT_EQ(ErrorOf(::rename(fits.c_str(), tooLong.c_str())), ENAMETOOLONG);
  EXPECT_EQ(ErrorOf(::mkdir(tooLong.c_str(), 0755)), ENAMETOOLONG);
  EXPECT_LT(::open(tooLong.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644), 0);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(Read(fits), "a");
}

// Unmounted and reaped when the object goes, also while a file on it is still open.
TEST(TestFsMountTest, LeavesNothingMountedOrRunning) {
  ScratchFolder scratch;
  std::string mountPoint;
  int open = -1;
  {
    TestFsMount disk(TG_TEST_FS_PROGRAM, scratch.Path(), {});
    if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
    ASSERT_TRUE(disk.Mounted()) << disk.Why();
    mountPoint = disk.Path();
    open = ::open((mountPoint + "/held.wav").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    EXPECT_GE(open, 0);
  }
  EXPECT_FALSE(IsMountPoint(mountPoint));
  if (open >= 0) ::close(open);
  EXPECT_FALSE(fs::exists(mountPoint)) << "the disk's folders go with it";
}

}  // namespace
}  // namespace platform::fakes
