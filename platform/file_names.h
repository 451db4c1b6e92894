// Small file steps that several writers share: fitting a name into one directory entry, making
// sure a name still names an open file, making a name durable, removing what a killed writer left, and writing a whole
// buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

constexpr std::size_t kNameMax = 255;  // bytes of one name on the file systems here

// The first bytes of text that fit in room, never splitting a character of several bytes.
std::string FittedName(std::string_view text, std::size_t room);

// True when name is still the file behind fd (a cleaner may have removed or replaced it).
bool NameStillNames(const std::string& name, int fd);

// Removes the regular file at path unless a live writer holds its lock (flock) or the name now
// names another file; true when nothing is left to wait for: removed, never there, a link or no
// regular file (left as it is).
bool RemoveIfAbandoned(const std::string& path);

// Syncs the folder that holds path, so that a name given or taken there survives a power cut.
bool SyncFolderOf(const std::string& path);

// Writes every byte, going on after an interrupted write; false on any error.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform
