// Free path and file-name helpers shared by the browsers, the playlists and the commands. Paths
// are POSIX byte strings carried whole: "\" is an ordinary byte of a name and characters that
// are legal in Linux names are never rewritten; only names the system creates are cleaned.
// Only StoredListPath reads "\" as a separator, for entries of lists written on Windows.
#pragma once

#include <functional>
#include <string>

namespace browsers {

// Characters no path may hold, and those no file name may hold (the path's plus "\" "/" ":").
extern const std::string ForbiddenPathChars;
extern const std::string ForbiddenFileNameChars;

// A CD title as a file name of the same length: "/" becomes "-", other forbidden ones "_".
std::string TitleToFileName(const std::string& title);
// A typed name as a file name of the same length: every forbidden character becomes "_".
std::string SanitiseFileName(const std::string& name);
// Runs of "/" after the first character collapse to one; nothing is added or removed at the end,
// and no other byte changes. Texts shorter than two characters come back as they are.
std::string NormalisePath(const std::string& path);
// Splits at the last "/" (the one before a trailing "/"): folder before it, name after it.
// Without one the name is the path and `folder` keeps what it held.
void SplitPath(const std::string& path, std::string& folder, std::string& name);
// An entry of a stored list (a playlist line) as the path to read: the text itself when
// something has that name or it holds no "\", else with "\" read as "/" (a list written on
// Windows). For reading and playing only: never a path to delete, move or write.
std::string StoredListPath(const std::string& text);
// The absolute path with links resolved; empty when the path names nothing.
std::string CanonicalPath(const std::string& path);
// Makes each folder of the path (components cut to `maxComponent` bytes) and returns the path of
// the deepest one as made. "X:" stands for the root of that drive; a relative path is made below
// the current folder. Failures to make a folder (it exists, no right) are not reported.
std::string CreateFolderPath(const std::string& path, unsigned maxComponent);
// Deletes a file or a folder with everything below it, for good, without following links.
// Refuses the empty path and the root. The outcome is not reported.
void DeletePath(const std::string& path);
// The path itself when nothing exists there, else base000.ext, base001.ext ... (the counter is
// put before the last "." of the file name) until one names nothing. `alsoTaken`, when given,
// names further paths to pass over (targets already promised to a job).
std::string UniqueFileName(const std::string& path,
                           const std::function<bool(const std::string&)>& alsoTaken = nullptr);

// True when something (also a dangling link) has this name.
bool Exists(const std::string& path);

// "X:" or "X:/rest" of a drive letter whose volume has a mount point becomes that folder (and
// rest); any other path comes back unchanged.
std::string DrivePathToFolder(const std::string& path);

}  // namespace browsers
