/*
 * Provides the installer's path handling: functions that clean, split and compare paths as text,
 * and others that ask the file system. The slash helpers bring paths to one form before they are
 * joined or compared. CreateFolderLevels builds on FolderLevels, so both leave out the last part
 * of a path unless a '/' follows it. IsAbove and SafeListEntry judge the text alone and resolve no
 * links.
 */
#include "install/install_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>

#include "platform/files/folders.h"

namespace install {

// Strips blanks and tabs only; a CR or line feed stays.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string CleanInstallPath(const std::string& typed) {
  std::string trimmed = Trim(typed);
  static constexpr std::string_view kExtra = "_ -.$#&~@";
  std::string clean;
  for (size_t i = 0; i < trimmed.size(); ++i) {
    auto c = static_cast<unsigned char>(trimmed[i]);
    // Bytes from 0x80 up are ruled out before isalnum, whose answer for them depends on the
    // locale. The ':' is judged by its place in the trimmed text, so "C:/x" keeps it.
    bool keep = c == '/' || (c < 0x80 && std::isalnum(c)) || (c == ':' && i == 1) ||
                kExtra.find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) clean += static_cast<char>(c);
  }
  return clean;
}

std::string WithTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string WithoutTrailingSlash(std::string path) {
  // The root "/" stays as it is, since an empty path would no longer name it. Only one '/' is
  // removed.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (tail.size() > text.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    // tolower is undefined for negative values other than EOF, which a plain char above ASCII can
    // be, hence the unsigned bytes.
    auto a = static_cast<unsigned char>(text[text.size() - tail.size() + i]);
    auto b = static_cast<unsigned char>(tail[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

std::vector<std::string> FolderLevels(const std::string& path) {
  std::vector<std::string> levels;
  // A run of slashes gives one level: "/a//b" yields just "/a". With a trailing '/', "/a/b/"
  // yields "/a/b" as well.
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/' && path[i - 1] != '/') levels.push_back(path.substr(0, i));
  return levels;
}

std::vector<std::string> CreateFolderLevels(const std::string& path) {
  std::vector<std::string> made;
  // Going from the outside in, each parent is tried before its child. A level that already existed
  // is not reported, so the caller learns which folders are new.
  for (const std::string& level : FolderLevels(path))
    if (!IsFolder(level) && platform::MakeNewFolder(level, 0755) == 0) made.push_back(level);
  return made;
}

bool IsAbove(const std::string& folder, const std::string& path) {
  // Only plain absolute paths compare by their text: no empty, "." or ".." part.
  auto plain = [](const std::string& p) {
    if (p.size() < 2 || p[0] != '/') return false;
    for (size_t start = 1; start <= p.size();) {
      // Without a further '/', find gives npos, and min turns that into the end of the text.
      size_t end = std::min(p.find('/', start), p.size());
      std::string_view part(p.data() + start, end - start);
      if (part.empty() || part == "." || part == "..") return false;
      start = end + 1;
    }
    return true;
  };
  const std::string above = WithoutTrailingSlash(folder), below = WithoutTrailingSlash(path);
  // The byte after the shared start must be '/', so "/a" is above "/a/b" but not above "/abc". The
  // root is above nothing here, as plain wants at least two characters.
  return plain(above) && plain(below) && below.size() > above.size() + 1 &&
         below.compare(0, above.size(), above) == 0 && below[above.size()] == '/';
}

std::optional<std::string> SafeListEntry(const std::string& entry) {
  std::string path = Trim(entry);
  // A NUL ends the name the system calls and a shell script see early ("..\0/x" is ".."), and
  // other control bytes change what a script line says; no name of ours holds either.
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') return std::nullopt;
  // Done before the parts are checked, so that "..\x" is seen as a ".." part too.
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path[0] == '/') return std::nullopt;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view part(path.data() + start, end - start);
    // An empty part is allowed only at the end: "a/b/" passes, "a//b" does not.
    if (part == ".." || (part.empty() && end != path.size())) return std::nullopt;
    start = end + 1;
  }
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow a link, so a link whose target is gone still exists here, while IsFolder
  // looks at the target.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Subfolders(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder.empty() ? "/" : folder, error), end;
  // The error code replaces exceptions: a folder that cannot be read gives an empty list.
  for (; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::error_code ignored;
    if (!name.empty() && name[0] != '.' && it->is_directory(ignored)) names.push_back(name);
  }
  // Directory order is unspecified, and the console form picks folders by their place in this
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ParentFolder(const std::string& folder) {
  size_t slash = folder.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? "/" : folder.substr(0, slash);
}

}  // namespace install
