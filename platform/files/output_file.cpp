#include "platform/files/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <cstring>
#include <vector>

#include "platform/files/file_names.h"

namespace platform {

namespace {

constexpr const char* kEntryPrefix = "part-";
constexpr size_t kRandomPart = 6;  // the XXXXXX of mkostemp
constexpr const char* kWorkingSuffix = ".part";
constexpr size_t kWorkingExtra = 1 + 1 + kRandomPart + 5;  // ".", ".", random, ".part"
// errno of a naming that found another file under the working name than the one written.
constexpr int kReplacedMeanwhile = ESTALE;

std::string Reason(int error) {
  if (error == kReplacedMeanwhile) return "the file being written was replaced by another";
  return std::strerror(error);
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::vector<char> cwd(PATH_MAX);
  if (!::getcwd(cwd.data(), cwd.size())) return path;
  return std::string(cwd.data()) + "/" + path;
}

std::string FolderOf(const std::string& absolute) {
  const size_t slash = absolute.find_last_of('/');
  return slash == 0 ? "/" : absolute.substr(0, slash);
}

std::string Self(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// True when name in dir is the file behind fd (never through a link at the name).
bool NamesFileAt(int dir, const std::string& name, int fd) {
  struct stat byFd {};
  return ::fstat(fd, &byFd) == 0 && platform::NamesFileAt(dir, name, byFd);
}

void RemoveAtIfStillNames(int dir, const std::string& name, int fd) {
  struct stat byFd {};
  if (::fstat(fd, &byFd) == 0) platform::RemoveAtIfStillNames(dir, name, byFd);
}

// A folder to write into: never through another user's link at its last name (a link of the
// user's own, or of the system, is the user's choice of where the music lives).
int OpenHeldFolder(const std::string& folder) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  const int fd = ::open(folder.c_str(), kFlags | O_NOFOLLOW);
  // A link at the name answers ELOOP, or ENOTDIR with O_DIRECTORY.
  if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;
  const int refused = errno;
  struct stat link {};
  if (::lstat(folder.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
    errno = refused;
    return -1;
  }
  if (link.st_uid != ::geteuid() && link.st_uid != 0) {
    errno = ELOOP;
    return -1;
  }
  return ::open(folder.c_str(), kFlags);
}

// A disk without hard links answers linkat so (FAT, exFAT, NTFS through FUSE, shares).
bool NoHardLinks(int error) {
  return error == EPERM || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP ||
         error == ENOSYS;
}

// A disk without rename flags answers renameat2 so.
bool NoRenameFlags(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EPERM;
}

// The file may be replaced by this user: a link or file of the user's own, or a file the user
// could write.
bool MayReplace(int dir, const std::string& name, const struct stat& old) {
  if (old.st_uid == ::geteuid()) return true;
  if (S_ISLNK(old.st_mode)) return false;
  return ::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) == 0;
}

// The first line of a small journal entry, and its folder's device on the second (0 when the
// entry has none); empty when it cannot be read.
std::string ReadEntry(const std::string& entry, dev_t& device) {
  device = 0;
  const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  char buffer[PATH_MAX + 64];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return {};
  const std::string text(buffer, static_cast<size_t>(n));
  const size_t end = text.find('\n');
  if (end == std::string::npos) return {};
  device = static_cast<dev_t>(std::strtoull(text.c_str() + end + 1, nullptr, 10));
  return text.substr(0, end);
}

// An entry may go once its working file is gone from a folder that is here: a folder that is
// away (a stick unmounted, its empty mount point left) may still hold it.
bool FolderIsHere(const std::string& working, dev_t device) {
  struct stat folder {};
  if (::stat(FolderOf(working).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return false;
  return device == 0 || folder.st_dev == device;
}

}  // namespace

bool IsWorkingName(const std::string& name) {
  const size_t n = name.size();
  return n > kWorkingExtra && name.front() == '.' &&
         name.compare(n - 5, 5, kWorkingSuffix) == 0 && name[n - 5 - kRandomPart - 1] == '.';
}

int CreateNewFileAt(int dir, const std::string& name, int access, mode_t mode) {
  return ::openat(dir, name.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int CreateWorkingFile(const std::string& path) { return CreateNewFileAt(AT_FDCWD, path); }

int CreateFollowedFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
    RemoveIfStillNames(path, st);
  return CreateWorkingFile(path);
}

bool ChangeModeWherePossible(int fd, mode_t mode) {
  if (::fchmod(fd, mode) == 0) return true;
  const int error = errno;
  // FAT through FUSE has no modes at all: its driver answers one of these.
  if (error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM) return true;
  errno = error;
  return false;
}

int RenameNoReplaceAt(int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (const int error = errno; !NoRenameFlags(error)) return error;
  // The last resort of a disk without the flag: look, then rename.
  struct stat st {};
  if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

// linkat rather than a rename: a rename goes by the working name, which another user of a
// shared folder may have swapped for a file of theirs during the long sync before it.
int NameNew(int fd, int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (::linkat(AT_FDCWD, Self(fd).c_str(), toDir, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (const int error = errno; !NoHardLinks(error)) return error;
  if (!NamesFileAt(fromDir, from, fd)) return kReplacedMeanwhile;
  if (const int renamed = RenameNoReplaceAt(fromDir, from, toDir, to); renamed != 0) return renamed;
  if (NamesFileAt(toDir, to, fd)) return 0;
  // Swapped between the look and the rename: what was renamed goes back where it was.
  RenameNoReplaceAt(toDir, to, fromDir, from);
  return kReplacedMeanwhile;
}

OutputFile::OutputFile(std::string target, PublishAs publish, std::string journalFolder, Maker maker)
    : target_(Absolute(target)), publish_(publish) {
  const size_t slash = target_.find_last_of('/');
  name_ = target_.substr(slash + 1);
  if (name_.empty() || name_ == "." || name_ == "..") {
    Fail(target_, EISDIR);
    return;
  }
  folderFd_ = OpenHeldFolder(FolderOf(target_));
  if (folderFd_ < 0) {
    Fail(target_, errno);
    return;
  }
  if (journalFolder.empty()) RemoveAbandonedOutputsOf(target_);
  if (!List(journalFolder)) return;
  if (maker == Maker::kWriter) {
    awaitsWriter_ = true;
    return;
  }
  // Without a journal another writer's sweep may take a file for abandoned in the moment
  // between its making and its lock: the name check catches that, and another name is chosen.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (MakeHere()) return;
    const bool again = entry_.empty() && failure_.reason == Reason(kReplacedMeanwhile);
    Forget();
    if (!again || !List(journalFolder)) return;
  }
}

// The working name is chosen with the entry (its random part), and the entry is made first: a
// writer killed at any moment leaves nothing the journal misses.
bool OutputFile::List(const std::string& journalFolder) {
  std::string random(kRandomPart, 'X');
  if (journalFolder.empty()) {
    static thread_local std::mt19937 generator{std::random_device{}()};
    for (char& c : random) c = "abcdefghijklmnopqrstuvwxyz0123456789"[generator() % 36];
  } else {
    ::mkdir(journalFolder.c_str(), 0700);
    entry_ = journalFolder + "/" + kEntryPrefix + random;
    const int entryFd = ::mkostemp(entry_.data(), O_CLOEXEC);
    if (entryFd < 0) {
      entry_.clear();
      return Fail(journalFolder, errno);
    }
    random = entry_.substr(entry_.size() - kRandomPart);
    struct stat folder {};
    ::fstat(folderFd_, &folder);
    workingName_ = "." + FittedName(name_, kNameMax - kWorkingExtra) + "." + random + kWorkingSuffix;
    working_ = target_.substr(0, target_.size() - name_.size()) + workingName_;
    const bool listed = WriteAll(entryFd, working_ + "\n" + std::to_string(folder.st_dev) + "\n");
    if (::close(entryFd) != 0 || !listed) {
      Fail(entry_, EIO);
      Forget();
      return false;
    }
    return true;
  }
  workingName_ = "." + FittedName(name_, kNameMax - kWorkingExtra) + "." + random + kWorkingSuffix;
  working_ = target_.substr(0, target_.size() - name_.size()) + workingName_;
  return true;
}

bool OutputFile::MakeHere() {
  lockFd_ = CreateNewFileAt(folderFd_, workingName_, O_RDWR);
  if (lockFd_ < 0) return Fail(target_, errno);
  if (::flock(lockFd_, LOCK_EX) != 0) {
    const int error = errno;
    RemoveAtIfStillNames(folderFd_, workingName_, lockFd_);
    return Fail(target_, error);
  }
  if (!NamesFileAt(folderFd_, workingName_, lockFd_)) return Fail(target_, kReplacedMeanwhile);
  // A description of its own: errors the writer's ranged syncs report are taken from the
  // writer's, while the lock's final sync still sees every error since the file was made.
  writeFd_ = ::open(Self(lockFd_).c_str(), O_RDWR | O_CLOEXEC);
  if (writeFd_ < 0) writeFd_ = ::fcntl(lockFd_, F_DUPFD_CLOEXEC, 0);
  if (writeFd_ < 0) {
    const int error = errno;
    RemoveAtIfStillNames(folderFd_, workingName_, lockFd_);
    return Fail(target_, error);
  }
  behind_.emplace(writeFd_);
  return true;
}

OutputFile::~OutputFile() {
  Discard();
  if (folderFd_ >= 0) ::close(folderFd_);
}

bool OutputFile::IsOpen() const { return lockFd_ >= 0 || awaitsWriter_; }

std::string OutputFile::WriterPath() const {
  return folderFd_ < 0 ? std::string() : Self(folderFd_) + "/" + workingName_;
}

// Opened only to hold the lock and to sync: nothing is written through this descriptor.
bool OutputFile::Adopt() {
  if (!awaitsWriter_) return lockFd_ >= 0;
  awaitsWriter_ = false;
  lockFd_ = ::openat(folderFd_, workingName_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  // A file another user put under the name in a shared folder is theirs, never our output.
  if (lockFd_ < 0 || ::fstat(lockFd_, &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != ::geteuid() || ::flock(lockFd_, LOCK_EX) != 0) {
    Fail(target_, lockFd_ < 0 ? errno : kReplacedMeanwhile);
    Forget();
    return false;
  }
  adopted_ = true;
  return true;
}

bool OutputFile::Write(std::string_view bytes) {
  if (writeFd_ < 0) return Fail(target_, EBADF);
  if (keptError_ == 0 && !WriteAll(writeFd_, bytes)) keptError_ = errno != 0 ? errno : EIO;
  if (keptError_ != 0) return false;
  return Wrote(written_ + static_cast<off_t>(bytes.size()));
}

bool OutputFile::Wrote(off_t written) {
  if (!behind_) return Fail(target_, EBADF);
  written_ = written;
  if (keptError_ == 0 && !behind_->Wrote(written)) keptError_ = errno != 0 ? errno : EIO;
  return keptError_ == 0;
}

void OutputFile::Forget() {
  behind_.reset();
  if (writeFd_ >= 0) ::close(writeFd_);
  writeFd_ = -1;
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
  awaitsWriter_ = false;
  if (!entry_.empty()) ::unlink(entry_.c_str());
  entry_.clear();
}

// Before Adopt the writer removes what it made itself.
void OutputFile::Discard() {
  if (lockFd_ >= 0) RemoveAtIfStillNames(folderFd_, workingName_, lockFd_);
  Forget();
}

void OutputFile::DropWorkingName() {
  if (folderFd_ >= 0 && published_.st_ino != 0)
    platform::RemoveAtIfStillNames(folderFd_, workingName_, published_);
}

int OutputFile::FileToName() const {
  if (adopted_ && !NamesFileAt(folderFd_, workingName_, lockFd_)) return -1;
  return ::fcntl(lockFd_, F_DUPFD_CLOEXEC, 0);
}

// 0 or the errno of the naming. A name that is free at the look but taken before the naming is
// looked at again once.
int OutputFile::NameFile(int file) {
  if (mode_ && !ChangeModeWherePossible(file, *mode_)) return errno;
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat old {};
    if (::fstatat(folderFd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      const int named = NameNew(file, folderFd_, workingName_, folderFd_, name_);
      if (named != EEXIST || publish_ == PublishAs::kNew) return named;
      continue;
    }
    if (publish_ == PublishAs::kNew) return EEXIST;
    if (S_ISDIR(old.st_mode)) return EISDIR;
    if (!MayReplace(folderFd_, name_, old)) return EACCES;
    if (!mode_ && S_ISREG(old.st_mode) && !ChangeModeWherePossible(file, old.st_mode & 07777))
      return errno;
    if (!NamesFileAt(folderFd_, workingName_, file)) return kReplacedMeanwhile;
    // One rename: after a kill or a failure the name holds the older file or the whole new one.
    if (::renameat(folderFd_, workingName_.c_str(), folderFd_, name_.c_str()) != 0) return errno;
    return NamesFileAt(folderFd_, name_, file) ? 0 : kReplacedMeanwhile;
  }
  return EEXIST;
}

bool OutputFile::Publish(const std::function<void()>& between) {
  if (lockFd_ < 0) return Fail(target_, failure_.reason.empty() ? Reason(EBADF) : failure_.reason);
  if (keptError_ != 0) {
    const int error = keptError_;
    Discard();
    return Fail(target_, error);
  }
  // The writer's description is closed first: a late write error it reports (a full share)
  // fails the output before it has a name.
  int error = 0;
  behind_.reset();
  if (writeFd_ >= 0 && ::close(writeFd_) != 0) error = errno;
  writeFd_ = -1;
  const int file = FileToName();
  struct stat st {};
  if (error == 0 && file < 0) error = kReplacedMeanwhile;
  if (error == 0 && ::fstat(file, &st) != 0) error = errno;
  if (error == 0 && adopted_ && st.st_size == 0) error = ENODATA;
  if (error == 0 && !SyncInSteps(file, between)) error = errno != 0 ? errno : EIO;
  // The lock stays until the naming, so nobody takes the file for abandoned before it has its
  // name.
  if (error == 0) error = NameFile(file);
  if (error == 0 && ::fstat(file, &published_) != 0) error = errno;
  if (error == 0 && !keepWorkingName_) RemoveAtIfStillNames(folderFd_, workingName_, file);
  if (error == 0 && ::fsync(folderFd_) != 0) error = errno;
  const bool named = error == 0 && NamesFileAt(folderFd_, name_, file);
  // A late error of the file just named: a new one goes while its name still names it.
  if (file >= 0 && ::close(file) != 0 && error == 0) error = errno;
  if (error != 0 && named && publish_ == PublishAs::kNew)
    RemoveAtIfStillNames(folderFd_, name_, published_);
  if (error != 0) {
    Discard();
    return Fail(target_, error);
  }
  Forget();
  return true;
}

bool OutputFile::Fail(const std::string& path, int error) {
  return Fail(path, Reason(error != 0 ? error : EIO));
}

bool OutputFile::Fail(const std::string& path, std::string reason) {
  failure_ = {path, std::move(reason)};
  return false;
}

NamedOutput::NamedOutput(std::string name) : name_(std::move(name)) {
  const size_t slash = name_.find_last_of('/');
  if (IsWorkingName(name_.substr(slash == std::string::npos ? 0 : slash + 1))) {
    fd_ = CreateWorkingFile(name_);
    if (fd_ < 0 || ::fstat(fd_, &made_) != 0) {
      failure_ = {name_, Reason(errno)};
      return;
    }
    behind_.emplace(fd_);
    return;
  }
  struct stat st {};
  if (::lstat(name_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    failure_ = {name_, Reason(EEXIST)};
    return;
  }
  own_ = std::make_unique<OutputFile>(name_, PublishAs::kReplace);
  fd_ = own_->Descriptor();
  if (fd_ < 0) failure_ = own_->Failure();
}

NamedOutput::~NamedOutput() {
  if (!own_ && fd_ >= 0) ::close(fd_);
}

bool NamedOutput::Wrote(off_t written) {
  if (fd_ < 0) return false;
  return own_ ? own_->Wrote(written) : behind_->Wrote(written);
}

bool NamedOutput::Finish(const std::function<void()>& between) {
  const int fd = fd_;
  if (fd < 0) return false;
  fd_ = -1;
  if (own_) {
    const bool published = own_->Publish(between);
    if (!published) failure_ = own_->Failure();
    own_.reset();
    return published;
  }
  bool whole = behind_->Finish(between);
  int error = whole ? 0 : errno;
  behind_.reset();
  // A late error of the close: the file goes, while its name still names it.
  if (::close(fd) != 0 && whole) {
    whole = false;
    error = errno;
  }
  if (!whole) {
    failure_ = {name_, Reason(error)};
    RemoveIfStillNames(name_, made_);
  }
  return whole;
}

void NamedOutput::Remove() {
  if (own_) {
    own_.reset();
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = -1;
  behind_.reset();
  if (made_.st_ino != 0) RemoveIfStillNames(name_, made_);
}

void RemoveJournalIfEmpty(const std::string& journalFolder) {
  if (!journalFolder.empty()) ::rmdir(journalFolder.c_str());  // refused while it lists anything
}

void RemoveAbandonedOutputs(const std::string& journalFolder) {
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
    dev_t device = 0;
    const std::string working = ReadEntry(entry, device);
    const size_t slash = working.find_last_of('/');
    // An entry that names no working file of ours goes without touching anything it names.
    const bool ours = !working.empty() && working.front() == '/' &&
                      IsWorkingName(working.substr(slash + 1));
    if (!ours) {
      ::unlink(entry.c_str());
      continue;
    }
    struct stat st {};
    const bool present = ::lstat(working.c_str(), &st) == 0;
    if (!present && !FolderIsHere(working, device)) continue;  // kept until the folder is back
    if (RemoveIfAbandoned(working)) ::unlink(entry.c_str());
  }
}

namespace {

// The paths of the working files of target in its folder.
std::vector<std::string> WorkingFilesOf(const std::string& target) {
  const std::string absolute = Absolute(target);
  const std::string folder = FolderOf(absolute);
  const std::string name = absolute.substr(absolute.find_last_of('/') + 1);
  const std::string prefix = "." + FittedName(name, kNameMax - kWorkingExtra) + ".";
  std::vector<std::string> paths;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return paths;
  while (dirent* e = ::readdir(dir)) {
    const std::string candidate = e->d_name;
    if (candidate.size() == prefix.size() + kRandomPart + 5 && candidate.starts_with(prefix) &&
        IsWorkingName(candidate))
      paths.push_back(folder == "/" ? "/" + candidate : folder + "/" + candidate);
  }
  ::closedir(dir);
  return paths;
}

}  // namespace

void RemoveAbandonedOutputsOf(const std::string& target) {
  for (const std::string& working : WorkingFilesOf(target)) RemoveIfAbandoned(working);
}

bool RemoveUnfinishedOutput(const std::string& target) {
  for (const std::string& working : WorkingFilesOf(target)) {
    const int fd = ::open(working.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    const bool unfinished = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                            st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                            NamesFileAt(AT_FDCWD, target, st);
    if (unfinished) {
      RemoveIfStillNames(target, st);
      RemoveIfStillNames(working, st);
    }
    ::close(fd);
    if (unfinished) return true;
  }
  return false;
}

}  // namespace platform
