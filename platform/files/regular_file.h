// Opening a file that is to be read as data (a song, a WAV source) without ever blocking: a
// pipe, a device, a socket or a folder is refused, so a crafted name cannot hang its reader.
#pragma once

#include <string>

namespace platform {

// A read-only descriptor (close-on-exec, blocking reads) of the regular file at path; -1 when
// it cannot be opened or is no regular file (errno EINVAL then). The caller closes it.
int OpenRegularFile(const std::string& path);

// True when path names a regular file that can be opened for reading.
bool IsReadableRegularFile(const std::string& path);

}  // namespace platform
