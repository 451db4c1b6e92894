/*
 * Mounts a FUSE program over a fresh folder and takes it down again. The constructor rules out
 * machines without FUSE, makes a backing folder and a mount folder side by side, then starts the
 * program and polls the mount table until the mount shows or the program ends. The outcome is kept
 * in state_ and why_, which tell a test whether to run, skip or fail. Destruction unmounts first,
 * then deals with the process, then deletes the folders.
 */
#include "platform/fakes/test_fs_mount.h"
#include "platform/files/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/fakes/eventually.h"
#include "platform/process/spawn.h"

namespace platform::fakes {
namespace {

namespace fs = std::filesystem;

pid_t Start(const std::string& program, const std::vector<std::string>& arguments) {
  SpawnRequest request;
  request.program = program;
  request.arguments = arguments;
  return SpawnProcess(request);
}

// Runs a program to its end (a minute at most); its exit code, or -1.
int Run(const std::string& program, const std::vector<std::string>& arguments) {
  const pid_t pid = Start(program, arguments);
  if (pid < 0) return -1;
  std::optional<int> code;
  if (!Eventually([&] { return (code = ChildExitCode(pid)).has_value() || !ChildRunning(pid); })) {
    EndChild(pid);
    return -1;
  }
  // The child may end between the two checks above, leaving code empty although it is no longer
  // running, so it is asked for once more.
  if (!code) code = ChildExitCode(pid);
  return code.value_or(-1);
}

// mountinfo writes blanks, tabs, newlines and backslashes of a path as \ and three octal digits.
std::string Unescaped(const std::string& field) {
  std::string plain;
  for (size_t i = 0; i < field.size(); ++i) {
    // "/my\040disk" becomes "/my disk": octal 040 is 32, a blank, and i skips the three digits. A
    // backslash with fewer than three characters after it is copied as it is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      plain += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      plain += field[i];
    }
  }
  return plain;
}

std::vector<std::string> Arguments(const TestFsOptions& options) {
  std::vector<std::string> arguments;
  if (options.noLinks) arguments.push_back("--no-links");
  if (options.noRenameFlags) arguments.push_back("--no-rename-flags");
  if (options.noChmod) arguments.push_back("--no-chmod");
  if (options.unlinkDelayMs > 0)
    arguments.push_back("--unlink-delay-ms=" + std::to_string(options.unlinkDelayMs));
  if (options.writebackCache) arguments.push_back("--writeback-cache");
  // Byte positions count from 0, so 0 is a real place to fail and -1 means off; for the delay and
  // the name length 0 means off.
  if (options.writeFailsAt >= 0)
    arguments.push_back("--write-eio-at=" + std::to_string(options.writeFailsAt));
  if (options.flushFailsAt >= 0)
    arguments.push_back("--flush-eio-at=" + std::to_string(options.flushFailsAt));
  if (options.lastCloseFailsAt >= 0)
    arguments.push_back("--last-close-eio-at=" + std::to_string(options.lastCloseFailsAt));
  if (options.noRenameOver) arguments.push_back("--no-rename-over");
  if (options.nameMax > 0) arguments.push_back("--name-max=" + std::to_string(options.nameMax));
  if (options.readFailsAt >= 0)
    arguments.push_back("--read-eio-at=" + std::to_string(options.readFailsAt));
  return arguments;
}

}  // namespace

std::string ModeText(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  char text[8];
  // The mask keeps the setuid, setgid and sticky bits beside the permissions, so the text is four
  // digits, at most "7777".
  std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
  return text;
}

bool IsMountPoint(const std::string& path) {
  std::ifstream info("/proc/self/mountinfo");
  for (std::string line; std::getline(info, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    // The mount point is the fifth field. The comparison is of text alone, so path must be
    // absolute, free of links and without a trailing slash.
    if ((fields >> id >> parent >> device >> root >> mountPoint) && Unescaped(mountPoint) == path)
      return true;
  }
  return false;
}

TestFsMount::TestFsMount(const std::string& program, const std::string& parent,
                         const TestFsOptions& options) {
  if (program.empty()) {
    state_ = State::Unavailable;
    why_ = "the test file system was not built (libfuse3-dev is missing)";
    return;
  }
  // Really opening the device finds a missing one and a missing permission alike, before any
  // folder is made.
  const UniqueFd device(::open("/dev/fuse", O_RDWR | O_CLOEXEC));
  if (!device) {
    state_ = State::Unavailable;
    why_ = std::string("FUSE cannot be used here: /dev/fuse: ") + std::strerror(errno);
    return;
  }
  std::string pattern = parent + "/disk-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    // state_ stays at its initial Failed here, so the test fails instead of being skipped.
    why_ = "cannot make a folder under " + parent + ": " + std::strerror(errno);
    return;
  }
  // The mount table holds resolved paths; with a link left in parent, IsMountPoint would never
  // recognise the mount.
  base_ = fs::canonical(pattern).string();
  backing_ = base_ + "/backing";
  mountPoint_ = base_ + "/disk";
  fs::create_directory(backing_);
  fs::create_directory(mountPoint_);
  Mount(program, options);
}

void TestFsMount::Mount(const std::string& program, const TestFsOptions& options) {
  std::vector<std::string> arguments = Arguments(options);
  arguments.push_back(backing_);
  arguments.push_back(mountPoint_);
  pid_ = Start(program, arguments);
  if (pid_ < 0) {
    why_ = "cannot start " + program;
    return;
  }
  bool ended = false;
  // Watching the process too ends the wait early when the program gives up at once.
  Eventually([&] { return IsMountPoint(mountPoint_) || (ended = !ChildRunning(pid_)); });
  if (IsMountPoint(mountPoint_)) {
    state_ = State::Mounted;
    return;
  }
  // A program that is still running after the wait counts as Failed for every user; only one that
  // ended can make the disk Unavailable.
  why_ = ended ? "the test file system ended before it was mounted (its message is above)"
               : "the test file system was not mounted within a minute";
  // Only root is sure to be allowed to mount; anyone else may lack the permission.
  if (ended && ::geteuid() != 0) state_ = State::Unavailable;
}

// Also runs after a constructor that returned early: an empty mountPoint_ matches no mount and
// pid_ is -1, so nothing happens.
void TestFsMount::Unmount() {
  const bool mounted = IsMountPoint(mountPoint_);
  const bool unmounted = mounted && Run("fusermount3", {"-u", mountPoint_}) == 0;
  // Busy (a file on it still open): detached now, gone once let go.
  if (mounted && !unmounted) Run("fusermount3", {"-uz", mountPoint_});
  // Unmounted, the program ends on its own; any other is ended (and unmounts itself if it can).
  if (pid_ > 0 && !(unmounted && Eventually([&] { return !ChildRunning(pid_); }))) EndChild(pid_);
  pid_ = -1;
}

TestFsMount::~TestFsMount() {
  Unmount();
  std::error_code ignored;
  // Deleting through a disk that is still mounted would act on its live files, so the folders then
  // stay. An empty base_ means none were made.
  if (!base_.empty() && !IsMountPoint(mountPoint_)) fs::remove_all(base_, ignored);
}

}  // namespace platform::fakes
