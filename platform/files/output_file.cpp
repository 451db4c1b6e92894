#include "platform/files/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <random>
#include <cstring>
#include <vector>

#include "platform/files/file_names.h"
#include "platform/files/unique_fd.h"

namespace platform {

namespace {

constexpr const char* kEntryPrefix = "part-";
constexpr size_t kRandomPart = 6;  // the XXXXXX of mkostemp
constexpr const char* kWorkingSuffix = ".part";
constexpr size_t kWorkingExtra = 1 + 1 + kRandomPart + 5;  // ".", ".", random, ".part"
// No disk a user writes music to limits names below this many bytes.
constexpr size_t kShortestNameLimit = 64;
// Names tried by PublishAs::kFreeName, and looks again at a name taken meanwhile.
constexpr int kNamingAttempts = 16;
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

}  // namespace

std::string WorkingStem(const std::string& name) {
  const size_t limit = std::min(kNameMax, std::max(name.size(), kShortestNameLimit));
  return FittedName(name, limit - kWorkingExtra);
}

int RenameNoReplaceAt(int fromDir, const std::string& from, int toDir, const std::string& to);

namespace {

std::string FolderOf(const std::string& absolute) {
  const size_t slash = absolute.find_last_of('/');
  return slash == 0 ? "/" : absolute.substr(0, slash);
}

std::string Self(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// True when name in dir is the file behind fd (never through a link at the name).
bool NamesFileAt(int dir, const std::string& name, int fd) {
  if (fd < 0) return false;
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

// A journal entry: the working file's path, its folder's device (0 when the entry has none) and
// the target's path (empty in entries that have none).
struct Entry {
  std::string working, target;
  dev_t device = 0;
};

// The entry's lines; an empty working path when it cannot be read.
Entry ReadEntry(const std::string& path) {
  Entry entry;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return entry;
  char buffer[2 * PATH_MAX + 64];
  const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
  if (n <= 0) return entry;
  const std::string text(buffer, static_cast<size_t>(n));
  const size_t end = text.find('\n');
  if (end == std::string::npos) return entry;
  entry.device = static_cast<dev_t>(std::strtoull(text.c_str() + end + 1, nullptr, 10));
  if (const size_t second = text.find('\n', end + 1); second != std::string::npos) {
    const size_t third = text.find('\n', second + 1);
    if (third != std::string::npos) entry.target = text.substr(second + 1, third - second - 1);
  }
  entry.working = text.substr(0, end);
  return entry;
}

// Where a replace on a disk that refuses renaming onto a name sets the older file aside: the
// working name with another ending of the same length.
constexpr const char* kKeptSuffix = ".kept";
std::string KeptNameOf(const std::string& working) {
  return working.substr(0, working.size() - 5) + kKeptSuffix;
}

// After a replace's writer has gone: an older file it had set aside goes back under target when
// that name is free (killed between its two renames), else it goes (the new file took the name).
void SettleKept(const std::string& working, const std::string& target) {
  if (target.empty()) return;
  const std::string kept = KeptNameOf(working);
  struct stat st {};
  if (::lstat(kept.c_str(), &st) != 0) return;
  if (RenameNoReplaceAt(AT_FDCWD, kept, AT_FDCWD, target) == 0) return;
  if (S_ISREG(st.st_mode) && ::lstat(target.c_str(), &st) == 0) ::unlink(kept.c_str());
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

OutputFile::OutputFile(std::string target, PublishAs publish, std::string journalFolder, Maker maker,
                       Holds holds)
    : target_(Absolute(target)), publish_(publish), holds_(holds) {
  const size_t slash = target_.find_last_of('/');
  name_ = wanted_ = target_.substr(slash + 1);
  if (name_.empty() || name_ == "." || name_ == "..") {
    Fail(target_, EISDIR);
    return;
  }
  if (holds_ == Holds::kFolder && (maker != Maker::kHere || publish_ == PublishAs::kReplace)) {
    Fail(target_, EINVAL);
    return;
  }
  folderFd_.Reset(OpenHeldFolder(FolderOf(target_)));
  if (!folderFd_) {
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
    if (holds_ == Holds::kFolder ? MakeFolderHere() : MakeHere()) return;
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
    UniqueFd entryFd(::mkostemp(entry_.data(), O_CLOEXEC));
    if (!entryFd) {
      entry_.clear();
      return Fail(journalFolder, errno);
    }
    random = entry_.substr(entry_.size() - kRandomPart);
  }
  workingName_ = "." + WorkingStem(name_) + "." + random + kWorkingSuffix;
  working_ = target_.substr(0, target_.size() - name_.size()) + workingName_;
  if (entry_.empty()) return true;
  struct stat folder {};
  ::fstat(folderFd_.Get(), &folder);
  UniqueFd entryFd(::open(entry_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  const bool listed =
      entryFd && WriteAll(entryFd.Get(), working_ + "\n" + std::to_string(folder.st_dev) + "\n" +
                                             target_ + "\n");
  if (entryFd.Close() != 0 || !listed) {
    Fail(entry_, EIO);
    ::unlink(entry_.c_str());
    entry_.clear();
    return false;
  }
  return true;
}

// The file is written through the descriptor that made it; the lock is held on a read-only
// description of its own, opened before any write, whose final sync sees every write error and
// whose close after the naming has nothing left to lose.
bool OutputFile::MakeHere() {
  UniqueFd made(CreateNewFileAt(folderFd_.Get(), workingName_, O_RDWR));
  if (!made) return Fail(target_, errno);
  lockFd_.Reset(::open(Self(made.Get()).c_str(), O_RDONLY | O_CLOEXEC));
  if (!lockFd_) lockFd_.Reset(::fcntl(made.Get(), F_DUPFD_CLOEXEC, 0));
  if (!lockFd_ || ::flock(lockFd_.Get(), LOCK_EX) != 0) {
    const int error = errno;
    RemoveAtIfStillNames(folderFd_.Get(), workingName_, made.Get());
    lockFd_.Reset();
    return Fail(target_, error);
  }
  if (!NamesFileAt(folderFd_.Get(), workingName_, lockFd_.Get())) {
    lockFd_.Reset();
    return Fail(target_, kReplacedMeanwhile);
  }
  writeFd_ = std::move(made);
  behind_.emplace(writeFd_.Get());
  return true;
}

// A working folder is made 0700, held and locked by its descriptor; everything below it is made
// relative to that descriptor, so a folder swapped in for it is never written into.
bool OutputFile::MakeFolderHere() {
  if (::mkdirat(folderFd_.Get(), workingName_.c_str(), 0700) != 0) return Fail(target_, errno);
  lockFd_.Reset(::openat(folderFd_.Get(), workingName_.c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!lockFd_ || ::flock(lockFd_.Get(), LOCK_EX | LOCK_NB) != 0 ||
      ::fstat(lockFd_.Get(), &st) != 0 || st.st_uid != ::geteuid() ||
      !NamesFileAt(folderFd_.Get(), workingName_, st)) {
    lockFd_.Reset();
    return Fail(target_, kReplacedMeanwhile);
  }
  writeFd_.Reset(::fcntl(lockFd_.Get(), F_DUPFD_CLOEXEC, 0));
  if (!writeFd_) {
    const int error = errno;
    Discard();
    return Fail(target_, error);
  }
  return true;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::IsOpen() const { return lockFd_.Ok() || awaitsWriter_; }

std::string OutputFile::WriterPath() const {
  return !folderFd_ ? std::string() : Self(folderFd_.Get()) + "/" + workingName_;
}

// Opened only to hold the lock and to sync: nothing is written through this descriptor.
bool OutputFile::Adopt() {
  if (!awaitsWriter_) return lockFd_.Ok();
  awaitsWriter_ = false;
  lockFd_.Reset(::openat(folderFd_.Get(), workingName_.c_str(),
                         O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st {};
  // A file another user put under the name in a shared folder is theirs, never our output.
  if (!lockFd_ || ::fstat(lockFd_.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != ::geteuid() || ::flock(lockFd_.Get(), LOCK_EX) != 0) {
    Fail(target_, !lockFd_ ? errno : kReplacedMeanwhile);
    lockFd_.Reset();
    Forget();
    return false;
  }
  adopted_ = true;
  return true;
}

bool OutputFile::Write(std::string_view bytes) {
  if (!writeFd_ || holds_ == Holds::kFolder) return Fail(target_, EBADF);
  if (keptError_ == 0 && !WriteAll(writeFd_.Get(), bytes)) keptError_ = errno != 0 ? errno : EIO;
  if (keptError_ != 0) return false;
  return Wrote(written_ + static_cast<off_t>(bytes.size()));
}

bool OutputFile::Wrote(off_t written) {
  if (!behind_) return Fail(target_, EBADF);
  written_ = written;
  if (keptError_ == 0 && !behind_->Wrote(written)) keptError_ = errno != 0 ? errno : EIO;
  return keptError_ == 0;
}

bool OutputFile::WorkingGone() const {
  struct stat st {};
  if (!folderFd_) return true;
  if (::fstatat(folderFd_.Get(), workingName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  // Not held: only a file a writer of ours could have made is left for the sweep.
  if (!lockFd_) return !(S_ISREG(st.st_mode) && st.st_uid == ::geteuid());
  struct stat mine {};
  if (::fstat(lockFd_.Get(), &mine) != 0) return false;
  return st.st_dev != mine.st_dev || st.st_ino != mine.st_ino;
}

void OutputFile::Forget() {
  struct stat kept {};
  const bool keptThere = folderFd_ && ::fstatat(folderFd_.Get(), KeptNameOf(workingName_).c_str(),
                                                &kept, AT_SYMLINK_NOFOLLOW) == 0;
  // An older file still set aside is put back by the sweep, which finds it through the entry.
  const bool gone = entry_.empty() || (WorkingGone() && !keptThere);
  behind_.reset();
  writeFd_.Reset();
  lockFd_.Reset();
  awaitsWriter_ = false;
  publishedKept_ = false;
  // An entry whose part could not be removed (its disk went away) stays for the next sweep.
  if (gone && !entry_.empty()) ::unlink(entry_.c_str());
  entry_.clear();
}

// Before Adopt the writer removes what it made itself. A published output keeps its name.
void OutputFile::Discard() {
  if (lockFd_ && holds_ == Holds::kFolder && !publishedKept_ && published_.st_ino == 0 &&
      NamesFileAt(folderFd_.Get(), workingName_, lockFd_.Get())) {
    EmptyFolderAt(lockFd_.Get());
    ::unlinkat(folderFd_.Get(), workingName_.c_str(), AT_REMOVEDIR);
  } else if (lockFd_) {
    RemoveAtIfStillNames(folderFd_.Get(), workingName_, lockFd_.Get());
  }
  Forget();
}

void OutputFile::DropWorkingName() {
  if (folderFd_ && published_.st_ino != 0)
    platform::RemoveAtIfStillNames(folderFd_.Get(), workingName_, published_);
  if (publishedKept_) Forget();
}

UniqueFd OutputFile::FileToName() const {
  if (adopted_ && !NamesFileAt(folderFd_.Get(), workingName_, lockFd_.Get())) return UniqueFd();
  return UniqueFd(::fcntl(lockFd_.Get(), F_DUPFD_CLOEXEC, 0));
}

int OutputFile::SyncFile(int file, const std::function<void()>& between) const {
  struct stat st {};
  if (::fstat(file, &st) != 0) return errno;
  if (adopted_ && st.st_size == 0) return ENODATA;
  if (holds_ == Holds::kFolder) return ::fsync(file) == 0 ? 0 : errno;
  return SyncInSteps(file, between) ? 0 : errno != 0 ? errno : EIO;
}

void OutputFile::ChooseFreeName(int attempt) {
  struct stat st {};
  for (int n = 1 + attempt;; ++n) {
    name_ = CountedName(wanted_, n);
    if (::fstatat(folderFd_.Get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
  }
  target_ = FolderOf(target_) + (FolderOf(target_) == "/" ? "" : "/") + name_;
}

// 0 or the errno of the naming. A name that is free at the look but taken before the naming is
// looked at again.
int OutputFile::NameFile(int file) {
  if (mode_ && !ChangeModeWherePossible(file, *mode_)) return errno;
  for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
    if (publish_ == PublishAs::kFreeName) ChooseFreeName(attempt);
    struct stat old {};
    if (::fstatat(folderFd_.Get(), name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      const int named = NameNew(file, folderFd_.Get(), workingName_, folderFd_.Get(), name_);
      if (named != EEXIST || publish_ == PublishAs::kNew) return named;
      continue;
    }
    if (publish_ == PublishAs::kNew) return EEXIST;
    if (publish_ == PublishAs::kReplace) return ReplaceOlder(file, old);
  }
  return EEXIST;
}

int OutputFile::ReplaceOlder(int file, const struct stat& old) {
  if (S_ISDIR(old.st_mode)) return EISDIR;
  if (!MayReplace(folderFd_.Get(), name_, old)) return EACCES;
  if (!mode_ && S_ISREG(old.st_mode) && !ChangeModeWherePossible(file, old.st_mode & 07777))
    return errno;
  if (!NamesFileAt(folderFd_.Get(), workingName_, file)) return kReplacedMeanwhile;
  // One rename: after a kill or a failure the name holds the older file or the whole new one.
  if (::renameat(folderFd_.Get(), workingName_.c_str(), folderFd_.Get(), name_.c_str()) != 0) {
    // A disk that refuses renaming onto a name answers so, though the rename replaces nothing
    // that is a folder.
    if (errno != EEXIST) return errno;
    return ReplaceStepwise(file);
  }
  return NamesFileAt(folderFd_.Get(), name_, file) ? 0 : kReplacedMeanwhile;
}

// The last resort of a disk that refuses renaming onto a name: the older file is set aside under
// a name of this output's, the new one takes the name, then the older one goes. A failure puts
// the older file back; after a kill between the two the sweep does.
int OutputFile::ReplaceStepwise(int file) {
  const std::string kept = KeptNameOf(workingName_);
  struct stat older {};
  if (::fstatat(folderFd_.Get(), name_.c_str(), &older, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (const int aside = RenameNoReplaceAt(folderFd_.Get(), name_, folderFd_.Get(), kept))
    return aside;
  const int named = NameNew(file, folderFd_.Get(), workingName_, folderFd_.Get(), name_);
  if (named != 0) {
    RenameNoReplaceAt(folderFd_.Get(), kept, folderFd_.Get(), name_);
    return named;
  }
  platform::RemoveAtIfStillNames(folderFd_.Get(), kept, older);
  return 0;
}

bool OutputFile::Publish(const std::function<void()>& between) {
  if (!lockFd_) return Fail(target_, failure_.reason.empty() ? Reason(EBADF) : failure_.reason);
  if (keptError_ != 0) {
    const int error = keptError_;
    Discard();
    return Fail(target_, error);
  }
  // Every description that wrote is closed first: a late write error it reports (a share that
  // stores on close) fails the output before it has a name.
  behind_.reset();
  int error = writeFd_.Close();
  UniqueFd file = error == 0 ? FileToName() : UniqueFd();
  if (error == 0 && !file) error = kReplacedMeanwhile;
  if (error == 0) error = SyncFile(file.Get(), between);
  // The lock stays until the naming, so nobody takes the file for abandoned before it has its
  // name.
  if (error == 0) error = NameFile(file.Get());
  if (error == 0 && ::fstat(file.Get(), &published_) != 0) error = errno;
  if (error == 0 && !keepWorkingName_)
    RemoveAtIfStillNames(folderFd_.Get(), workingName_, file.Get());
  if (error == 0 && ::fsync(folderFd_.Get()) != 0) error = errno;
  const bool named = error == 0 && NamesFileAt(folderFd_.Get(), name_, file.Get());
  if (error != 0 && named && holds_ == Holds::kFolder)
    RenameNoReplaceAt(folderFd_.Get(), name_, folderFd_.Get(), workingName_);  // emptied there
  else if (error != 0 && named && publish_ != PublishAs::kReplace)
    platform::RemoveAtIfStillNames(folderFd_.Get(), name_, published_);
  file.Reset();  // read-only: nothing of the file's is left to lose at this close
  if (error != 0) {
    published_ = {};
    Discard();
    return Fail(target_, error);
  }
  if (keepWorkingName_) {
    publishedKept_ = true;  // locked and journalled until DropWorkingName
    return true;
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
    made_fd_.Reset(CreateWorkingFile(name_));
    if (!made_fd_ || ::fstat(made_fd_.Get(), &made_) != 0) {
      failure_ = {name_, Reason(errno)};
      made_fd_.Reset();
      return;
    }
    fd_ = made_fd_.Get();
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

NamedOutput::~NamedOutput() = default;

bool NamedOutput::Wrote(off_t written) {
  if (fd_ < 0) return false;
  return own_ ? own_->Wrote(written) : behind_->Wrote(written);
}

bool NamedOutput::Finish(const std::function<void()>& between) {
  if (fd_ < 0) return false;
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
  if (const int closed = made_fd_.Close(); closed != 0 && whole) {
    whole = false;
    error = closed;
  }
  if (!whole) {
    failure_ = {name_, Reason(error)};
    RemoveIfStillNames(name_, made_);
  }
  return whole;
}

void NamedOutput::Remove() {
  own_.reset();
  made_fd_.Reset();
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
  for (const std::string& path : entries) {
    const Entry entry = ReadEntry(path);
    const std::string& working = entry.working;
    const size_t slash = working.find_last_of('/');
    // An entry that names no working file of ours goes without touching anything it names.
    const bool ours = !working.empty() && working.front() == '/' &&
                      IsWorkingName(working.substr(slash + 1));
    if (!ours) {
      ::unlink(path.c_str());
      continue;
    }
    struct stat st {};
    const bool present = ::lstat(working.c_str(), &st) == 0;
    if (!present && !FolderIsHere(working, entry.device)) continue;  // kept until it is back
    if (!RemoveIfAbandoned(working)) continue;
    SettleKept(working, entry.target);
    ::unlink(path.c_str());
  }
}

namespace {

// The paths of the working files of target in its folder.
std::vector<std::string> WorkingFilesOf(const std::string& target) {
  const std::string absolute = Absolute(target);
  const std::string folder = FolderOf(absolute);
  const std::string name = absolute.substr(absolute.find_last_of('/') + 1);
  const std::string prefix = "." + WorkingStem(name) + ".";
  std::vector<std::string> paths;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return paths;
  while (dirent* e = ::readdir(dir)) {
    std::string candidate = e->d_name;
    // An older file a killed replace set aside stands for its working file.
    if (candidate.ends_with(kKeptSuffix))
      candidate = candidate.substr(0, candidate.size() - 5) + kWorkingSuffix;
    if (candidate.size() == prefix.size() + kRandomPart + 5 && candidate.starts_with(prefix) &&
        IsWorkingName(candidate))
      paths.push_back(folder == "/" ? "/" + candidate : folder + "/" + candidate);
  }
  ::closedir(dir);
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

}  // namespace

void RemoveAbandonedOutputsOf(const std::string& target) {
  for (const std::string& working : WorkingFilesOf(target))
    if (RemoveIfAbandoned(working)) SettleKept(working, Absolute(target));
}

bool RemoveUnfinishedOutput(const std::string& target) {
  for (const std::string& working : WorkingFilesOf(target)) {
    UniqueFd fd(::open(working.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) continue;
    struct stat st {};
    const bool unfinished = ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
                            st.st_uid == ::geteuid() && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
                            NamesFileAt(AT_FDCWD, target, st);
    if (unfinished) {
      RemoveIfStillNames(target, st);
      RemoveIfStillNames(working, st);
      return true;
    }
  }
  return false;
}

}  // namespace platform
