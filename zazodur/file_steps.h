// Small file steps of the device controllers: trimming a path text, looking for a file and
// deleting one, where a missing file is no error.
#pragma once

#include <filesystem>
#include <string>

#include "platform/files/file_operations.h"

namespace zazodur {

// text without leading and trailing blanks.
inline std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

inline bool Exists(const std::string& path) {
  std::error_code ignored;
  return !path.empty() && std::filesystem::exists(path, ignored);
}

inline void Delete(const std::string& path) { platform::RemoveName(path); }

// Deletes path even when it is marked read-only. A symbolic link goes itself: the file it
// points to keeps its permissions.
inline void ClearAndDelete(const std::string& path) {
  std::error_code ignored;
  if (path.empty()) return;
  if (!std::filesystem::is_symlink(path, ignored))
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  platform::RemoveName(path);
}

}  // namespace zazodur
