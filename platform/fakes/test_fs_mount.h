// For tests: a disk as users have them (a FAT stick through its FUSE driver, a network share),
// made by mounting the test file system tools/test_fs over a fresh folder. The mount is there
// for the object's life; it is unmounted and its program reaped when the object goes, also when
// a test fails midway (and the program unmounts itself when the test process dies).
#pragma once

#include <ostream>
#include <string>
#include <sys/types.h>

namespace platform::fakes {

// What the disk refuses or delays; all false and 0: a plain passthrough with every feature.
struct TestFsOptions {
  bool noLinks = false;        // link() fails with EPERM
  bool noRenameFlags = false;  // renameat2() with flags fails with EINVAL
  bool noChmod = false;        // chmod() and fchmod() fail with ENOSYS
  int unlinkDelayMs = 0;       // each unlink is answered this late
  bool writebackCache = false; // written pages are written back later, as to a local disk
  long long writeFailsAt = -1; // a write covering this byte of a file fails with EIO (with the
                               // writeback cache: only when its page is written back)
  long long flushFailsAt = -1; // a write covering this byte is answered but not stored; the
                               // next close of that open file fails with EIO, once, and fsync
                               // is not supported (a share that stores on close)
  long long readFailsAt = -1;  // a read reaching this byte of a file, or beyond, fails with EIO
                               // (a share or stick that drops part-way through a song)
};

// The disks each writer is tried on; the plain one tells a fault of the test file system
// apart from a fault of the program.
struct TestDisk {
  const char* name;  // a test-name part: letters and digits only
  TestFsOptions options;
};
inline constexpr TestDisk kTestDisks[] = {
    {"Plain", {}},
    {"ShareWithoutLinksOrRenameFlags", {.noLinks = true, .noRenameFlags = true}},
    {"FatWithoutChmod", {.noLinks = true, .noRenameFlags = true, .noChmod = true}},
    {"ShareAnsweringUnlinksLate", {.noLinks = true, .noRenameFlags = true, .unlinkDelayMs = 300}},
};

// A disk shows by its name in a test's output.
inline void PrintTo(const TestDisk& disk, std::ostream* out) { *out << disk.name; }

class TestFsMount {
 public:
  // Mounts program (tools/test_fs; "" when it was not built) over a fresh folder under parent,
  // mirroring a fresh backing folder beside it. Waits up to a minute for the mount.
  TestFsMount(const std::string& program, const std::string& parent, const TestFsOptions& options);
  ~TestFsMount();
  TestFsMount(const TestFsMount&) = delete;
  TestFsMount& operator=(const TestFsMount&) = delete;

  bool Mounted() const { return state_ == State::Mounted; }
  // FUSE cannot be mounted on this machine (no /dev/fuse, no permission, not built): the test
  // is to be skipped, not failed.
  bool Unavailable() const { return state_ == State::Unavailable; }
  // Why the disk is not mounted.
  const std::string& Why() const { return why_; }
  // The mounted folder, where the program under test writes.
  const std::string& Path() const { return mountPoint_; }
  // The same files, seen past the test file system.
  const std::string& Backing() const { return backing_; }

 private:
  enum class State { Mounted, Unavailable, Failed };
  void Mount(const std::string& program, const TestFsOptions& options);
  void Unmount();

  State state_ = State::Failed;
  std::string why_, base_, backing_, mountPoint_;
  pid_t pid_ = -1;
};

// The permission bits of a file as octal text ("0640"), as tests of kept modes compare them; ""
// when it cannot be read.
std::string ModeText(const std::string& path);

// True while path is a mount point of this system (read from /proc/self/mountinfo).
bool IsMountPoint(const std::string& path);

}  // namespace platform::fakes
