// Making folders: the one call every room makes a folder with, so that each caller gets the
// reason the system gave and can say it where the user asked for the folder.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// Makes the folder at path, one level (its parent must be there), with mode less the umask.
// 0 when it was made or a folder is there already; else the errno the system gave (ENOTDIR
// when something that is no folder has the name).
int MakeFolder(const std::string& path, mode_t mode = 0777);

// Makes a new folder at path as MakeFolder does, but a name that is taken, by a folder too,
// fails with EEXIST: for a folder the user asked to be made.
int MakeNewFolder(const std::string& path, mode_t mode = 0777);

// Makes path with mode and every missing folder above it with 0755; 0 or the errno of the
// first level that could not be made.
int MakeFolderPath(const std::string& path, mode_t mode = 0777);

// The reason of an errno as the system words it ("Permission denied").
std::string ReasonText(int error);

}  // namespace platform
