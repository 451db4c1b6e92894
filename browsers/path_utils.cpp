/*
 * Cleans, converts and splits paths, and creates or deletes what they name. Text from titles or
 * stored lists is first made into a usable name or path; drive forms such as "D:/rock" are then
 * mapped to the folder where that volume is mounted. NormalisePath is the common first step of
 * creating, deleting and finding a free name. Most functions work on text alone, while Exists,
 * CanonicalPath, CreateFolderPath, DeletePath and UniqueFileName also touch the file system.
 */
#include "browsers/path_utils.h"

#include "platform/files/folders.h"
#include "platform/files/file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/cd/volumes.h"
#include "platform/files/file_operations.h"

namespace browsers {

const std::string ForbiddenPathChars = "*?<>|\"";
// Built from the constant above, which must stay defined first in this file to be initialised in
// time.
const std::string ForbiddenFileNameChars = "\\/:" + ForbiddenPathChars;

namespace {

// Replaces character for character, so the length stays the same. "A/B: C?" becomes "A-B_ C_" for
// a title and "A_B_ C_" for a file name.
std::string ReplaceForbidden(const std::string& text, char slashBecomes) {
  std::string out = text;
  for (char& c : out) {
    if (ForbiddenFileNameChars.find(c) == std::string::npos) continue;
    c = (c == '/') ? slashBecomes : '_';
  }
  return out;
}

}  // namespace

bool Exists(const std::string& path) {
  struct stat st {};
  // Any lstat failure reads as absent, including a parent folder that may not be searched.
  return ::lstat(path.c_str(), &st) == 0;  // a dangling link is taken, too
}

namespace {

bool IsDriveComponent(const std::string& component) {
  // Checks the shape only; whether the first character is a letter is left to DrivePathToFolder.
  return component.size() == 2 && component[1] == ':';
}

}  // namespace

std::string TitleToFileName(const std::string& title) { return ReplaceForbidden(title, '-'); }

std::string SanitiseFileName(const std::string& name) { return ReplaceForbidden(name, '_'); }

std::string NormalisePath(const std::string& path) {
  if (path.size() < 2) return path;
  std::string out;
  out.reserve(path.size());
  // The first character is copied without starting a run, so a leading double slash survives:
  // "//srv//a///b" becomes "//srv/a/b". A final slash is kept too.
  out += path[0];
  bool inRun = false;
  for (size_t i = 1; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '/') {
      if (!inRun) out += c;
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  return out;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  size_t slash = path.rfind('/');
  // A final slash does not end the split: "/music/rock/" gives folder "/music" and name "rock/".
  if (slash != std::string::npos && slash + 1 == path.size())
    slash = slash == 0 ? std::string::npos : path.rfind('/', slash - 1);
  if (slash == std::string::npos) {
    // Without a separating slash, and for "/" itself, `folder` keeps whatever the caller had in
    // it.
    name = path;
    return;
  }
  // `folder` is written while `path` is still needed, so the two must not be the same string.
  folder.assign(path, 0, slash);
  name.assign(path, slash + 1);
}

std::string StoredListPath(const std::string& text) {
  // A backslash is a legal character in a POSIX file name, so text that names something existing
  // is kept as it is.
  if (text.find('\\') == std::string::npos || Exists(text)) return text;
  std::string converted = text;
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return NormalisePath(converted);
}

std::string CanonicalPath(const std::string& path) {
  if (path.empty()) return {};
  char resolved[PATH_MAX];
  // realpath needs the whole path to exist; an empty result stands for any failure.
  if (!::realpath(path.c_str(), resolved)) return {};
  return resolved;
}

std::string DrivePathToFolder(const std::string& path) {
  // "D:" and "D:/rock" count as drive paths, "D:rock" does not and comes back unchanged.
  if (path.size() < 2 || path[1] != ':' || (path.size() > 2 && path[2] != '/')) return path;
  char letter = path[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return path;
  std::optional<platform::Volume> volume = platform::FindVolume(letter);
  if (!volume || volume->root.empty()) return path;
  std::string rest = path.substr(2);  // "" or "/..."
  if (rest.empty() || rest == "/") return volume->root;
  std::string root = volume->root;
  // Avoids a doubled slash: root "/media/disc/" and rest "/rock" give "/media/disc/rock", and root
  // "/" gives "/rock".
  if (!root.empty() && root.back() == '/') root.pop_back();
  return root + rest;
}

std::string CreateFolderPath(const std::string& path, unsigned maxComponent) {
  // The added slash closes the last component, so the loop creates it like the others: "a/b" makes
  // "a", then "a/b".
  std::string text = NormalisePath(path + "/");
  std::string built;
  bool absolute = !text.empty() && text[0] == '/';
  size_t pos = absolute ? 1 : 0;
  for (;;) {
    size_t slash = text.find('/', pos);
    if (slash == std::string::npos) break;
    std::string component = text.substr(pos, slash - pos);
    pos = slash + 1;
    // A leading double slash outlives NormalisePath and shows up here as an empty component.
    if (component.empty()) continue;
    if (IsDriveComponent(component)) {
      // A drive names where to build; its root is not made.
      built = DrivePathToFolder(component);
      // With an empty `built` and `absolute` set, the next component is joined as "/name" and not
      // "//name".
      if (built == "/") built.clear();
      absolute = true;
      continue;
    }
    component = platform::FittedName(component, maxComponent);
    if (built.empty())
      built = (absolute ? "/" : "") + component;
    else
      built += "/" + component;
    platform::MakeFolder(built, 0755);  // a level that fails shows in the caller's next step
  }
  // Components may have been changed by FittedName, so callers should go on with this path and not
  // their own.
  return built;
}

void DeletePath(const std::string& path) {
  std::string target = DrivePathToFolder(NormalisePath(path));
  if (target.empty()) return;
  // Resolving first also catches links and ".." that lead to the root. The delete below still gets
  // the unresolved path.
  std::string canonical = CanonicalPath(target);
  if (canonical == "/") return;  // never the whole file system
  platform::DeleteForGood({target});
}

std::string UniqueFileName(const std::string& path,
                           const std::function<bool(const std::string&)>& alsoTaken) {
  std::string candidate = NormalisePath(path);
  // The counter goes before the last "." of the file name, never into a folder's name.
  size_t nameStart = candidate.rfind('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = candidate.rfind('.');
  std::string base = candidate, extension;
  // In "/v1.2/song" the last dot belongs to the folder, so it does not mark an extension.
  bool hasDot = dot != std::string::npos && dot >= nameStart;
  if (hasDot) {
    base = candidate.substr(0, dot);
    extension = candidate.substr(dot + 1);
  }
  auto taken = [&](const std::string& name) { return Exists(name) || (alsoTaken && alsoTaken(name)); };
  // Each try starts from the original base: "a.mp3" leads to "a000.mp3", then "a001.mp3"; after
  // 999 the number grows to four digits. Nothing is created, so the name is not reserved.
  for (unsigned long n = 0; taken(candidate); ++n) {
    char number[32];
    std::snprintf(number, sizeof number, "%03lu", n);
    candidate = NormalisePath(base + number + "." + extension);
  }
  return candidate;
}

}  // namespace browsers
