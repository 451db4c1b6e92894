#include "platform/file_operations.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/file_names.h"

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
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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

// Copies a file, link or folder tree to a target that must not exist yet; on failure removes
// what it made.
std::string CopyTree(const std::string& from, const std::string& to) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(from, error);
  if (error) return error.message();
  if (fs::is_symlink(status)) {
    fs::copy_symlink(from, to, error);
  } else if (fs::is_directory(status)) {
    if (!fs::create_directory(to, from, error) && !error) return Reason(EEXIST);
    if (error) return error.message();
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
      const std::string reason =
          CopyTree(entry.path().string(), to + "/" + entry.path().filename().string());
      if (!reason.empty()) {
        fs::remove_all(to, error);
        return reason;
      }
    }
  } else {
    fs::copy_file(from, to, fs::copy_options::none, error);
    if (error) fs::remove(to, error = {});
  }
  return error ? error.message() : "";
}

// Copies into a hidden folder of its own beside the target and gives the copy its name only
// once whole, so that a copy cut short (killed, a full disk) never stands under the real name.
std::string CopyWhole(const std::string& from, const std::string& to) {
  std::string staging = Parent(to) + "/.tunegarden-copy-XXXXXX";
  if (!::mkdtemp(staging.data())) return Reason(errno);
  const std::string inside = staging + "/" + BaseName(to);
  std::string reason = CopyTree(from, inside);
  if (reason.empty()) reason = RenameNoReplace(inside, to);
  std::error_code ignored;
  fs::remove_all(staging, ignored);
  return reason;
}

bool Inside(const std::string& folder, const std::string& item) {
  return folder == item || folder.rfind(item + "/", 0) == 0;
}

std::string CopyOrMoveOne(const std::string& path, const std::string& folder, bool move) {
  const std::string from = Clean(path);
  if (!Exists(from)) return Reason(ENOENT);
  std::error_code ignored;
  const std::string realFrom = fs::weakly_canonical(from, ignored).string();
  const std::string realFolder = fs::weakly_canonical(folder, ignored).string();
  if (fs::is_directory(fs::symlink_status(from, ignored)) && Inside(realFolder, realFrom))
    return "a folder cannot be put inside itself";
  if (move && fs::weakly_canonical(Parent(from), ignored).string() == realFolder) return "";
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string to = FreeNameFor(Clean(folder) + "/" + BaseName(from));
    if (!move) {
      const std::string reason = CopyWhole(from, to);
      if (reason != Reason(EEXIST)) return reason;
      continue;
    }
    const std::string reason = RenameNoReplace(from, to);
    if (reason == Reason(EEXIST)) continue;  // taken meanwhile: choose again
    if (reason != Reason(EXDEV)) return reason;
    const std::string copied = CopyWhole(from, to);
    if (!copied.empty()) return copied;
    fs::remove_all(from, ignored);
    return ignored ? "copied, but the original could not be removed: " + ignored.message() : "";
  }
  return "no free name in the folder";
}

}  // namespace

std::string RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return "";
  if (errno != EINVAL && errno != ENOSYS) return Reason(errno);
  // A file system without the no-replace flag: look first, then rename.
  if (Exists(to)) return Reason(EEXIST);
  return ::rename(from.c_str(), to.c_str()) == 0 ? "" : Reason(errno);
}

std::vector<FileFailure> MoveToTrash(const std::vector<std::string>& paths) {
  std::vector<FileFailure> failures;
  for (const std::string& path : paths) {
    const std::string reason = TrashOne(path);
    if (!reason.empty()) failures.push_back({path, reason});
  }
  return failures;
}

std::vector<FileFailure> DeleteForGood(const std::vector<std::string>& paths) {
  std::vector<FileFailure> failures;
  for (const std::string& path : paths) {
    const std::string clean = Clean(path);
    std::error_code error;
    if (clean == "/") {
      failures.push_back({path, "the root folder cannot be deleted"});
    } else if (!Exists(clean)) {
      failures.push_back({path, Reason(ENOENT)});
    } else if (fs::remove_all(clean, error); error) {
      failures.push_back({path, error.message()});
    }
  }
  return failures;
}

std::vector<FileFailure> CopyInto(const std::vector<std::string>& paths,
                                  const std::string& folder, bool move) {
  std::vector<FileFailure> failures;
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    for (const std::string& path : paths) failures.push_back({path, "the target is no folder"});
    return failures;
  }
  for (const std::string& path : paths) {
    const std::string reason = CopyOrMoveOne(path, folder, move);
    if (!reason.empty()) failures.push_back({path, reason});
  }
  return failures;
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
