/*
 * Makes folders with mkdir and hands back its errno as the result; the path version climbs to the
 * nearest existing folder, then makes the missing levels downwards.
 */
#include "platform/files/folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

bool IsFolder(const std::string& path) {
  // stat follows links, so a link to a folder counts as one.
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int MakeNewFolder(const std::string& path, mode_t mode) {
  if (path.empty()) return ENOENT;
  return ::mkdir(path.c_str(), mode) == 0 ? 0 : errno;
}

int MakeFolder(const std::string& path, mode_t mode) {
  const int error = MakeNewFolder(path, mode);
  // Asking only after mkdir fails lets a folder made meanwhile by another process count as
  // success.
  if (error != EEXIST) return error;
  return IsFolder(path) ? 0 : ENOTDIR;
}

int MakeFolderPath(const std::string& path, mode_t mode) {
  if (path.empty()) return ENOENT;
  if (IsFolder(path)) return 0;
  // Without trimming, "/a/b/" would give the parent "/a/b", made with 0755 instead of mode.
  std::string parent = path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const std::size_t slash = parent.rfind('/');
  parent = slash == std::string::npos ? "" : slash == 0 ? "/" : parent.substr(0, slash);
  // A bare relative name has no parent to make, and "/" is its own, which would recurse forever.
  if (!parent.empty() && parent != path) {
    if (const int error = MakeFolderPath(parent, 0755); error != 0) return error;
  }
  return MakeFolder(path, mode);
}

std::string ReasonText(int error) { return std::strerror(error); }

}  // namespace platform
