#include "platform/files/held_tree.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The names of a relative path; empty when it is no plain path below the folder.
std::vector<std::string> Names(const std::string& relative) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string name = relative.substr(start, end - start);
    if (name == "..") return {};
    if (!name.empty() && name != ".") names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

Removal RemoveName(int folder, const std::string& name, bool wantFolder) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Removal::Gone : Removal::Left;
  const bool isFolder = S_ISDIR(st.st_mode);
  // A folder entry never removes a file of that name; a file entry never a folder.
  if (isFolder != wantFolder && !S_ISLNK(st.st_mode)) return Removal::Left;
  if (::unlinkat(folder, name.c_str(), isFolder ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT)
    return Removal::Gone;
  return Removal::Left;
}

}  // namespace

HeldTree::HeldTree(const std::string& root)
    : root_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

HeldTree::~HeldTree() = default;

Removal HeldTree::Remove(const std::string& relative, bool folder) const {
  const std::vector<std::string> names = Names(relative);
  if (!root_ || names.empty()) return Removal::Refused;
  UniqueFd below;  // the folder reached so far, when below the root
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    const int at = below ? below.Get() : root_.Get();
    below.Reset(::openat(at, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!below) return errno == ENOENT ? Removal::Gone : Removal::Refused;
  }
  return RemoveName(below ? below.Get() : root_.Get(), names.back(), folder);
}

}  // namespace platform
