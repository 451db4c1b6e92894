#include "platform/files/file_operations.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/files/file_names.h"
#include "platform/files/output_file.h"
#include "platform/files/write_behind.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::string Reason(int error) { return std::strerror(error); }

// The path without trailing separators (but "/" stays), made absolute and lexically clean.
std::string Clean(const std::string& path) {
  std::error_code ignored;
  std::string text = fs::absolute(fs::path(path), ignored).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string BaseName(const std::string& cleanPath) {
  return cleanPath.substr(cleanPath.find_last_of('/') + 1);
}

std::string Parent(const std::string& cleanPath) {
  const size_t slash = cleanPath.find_last_of('/');
  return slash == 0 ? "/" : cleanPath.substr(0, slash);
}

// --- Trash ---

// The home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; empty without either.
std::string HomeTrash() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/Trash";
  return "";
}

// Makes the folder (mode 0700) when missing; true when it is a real folder of ours afterwards.
bool PrivateFolder(const std::string& path) {
  ::mkdir(path.c_str(), 0700);
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

bool TrashFolders(const std::string& trash) {
  std::error_code ignored;
  fs::create_directories(Parent(trash), ignored);
  return PrivateFolder(trash) && PrivateFolder(trash + "/files") && PrivateFolder(trash + "/info");
}

// The highest folder above the path that is still on its file system.
std::string TopFolder(const std::string& cleanPath, dev_t device) {
  std::string top = Parent(cleanPath);
  while (top != "/") {
    struct stat info;
    const std::string up = Parent(top);
    if (::stat(up.c_str(), &info) != 0 || info.st_dev != device) break;
    top = up;
  }
  return top;
}

// "%XX" for every byte a URL path may not hold as it is.
std::string UrlPath(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.~!$&'()*+,;=:@", c)) {
      text += static_cast<char>(c);
    } else {
      text += '%';
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
  }
  return text;
}

std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

const std::string kInfoSuffix = ".trashinfo";

// Claims a free name in the trash by creating its info file exclusively and writing it; gives
// the name, or "" with the reason. A long name is shortened there, so that its info file's name
// fits too; the info keeps the whole path to restore.
std::string WriteTrashInfo(const std::string& trash, const std::string& name,
                           const std::string& recordedPath, std::string& reason) {
  const std::string content =
      "[Trash Info]\nPath=" + UrlPath(recordedPath) + "\nDeletionDate=" + DeletionDate() + "\n";
  for (int n = 1; n < 10000; ++n) {
    const std::string suffix = n == 1 ? "" : "." + std::to_string(n);
    const std::string candidate =
        FittedName(name, kNameMax - kInfoSuffix.size() - suffix.size()) + suffix;
    if (Exists(trash + "/files/" + candidate)) continue;
    const std::string info = trash + "/info/" + candidate + kInfoSuffix;
    const int fd = CreateNewFileAt(AT_FDCWD, info, O_WRONLY, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      reason = Reason(errno);
      return "";
    }
    const bool written = WriteAll(fd, content);
    const bool closed = ::close(fd) == 0;
    if (written && closed) return candidate;
    reason = "the trash information could not be written";
    ::unlink(info.c_str());
    return "";
  }
  reason = "no free name in the trash";
  return "";
}

