// Path rules of the installer: cleaning a typed install path, the folder levels of a path, and
// the list entries that may be used below the install folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace install {

// Removes surrounding blanks and every character outside the allowed set ('/', ASCII letters and
// digits, ':' in the second place, and "_ -.$#&~@").
std::string CleanInstallPath(const std::string& typed);

std::string WithTrailingSlash(std::string path);
std::string WithoutTrailingSlash(std::string path);
std::string Trim(const std::string& text);
bool EndsWithNoCase(const std::string& text, const std::string& tail);

// The part of the path before every '/' from its second character on: "/a/b/c" gives "/a", "/a/b".
std::vector<std::string> FolderLevels(const std::string& path);

// Creates every missing level that FolderLevels names (failures are skipped); gives the levels
// it made, outermost first.
std::vector<std::string> CreateFolderLevels(const std::string& path);

// True when folder lies above path ("/a" above "/a/b"); both absolute, any trailing '/'.
bool IsAbove(const std::string& folder, const std::string& path);

// A list entry as a relative path with '/': nullopt for an absolute path, "..", an empty name,
// or one holding a NUL or another control character.
std::optional<std::string> SafeListEntry(const std::string& entry);

bool IsFolder(const std::string& path);
bool Exists(const std::string& path);

// The visible subfolders of a folder, by name ("/" for an empty one).
std::vector<std::string> Subfolders(const std::string& folder);
// The folder above; "/" for a folder in the root.
std::string ParentFolder(const std::string& folder);

}  // namespace install
