#include "platform/files/file_operations.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/files/file_names.h"
#include "platform/files/output_file.h"
#include "platform/files/unique_fd.h"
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
    UniqueFd fd(CreateNewFileAt(AT_FDCWD, info, O_WRONLY, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      reason = Reason(errno);
      return "";
    }
    const bool written = WriteAll(fd.Get(), content);
    const bool closed = fd.Close() == 0;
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

const std::string kCancelled = "cancelled";

// Syncs a folder, so that the names made or removed in it last; "" or the reason.
std::string SyncFolder(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return Reason(errno);
  return ::fsync(fd.Get()) == 0 ? "" : Reason(errno);
}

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

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A file to copy from: only a regular file, since a pipe or a device could wait for ever or
// never end. Empty with the reason otherwise.
UniqueFd OpenSource(const std::string& from, struct stat& info, std::string& reason) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in) {
    reason = Reason(errno);
  } else if (::fstat(in.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    in.Reset();
  }
  return in;
}

// Copies from in into out in chunks, counting the bytes on progress; "" or the reason
// (kCancelled when the user stopped it).
std::string CopyBytes(int in, int out, FileProgress* progress) {
  int64_t counted = 0;
  const bool copied = CopyInSteps(in, out, [&](int64_t done) {
    if (progress) progress->Add(static_cast<uint64_t>(done - counted));
    counted = done;
    return !(progress && progress->Cancelled());
  });
  if (progress && progress->Cancelled()) return kCancelled;
  return copied ? "" : Reason(errno != 0 ? errno : EIO);
}

// Copies one regular file below a folder being copied: a new name in the working folder dir,
// synced there. A mode the disk cannot hold (FAT through FUSE) does not fail the copy.
std::string CopyFileAt(const std::string& from, int dir, const std::string& name,
                       FileProgress* progress) {
  struct stat info {};
  std::string reason;
  UniqueFd in = OpenSource(from, info, reason);
  if (!in) return reason;
  UniqueFd out(CreateNewFileAt(dir, name, O_WRONLY, 0600));
  if (!out) return Reason(errno);
  reason = CopyBytes(in.Get(), out.Get(), progress);
  if (reason.empty() && !ChangeModeWherePossible(out.Get(), info.st_mode & 0777))
    reason = Reason(errno);
  if (reason.empty() && ::fsync(out.Get()) != 0) reason = Reason(errno);
  if (const int closed = out.Close(); reason.empty() && closed != 0) reason = Reason(closed);
  return reason;
}

std::string CopyTreeAt(const std::string& from, int dir, const std::string& name,
                       FileProgress* progress);

// Copies the entries of the folder from into the folder open at dir, then syncs dir.
std::string CopyEntriesAt(const std::string& from, int dir, FileProgress* progress) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
    const std::string reason =
        CopyTreeAt(entry.path().string(), dir, entry.path().filename().string(), progress);
    if (!reason.empty()) return reason;
  }
  if (error) return error.message();
  return ::fsync(dir) == 0 ? "" : Reason(errno);
}

// Copies a file, link or folder tree to the new name in the folder dir, each folder synced once
// its entries are in. What it made stays for the working folder's removal to take away.
std::string CopyTreeAt(const std::string& from, int dir, const std::string& name,
                       FileProgress* progress) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(from, error);
  if (error) return error.message();
  if (fs::is_symlink(status)) {
    const fs::path target = fs::read_symlink(from, error);
    if (error) return error.message();
    return ::symlinkat(target.c_str(), dir, name.c_str()) == 0 ? "" : Reason(errno);
  }
  if (!fs::is_directory(status)) return CopyFileAt(from, dir, name, progress);
  if (::mkdirat(dir, name.c_str(), 0700) != 0) return Reason(errno);
  UniqueFd sub(::openat(dir, name.c_str(), kFolderFlags));
  if (!sub) return Reason(errno);
  std::string reason = CopyEntriesAt(from, sub.Get(), progress);
  struct stat info;
  // The owner keeps the right to change it, so that a copy cut short can always be taken away.
  if (reason.empty() && (::stat(from.c_str(), &info) != 0 ||
                         !ChangeModeWherePossible(sub.Get(), (info.st_mode & 0777) | S_IRWXU)))
    reason = Reason(errno);
  return reason;
}

// A link is made under a free name at once: it has no content that could be cut short.
std::string CopyLink(const std::string& from, const std::string& folder) {
  std::error_code error;
  const fs::path target = fs::read_symlink(from, error);
  if (error) return error.message();
  for (int n = 1; n < 10000; ++n) {
    const std::string name = folder + "/" + CountedName(BaseName(from), n);
    if (::symlink(target.c_str(), name.c_str()) == 0) return SyncFolder(folder);
    if (errno != EEXIST) return Reason(errno);
  }
  return "no free name in the folder";
}

// Copies the item as one output beside its target (a working file or working folder, listed in
// the journal), synced, and only then given a free name in the folder, so that a copy cut short
// (killed, cancelled, a full disk, a disk gone) never stands under a real name.
std::string CopyWhole(const std::string& from, const std::string& folder, FileProgress* progress,
                      const std::string& journal) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(from, error);
  if (error) return error.message();
  if (fs::is_symlink(status)) return CopyLink(from, folder);
  const std::string target = folder + "/" + BaseName(from);
  std::string reason;
  if (fs::is_directory(status)) {
    struct stat info {};
    if (::stat(from.c_str(), &info) != 0) return Reason(errno);
    OutputFile out(target, PublishAs::kFreeName, journal, Maker::kHere, Holds::kFolder);
    if (!out.IsOpen()) return out.Failure().reason;
    reason = CopyEntriesAt(from, out.Descriptor(), progress);
    out.SetMode((info.st_mode & 0777) | S_IRWXU);
    if (reason.empty() && !out.Publish()) reason = out.Failure().reason;
    return reason;
  }
  struct stat info {};
  UniqueFd in = OpenSource(from, info, reason);
  if (!in) return reason;
  OutputFile out(target, PublishAs::kFreeName, journal);
  if (!out.IsOpen()) return out.Failure().reason;
  reason = CopyBytes(in.Get(), out.Descriptor(), progress);
  out.SetMode(info.st_mode & 0777);
  if (reason.empty() && !out.Publish()) reason = out.Failure().reason;
  return reason;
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
  // What copies cut short left (a stick that is back since), once per operation.
  if (!journalFolder.empty()) RemoveAbandonedOutputs(journalFolder);
  for (const std::string& path : paths) {
    if (progress && progress->Cancelled()) break;
    if (progress) progress->Begin(path);
    const std::string reason = CopyOrMoveOne(path, folder, move, progress, journalFolder);
    if (!reason.empty() && reason != kCancelled) failures.push_back({path, reason});
  }
  return failures;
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
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  for (int n = 1;; ++n) {
    const std::string candidate = folder + CountedName(name, n);
    if (!Exists(candidate)) return candidate;
  }
}

}  // namespace platform
