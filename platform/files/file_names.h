// Small file steps that every writer shares: making a file anew, writing a whole buffer, giving a
// synced file its name through its descriptor, making sure a name still names an open file,
// making a name durable, fitting a name into one directory entry, and removing what a killed
// writer left.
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

// Makes a file that was not there (O_EXCL), never through a link at the name: the one
// descriptor, write-only, that its writer writes it through. -1 with errno when it cannot.
int CreateNewFile(const std::string& path, unsigned mode = 0666);

// Gives the file open at fd the name final, never replacing what stands there: a second link
// made through the descriptor (linkat of /proc/self/fd/N), so that the file named is the one
// written, whatever took its working name meanwhile. A file system without hard links renames
// working instead, checked right before and after to be the file behind fd. The caller has
// synced the file and drops the working name afterwards (RemoveIfStillNames).
bool NameOpenFile(int fd, const std::string& working, const std::string& final);

// As NameOpenFile, but a file or link standing at final (never a folder) goes first, so that
// the output replaces it.
bool NameOpenFileReplacing(int fd, const std::string& working, const std::string& final);

// Removes the name while it still names the file behind fd.
void RemoveIfStillNames(const std::string& name, int fd);

// Writes every byte, going on after an interrupted write; false on any error.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform
