// The data-CD routines over libisofs (the ISO 9660 image, with Rock Ridge and Joliet names) and
// libburn (the writer). The writer is the drive at a libburn address ("/dev/sr0", or a
// "stdio:/path/image.iso" pseudo-drive that takes a data track as an image file), or the first
// drive libburn finds when the address is empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "isoburn/data_cd_routines.h"
#include "platform/cd/writer.h"

namespace isoburn {

// The environment variable that names the writer's libburn address.
inline constexpr const char* kBurnDriveVariable = platform::kBurnDriveVariable;

// Any thread: true once a burn under way is to stop (its client has gone).
using StopQuery = std::function<bool()>;

// stop, when given, is asked while the routines wait for the writer: a burn then is cancelled
// and the drive released, and the routine fails.
DataCdRoutines MakeDataCdRoutines(std::string driveAddress, StopQuery stop = {});

// The entries of a burn list, up to its first empty entry (the closing NUL).
std::vector<std::string> SplitBurnList(const std::string& list);
// A listed path as a local absolute path: "\" becomes "/", a drive root "X:/" the root of that
// volume; empty when the drive letter names no mounted volume.
std::string LocalPath(const std::string& listed);

// The volume id a disc gets for a name: at most 32 characters of A-Z, 0-9, '_' and inner
// blanks, as disc labels have them ("MP3 CDROM"); letters upper-cased, every other character
// '_', trailing blanks dropped.
std::string IsoVolumeId(const std::string& name);

// The bytes of the regular files listed and below the listed folders (links are not followed
// below a listed folder); a path that cannot be read adds nothing.
std::int64_t DirsSize(const std::string& list);
// The writer's speed factor, at least 1 for a writer whose speed is unknown; -1 without writer.
std::int32_t WriterSpeed(const std::string& driveAddress, const StopQuery& stop = {});
// Writes the contents of every listed folder and every listed file to the root of a data CD
// with the volume id IsoVolumeId(volumeName), which volumeName then holds. 1 when the writer
// reports the track written well, 0 otherwise (also when stopped: libburn then holds the drive's
// cancelled write for a while, so a stopped burn is to be the process's last). A source file
// that cannot be read whole fails the burn (a disc under way is cancelled, an image file keeps
// its older contents); unreadable, when given, then names that file.
std::int32_t WriteDirs(const std::string& list, std::string& volumeName, std::int32_t flags,
                       const std::string& driveAddress, const StopQuery& stop = {},
                       std::string* unreadable = nullptr);

}  // namespace isoburn
