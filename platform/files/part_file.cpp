#include "platform/files/part_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/files/file_names.h"
#include "platform/files/write_behind.h"

namespace platform {

namespace {

constexpr const char* kEntryPrefix = "part-";
constexpr size_t kRandomPart = 6;  // the XXXXXX of mkostemp
constexpr const char* kPartSuffix = ".part";
constexpr size_t kPartExtra = 1 + 1 + kRandomPart + 5;  // ".", ".", random, ".part"

std::string Absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::vector<char> cwd(PATH_MAX);
  if (!::getcwd(cwd.data(), cwd.size())) return path;
  return std::string(cwd.data()) + "/" + path;
}

// The first line of a small journal entry; empty when it cannot be read.
std::string ReadEntry(const std::string& entry) {
  const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  char buffer[PATH_MAX + 2];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return {};
  const std::string text(buffer, static_cast<size_t>(n));
  const size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(0, end);
}

}  // namespace

bool IsPartName(const std::string& name) {
  const size_t n = name.size();
  return n > kPartExtra && name.front() == '.' && name.compare(n - 5, 5, kPartSuffix) == 0 &&
         name[n - 5 - kRandomPart - 1] == '.';
}

PartFile::PartFile(std::string target, std::string journalFolder, PartMaker maker)
    : target_(Absolute(target)) {
  const size_t slash = target_.find_last_of('/');
  std::string name = target_.substr(slash + 1);
  if (name.empty() || journalFolder.empty()) return;
  name = FittedName(name, kNameMax - kPartExtra);
  ::mkdir(journalFolder.c_str(), 0700);
  // The entry comes first: a writer killed at any moment leaves nothing the journal misses.
  entry_ = journalFolder + "/" + kEntryPrefix + std::string(kRandomPart, 'X');
  const int entryFd = ::mkostemp(entry_.data(), O_CLOEXEC);
  if (entryFd < 0) {
    entry_.clear();
    return;
  }
  part_ = target_.substr(0, slash + 1) + "." + name + "." + entry_.substr(entry_.size() - kRandomPart) +
          kPartSuffix;
  const bool listed = WriteAll(entryFd, part_ + "\n");
  if (::close(entryFd) != 0 || !listed) {
    Forget();
    return;
  }
  if (maker == PartMaker::kWriter) {
    awaitsWriter_ = true;
    return;
  }
  fd_ = ::open(part_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
    ::unlink(part_.c_str());
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) Forget();
}

// Opened only to hold the lock and to sync: nothing is written through this descriptor.
bool PartFile::Adopt() {
  if (!awaitsWriter_) return fd_ >= 0;
  awaitsWriter_ = false;
  fd_ = ::open(part_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  // A file another user put under the name in a shared folder is theirs, never our output.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      ::flock(fd_, LOCK_EX) != 0) {
    Forget();
    return false;
  }
  adopted_ = true;
  return true;
}

PartFile::~PartFile() { Discard(); }

// A description of its own: errors the writer's ranged syncs report are taken from the
// writer's, while fd_'s final sync still sees every error since the part was made.
int PartFile::Descriptor() {
  if (writeFd_ >= 0 || fd_ < 0 || adopted_) return writeFd_;
  writeFd_ = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_WRONLY | O_CLOEXEC);
  if (writeFd_ < 0) writeFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  return writeFd_;
}

void PartFile::Forget() {
  if (writeFd_ >= 0) ::close(writeFd_);
  writeFd_ = -1;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  awaitsWriter_ = false;
  if (!entry_.empty()) ::unlink(entry_.c_str());
  entry_.clear();
}

// A part its writer made goes only while its name still names that file (before Adopt the
// writer removes what it made itself); one made here goes whatever regular file its writer left
// under the name.
void PartFile::Discard() {
  struct stat st {};
  const bool ours = adopted_ ? NameStillNames(part_, fd_)
                             : ::lstat(part_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (fd_ >= 0 && ours) ::unlink(part_.c_str());
  Forget();
}

// The file to name: the part's own when its writer wrote through it, else the regular file of
// ours that the writer left under the part's name (it may have made it anew).
int PartFile::FileToName() const {
  if (adopted_) return NameStillNames(part_, fd_) ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  if (writeFd_ >= 0) return ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  const int named = ::open(part_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  if (named >= 0 && ::fstat(named, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
    return named;
  if (named >= 0) ::close(named);
  return -1;
}

bool PartFile::Commit(const std::function<void()>& between) {
  if (fd_ < 0) return false;
  const int file = FileToName();
  struct stat st {};
  bool ok = file >= 0 && ::fstat(file, &st) == 0 && st.st_size > 0 && SyncInSteps(file, between);
  // The lock stays until the naming, so nobody takes the part for abandoned before it has its
  // name.
  ok = ok && NameOpenFileReplacing(file, part_, target_);
  if (ok) RemoveIfStillNames(part_, file);
  if (ok && !SyncFolderOf(target_)) {
    RemoveIfStillNames(target_, file);
    ok = false;
  }
  // A late error of the file just named: it goes, while its new name still names it.
  const bool named = ok && NameStillNames(target_, file);
  if (file >= 0 && ::close(file) != 0 && ok) {
    if (named) ::unlink(target_.c_str());
    ok = false;
  }
  if (!ok) {
    Discard();
    return false;
  }
  Forget();
  return true;
}

void RemoveAbandonedParts(const std::string& journalFolder) {
  DIR* dir = ::opendir(journalFolder.c_str());
  if (!dir) return;
  std::vector<std::string> entries;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() == 5 + kRandomPart && name.compare(0, 5, kEntryPrefix) == 0)
      entries.push_back(journalFolder + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& entry : entries) {
    const std::string part = ReadEntry(entry);
    const size_t slash = part.find_last_of('/');
    // An entry that names no part of ours goes without touching anything it names.
    const bool ours = !part.empty() && part.front() == '/' && IsPartName(part.substr(slash + 1));
    if (!ours || RemoveIfAbandoned(part)) ::unlink(entry.c_str());
  }
}

}  // namespace platform