// The trash folder for an item, and the path its info records (absolute for the home trash,
// relative to the volume's top for a volume trash). Empty with the reason when there is none.
std::string TrashFor(const std::string& cleanPath, std::string& recorded, std::string& reason) {
  struct stat item;
  if (::lstat(cleanPath.c_str(), &item) != 0) {
    reason = Reason(errno);
    return "";
  }
  const std::string home = HomeTrash();
  struct stat homeInfo;
  if (!home.empty() && TrashFolders(home) && ::stat(home.c_str(), &homeInfo) == 0 &&
      homeInfo.st_dev == item.st_dev) {
    recorded = cleanPath;
    return home;
  }
  const std::string top = TopFolder(cleanPath, item.st_dev);
  const std::string volumeTrash =
      (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(::getuid());
  if (!PrivateFolder(volumeTrash) || !TrashFolders(volumeTrash)) {
    reason = "this volume has no trash of yours";
    return "";
  }
  recorded = top == "/" ? cleanPath.substr(1) : cleanPath.substr(top.size() + 1);
  return volumeTrash;
}

std::string TrashOne(const std::string& path) {
  const std::string clean = Clean(path);
  if (clean == "/") return "the root folder cannot go to the trash";
  std::string recorded, reason;
  const std::string trash = TrashFor(clean, recorded, reason);
  if (trash.empty()) return reason;
  if (clean == trash || trash.rfind(clean + "/", 0) == 0) return "the trash cannot hold itself";
  const std::string name = WriteTrashInfo(trash, BaseName(clean), recorded, reason);
  if (name.empty()) return reason;
  reason = RenameNoReplace(clean, trash + "/files/" + name);
  if (!reason.empty()) ::unlink((trash + "/info/" + name + kInfoSuffix).c_str());
  return reason;
}

// --- Copy and move ---

const std::string kStagingPrefix = ".tunegarden-copy-";
const std::string kCancelled = "cancelled";

// Syncs a folder, so that the names made or removed in it last; "" or the reason.
std::string SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Reason(errno);
  const bool synced = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  return synced ? "" : Reason(error);
}

// A folder of ours locked by its own descriptor: a copy's hidden folder, or a journal record.
bool LockedByOthers(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) != 0; }

// The bytes of regular files in the item (a folder: everything below it, links not followed).
uint64_t SizeOf(const std::string& path) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(path, error))) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
  }
  uint64_t total = 0;
  for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
       it.increment(error)) {
    struct stat info;
    if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) total += info.st_size;
  }
  return total;
}

std::string RandomLetters(int count) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::string text;
  for (int i = 0; i < count; ++i) text += kLetters[generator() % (sizeof kLetters - 1)];
  return text;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Removes everything below the folder open at dir, each name relative to its folder's
// descriptor and no link followed, so that a folder swapped in anywhere is never entered.
void EmptyFolderAt(int dir) {
  const int copy = ::openat(dir, ".", kFolderFlags);
  DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!listing) {
    if (copy >= 0) ::close(copy);
    return;
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  for (const std::string& name : names) {
    if (::unlinkat(dir, name.c_str(), 0) == 0) continue;
    const int sub = ::openat(dir, name.c_str(), kFolderFlags);
    if (sub < 0) continue;
    EmptyFolderAt(sub);
    ::close(sub);
    ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
  }
}

// The hidden folder one copy writes into, held by its descriptor from its making and locked
// while it lives; everything in it is made and named relative to that descriptor, so that a
// folder or link swapped in for it in a shared folder is never written into or through. With a
// journal, a locked record that names the target folder is made first, so that a killed copy's
// folder is found again.
class Staging {
 public:
  Staging(const std::string& folder, const std::string& journal) {
    if (!journal.empty()) Record(folder, journal);
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
      reason_ = Reason(errno);
      return;
    }
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
      const std::string name = kStagingPrefix + RandomLetters(6);
      if (::mkdirat(folderFd_, name.c_str(), 0700) != 0) {
        if (errno == EEXIST) continue;
        reason_ = Reason(errno);
        return;
      }
      const int fd = ::openat(folderFd_, name.c_str(), kFolderFlags);
      // A cleaner may have taken the new folder for a left one before it was locked, or another
      // user swapped a folder of theirs in.
      struct stat opened {};
      if (fd >= 0 && !LockedByOthers(fd) && ::fstat(fd, &opened) == 0 &&
          opened.st_uid == ::geteuid() && NamesFileAt(folderFd_, name, opened)) {
        fd_ = fd;
        name_ = name;
      } else if (fd >= 0) {
        ::close(fd);
      }
    }
    if (fd_ < 0 && reason_.empty()) reason_ = "no hidden folder for the copy could be made";
  }
  ~Staging() {
    if (fd_ >= 0) {
      EmptyFolderAt(fd_);
      struct stat held {};
      if (::fstat(fd_, &held) == 0 && NamesFileAt(folderFd_, name_, held))
        ::unlinkat(folderFd_, name_.c_str(), AT_REMOVEDIR);
      ::close(fd_);
    }
    if (folderFd_ >= 0) ::close(folderFd_);
    if (recordFd_ >= 0) {
      RemoveIfStillNames(record_, recordFd_);
      ::close(recordFd_);
    }
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  bool Ready() const { return fd_ >= 0; }
  const std::string& Why() const { return reason_; }
  int Fd() const { return fd_; }
  int FolderFd() const { return folderFd_; }
  std::string Sync() const { return ::fsync(fd_) == 0 ? "" : Reason(errno); }

 private:
  // The record is made without a name (O_TMPFILE), locked and written, and only then linked
  // under the name the start-up sweep reads: a sweep never finds it unlocked, and a copy killed
  // before leaves nothing. A file system without nameless files makes it under a name the sweep
  // passes over.
  void Record(const std::string& folder, const std::string& journal) {
    std::error_code ignored;
    fs::create_directories(journal, ignored);
    std::string making;
    recordFd_ = ::open(journal.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (recordFd_ < 0) {
      making = "making-" + RandomLetters(6);
      recordFd_ = CreateNewFileAt(AT_FDCWD, journal + "/" + making, O_RDWR, 0600);
      making = journal + "/" + making;
    }
    if (recordFd_ < 0) return;
    if (::flock(recordFd_, LOCK_EX) == 0 && WriteAll(recordFd_, folder + "\n") &&
        ::fsync(recordFd_) == 0 && NameRecord(journal, making))
      return;
    // Without its record the copy still runs; the next copy into the folder cleans up after it.
    if (!making.empty()) RemoveIfStillNames(making, recordFd_);
    ::close(recordFd_);
    recordFd_ = -1;
  }

  bool NameRecord(const std::string& journal, const std::string& making) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      record_ = journal + "/copy-" + RandomLetters(6);
      const int named = NameNew(recordFd_, AT_FDCWD, making, AT_FDCWD, record_);
      if (named == 0) return true;
      if (named != EEXIST) break;
    }
    record_.clear();
    return false;
  }

  std::string name_, record_, reason_;
  int fd_ = -1, folderFd_ = -1, recordFd_ = -1;
};

// Copies one regular file through its own descriptors in chunks into a new file name in the
// folder dir, then syncs it. Anything else (a pipe, a device) is refused: it could wait for ever
// or never end. A mode the disk cannot hold (FAT through FUSE) does not fail the copy.
std::string CopyFile(const std::string& from, int dir, const std::string& name,
                     FileProgress* progress) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return Reason(errno);
  struct stat info;
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(in);
    return "not a regular file";
  }
  const int out = CreateNewFileAt(dir, name, O_WRONLY, 0600);
  std::string reason = out < 0 ? Reason(errno) : "";
  int64_t counted = 0;
  const bool copied = out >= 0 && CopyInSteps(in, out, [&](int64_t done) {
    if (progress) progress->Add(static_cast<uint64_t>(done - counted));
    counted = done;
    return !(progress && progress->Cancelled());
  });
  if (reason.empty() && !copied)
    reason = progress && progress->Cancelled() ? std::string(kCancelled) : Reason(errno);
  if (reason.empty() && progress && progress->Cancelled()) reason = kCancelled;
  if (reason.empty() && !ChangeModeWherePossible(out, info.st_mode & 0777)) reason = Reason(errno);
  if (reason.empty() && ::fsync(out) != 0) reason = Reason(errno);
  if (out >= 0 && ::close(out) != 0 && reason.empty()) reason = Reason(errno);
  ::close(in);
  return reason;
}

// Copies a file, link or folder tree to the new name in the folder dir, each folder synced once
// its entries are in. What it made stays for the caller's hidden folder to take away.
std::string CopyTree(const std::string& from, int dir, const std::string& name,
                     FileProgress* progress) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(from, error);
  if (error) return error.message();
  if (fs::is_symlink(status)) {
    const fs::path target = fs::read_symlink(from, error);
    if (error) return error.message();
    return ::symlinkat(target.c_str(), dir, name.c_str()) == 0 ? "" : Reason(errno);
  }
  if (!fs::is_directory(status)) return CopyFile(from, dir, name, progress);
  if (::mkdirat(dir, name.c_str(), 0700) != 0) return Reason(errno);
  const int sub = ::openat(dir, name.c_str(), kFolderFlags);
  if (sub < 0) return Reason(errno);
  std::string reason;
  for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
    reason = CopyTree(entry.path().string(), sub, entry.path().filename().string(), progress);
    if (!reason.empty()) break;
  }
  if (reason.empty() && error) reason = error.message();
  struct stat info;
  // The owner keeps the right to change it, so that a copy cut short can always be taken away.
  if (reason.empty() && (::stat(from.c_str(), &info) != 0 ||
                         !ChangeModeWherePossible(sub, (info.st_mode & 0777) | S_IRWXU)))
    reason = Reason(errno);
  if (reason.empty() && ::fsync(sub) != 0) reason = Reason(errno);
  ::close(sub);
  return reason;
}

// Copies the item whole into its hidden folder beside the target, syncs it, and only then gives
// it a free name in the folder, so that a copy cut short (killed, cancelled, a full disk) never
// stands under a real name.
std::string CopyWhole(const std::string& from, const std::string& folder, FileProgress* progress,
                      const std::string& journal) {
  Staging staging(folder, journal);
  if (!staging.Ready()) return staging.Why();
  const std::string name = BaseName(from);
  std::string reason = CopyTree(from, staging.Fd(), name, progress);
  if (reason.empty()) reason = staging.Sync();
  for (int attempt = 0; reason.empty() && attempt < 8; ++attempt) {
    const std::string free = BaseName(FreeNameFor(folder + "/" + name));
    const int renamed = RenameNoReplaceAt(staging.Fd(), name, staging.FolderFd(), free);
    if (renamed == EEXIST) continue;  // taken meanwhile: choose again
    if (renamed != 0) return Reason(renamed);
    return ::fsync(staging.FolderFd()) == 0 ? "" : Reason(errno);
  }
  return reason.empty() ? "no free name in the folder" : reason;
}

bool Inside(const std::string& folder, const std::string& item) {
  return folder == item || folder.rfind(item + "/", 0) == 0;
}

std::string CopyOrMoveOne(const std::string& path, const std::string& folder, bool move,
                          FileProgress* progress, const std::string& journal) {
  const std::string from = Clean(path);
  if (!Exists(from)) return Reason(ENOENT);
  std::error_code ignored;
  const std::string realFrom = fs::weakly_canonical(from, ignored).string();
  const std::string realFolder = fs::weakly_canonical(folder, ignored).string();
  if (fs::is_directory(fs::symlink_status(from, ignored)) && Inside(realFolder, realFrom))
    return "a folder cannot be put inside itself";
  if (move && fs::weakly_canonical(Parent(from), ignored).string() == realFolder) return "";
  const std::string target = Clean(folder);
  if (!move) return CopyWhole(from, target, progress, journal);
  const uint64_t size = progress ? SizeOf(from) : 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string reason = RenameNoReplace(from, FreeNameFor(target + "/" + BaseName(from)));
    if (reason == Reason(EEXIST)) continue;  // taken meanwhile: choose again
    if (reason != Reason(EXDEV)) {
      if (reason.empty() && progress) progress->Add(size);
      return reason;
    }
    // Another file system: the original goes only once its copy is whole and synced.
    const std::string copied = CopyWhole(from, target, progress, journal);
    if (!copied.empty()) return copied;
    fs::remove_all(from, ignored);
    if (ignored) return "copied, but the original could not be removed: " + ignored.message();
    return SyncFolder(Parent(from));
  }
  return "no free name in the folder";
}

// Runs one step per path, counting items; stops at a cancel.
template <typename Step>
std::vector<FileFailure> EachItem(const std::vector<std::string>& paths, FileProgress* progress,
                                  Step step) {
  if (progress) progress->SetTotal(paths.size(), false);
  std::vector<FileFailure> failures;
  for (const std::string& path : paths) {
    if (progress && progress->Cancelled()) break;
    if (progress) progress->Begin(path);
    const std::string reason = step(path);
    if (!reason.empty()) failures.push_back({path, reason});
    if (progress) progress->Add(1);
  }
  return failures;
}

}  // namespace

