// Copying a listed file into the staging folder of a data CD without ever leaving it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zazodur {

// One file of the burn list: where it comes from, and its target's components below the
// staging folder.
struct StagedFile {
  std::string source;
  std::vector<std::string> below;
};

// Copies source to the file that `below` names inside folder (its components, as
// jobs::PathBelow gives them). No symbolic link is followed on the way: folder itself and every
// folder below it must be a real folder (a missing one is made). The copy is an output file
// (platform/files/output_file.h) that replaces the target only once whole and synced; a source
// that is not a regular file, or any failed step (a write, a wait for the disk, the sync, the
// close), leaves the target as it was and answers false. The copy goes in chunks, however
// slow the media: keepGoing(bytes copied) is asked between them, and its false ends the copy as
// failed.
using CopyBeat = std::function<bool(std::int64_t copied)>;
bool CopyIntoFolder(const std::string& folder, const std::vector<std::string>& below,
                    const std::string& source, const CopyBeat& keepGoing = {});

// Copies the regular file source over target, a file of the worker's own (its temporary
// file), in chunks as above; false on any failure or when keepGoing ended it, and then the
// target is as it was.
bool CopyWorkerFile(const std::string& source, const std::string& target, const CopyBeat& keepGoing);

}  // namespace zazodur
