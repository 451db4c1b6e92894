// Component installation, file versions and disk queries. A file's version is kept beside it in
// "<file>.version" (a line "major.minor.build.revision"), because a library file of ours has
// no version resource.
#pragma once

#include <cstdint>
#include <string>

#include "kom/zrt_kom.h"

namespace kom {

struct FileVersion {
  uint32_t high = 0;  // major << 16 | minor
  uint32_t low = 0;   // build << 16 | revision
};

// The version of `file`; 0.0 when its version file is missing or not four numbers 0..65535.
FileVersion ReadFileVersion(const std::string& file);
std::string VersionFileOf(const std::string& file);

// Describes the CD drive named by the first letter of `drive` as
// "label#$#serial#$#longest name#$#flags#$#file system"; 0, or -1 when the letter is not A..Z
// or not a CD drive.
int GetCdVolumeInfo(const char* drive, std::string& out);

}  // namespace kom