std::string RenameNoReplace(const std::string& from, const std::string& to) {
  const int renamed = RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
  return renamed == 0 ? "" : Reason(renamed);
}

std::vector<FileFailure> MoveToTrash(const std::vector<std::string>& paths,
                                     FileProgress* progress) {
  return EachItem(paths, progress, TrashOne);
}

std::vector<FileFailure> DeleteForGood(const std::vector<std::string>& paths,
                                       FileProgress* progress) {
  return EachItem(paths, progress, [](const std::string& path) -> std::string {
    const std::string clean = Clean(path);
    std::error_code error;
    if (clean == "/") return "the root folder cannot be deleted";
    if (!Exists(clean)) return Reason(ENOENT);
    fs::remove_all(clean, error);
    return error ? error.message() : "";
  });
}

std::vector<FileFailure> CopyInto(const std::vector<std::string>& paths,
                                  const std::string& folder, bool move, FileProgress* progress,
                                  const std::string& journalFolder) {
  std::vector<FileFailure> failures;
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    for (const std::string& path : paths) failures.push_back({path, "the target is no folder"});
    return failures;
  }
  if (progress) {
    uint64_t total = 0;
    for (const std::string& path : paths) total += SizeOf(Clean(path));
    progress->SetTotal(total, true);
  }
  RemoveLeftCopies(Clean(folder));  // what copies cut short left here, once per operation
  for (const std::string& path : paths) {
    if (progress && progress->Cancelled()) break;
    if (progress) progress->Begin(path);
    const std::string reason = CopyOrMoveOne(path, folder, move, progress, journalFolder);
    if (!reason.empty() && reason != kCancelled) failures.push_back({path, reason});
  }
  return failures;
}

void RemoveLeftCopies(const std::string& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != kStagingPrefix.size() + 6 || name.rfind(kStagingPrefix, 0) != 0) continue;
    const std::string path = entry.path().string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && !LockedByOthers(fd)) {
      EmptyFolderAt(fd);
      if (NamesFileAt(AT_FDCWD, path, info)) ::rmdir(path.c_str());
    }
    ::close(fd);
  }
}

void RemoveLeftCopiesFromJournal(const std::string& journalFolder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(journalFolder, error)) {
    const std::string path = entry.path().string();
    if (entry.path().filename().string().rfind("copy-", 0) != 0) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (!LockedByOthers(fd)) {
      char text[4096];
      const ssize_t got = ::read(fd, text, sizeof text);
      std::string folder(text, got > 0 ? static_cast<size_t>(got) : 0);
      if (const size_t end = folder.find('\n'); end != std::string::npos) {
        folder.resize(end);
        if (!folder.empty() && folder[0] == '/') RemoveLeftCopies(folder);
      }
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

FileProgress::Snapshot FileProgress::Read() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void FileProgress::SetTotal(uint64_t total, bool bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_.total = total;
  now_.bytes = bytes;
}

void FileProgress::Begin(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string clean = Clean(path);
  now_.name = clean == "/" ? clean : BaseName(clean);
}

void FileProgress::Add(uint64_t amount) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_.done += amount;
}

bool RemoveName(const std::string& path) {
  if (path.empty()) return true;
  std::error_code error;
  fs::remove(path, error);
  return !Exists(path);
}

std::string FreeNameFor(const std::string& path) {
  if (!Exists(path)) return path;
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  size_t dot = name.find_last_of('.');
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  const std::string extension = name.substr(dot);
  // A long name gives way in its stem, so the counter always fits.
  for (int n = 2;; ++n) {
    const std::string counter = " (" + std::to_string(n) + ")";
    const size_t room = kNameMax - std::min(kNameMax, counter.size() + extension.size());
    const std::string candidate =
        folder + FittedName(name.substr(0, dot), room) + counter + extension;
    if (!Exists(candidate)) return candidate;
  }
}

}  // namespace platform
