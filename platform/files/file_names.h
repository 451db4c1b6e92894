// Small file steps that every writer shares: fitting a name into one directory entry, making
// sure a name still names a file, removing a name only while it does, removing what a killed
// writer left, and writing a whole buffer.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

constexpr std::size_t kNameMax = 255;  // bytes of one name on the file systems here

// The first bytes of text that fit in room, never splitting a character of several bytes.
std::string FittedName(std::string_view text, std::size_t room);

// True when name in the folder dir (AT_FDCWD: a path) is the file `file` (never through a link
// at the name).
bool NamesFileAt(int dir, const std::string& name, const struct stat& file);
// True when name is still the file behind fd (a cleaner may have removed or replaced it).
bool NameStillNames(const std::string& name, int fd);

// Removes the name while it still names the file: the one behind fd, or the one described.
void RemoveIfStillNames(const std::string& name, int fd);
void RemoveIfStillNames(const std::string& name, const struct stat& file);
void RemoveAtIfStillNames(int dir, const std::string& name, const struct stat& file);

// Removes the regular file (or the folder with everything below it) of this user at path unless
// a live writer holds its lock (flock) or the name now names another file; true when nothing is
// left to wait for: removed, never there, a link, another user's or something else (left as it
// is). False also when the disk could not be asked (a share that is gone).
bool RemoveIfAbandoned(const std::string& path);

// Removes everything below the folder open at dir, each name relative to its folder's
// descriptor and no link followed, so that a folder swapped in anywhere is never entered.
void EmptyFolderAt(int dir);

// "name.ext" for n = 1, else "name (n).ext"; a long name gives way in its stem, so the counter
// always fits.
std::string CountedName(const std::string& name, int n);

// Writes every byte, going on after an interrupted write; false on any error.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform
