// Looking at the disk through listings: a drive's free space, the first fixed drive with room
// for staging, and the music files of a folder tree with their total size. No state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browsers/directory_listing.h"

namespace browsers {

// A total that holds this value asks CollectFiles for no sizes.
constexpr uint64_t kSizesNotWanted = ~uint64_t(0);

// Free space of the drive entry's volume in MiB, rounded down; 0 when it cannot be asked.
uint32_t FreeDiskMegabytes(const DirectoryEntry& drive);

// "X:/" of the first fixed drive with at least `neededMegabytes` free; empty when none has.
std::string FindFixedDriveWithSpace(uint32_t neededMegabytes);
// The same search over given drives and a free-space measure.
std::string FindFixedDriveWithSpace(uint32_t neededMegabytes,
                                    const std::vector<DirectoryEntry>& drives,
                                    const std::function<uint32_t(const DirectoryEntry&)>& freeMegabytes);

// Appends the full path (less its first `cut` characters) of every file below `folder` whose
// lower-cased extension wholly matches `pattern`, depth first in listing order, and adds each
// one's size to `total` unless it holds kSizesNotWanted. Linked folders are not entered. An
// invalid pattern throws boost::regex_error.
void CollectFiles(const std::string& folder, int cut, const std::string& pattern,
                  std::vector<std::string>& list, uint64_t& total);

}  // namespace browsers
