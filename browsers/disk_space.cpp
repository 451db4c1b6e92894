/*
 * Answers questions about disk space and music files by making fresh listings on each call, so
 * nothing is cached between calls. The drive search takes its drives and its measure as arguments,
 * and the short form fills in the real ones.
 */
#include "browsers/disk_space.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <cctype>
#include <limits>
#include <sys/stat.h>

#include "platform/cd/volumes.h"

namespace browsers {

namespace {

constexpr uint64_t kMebibyte = 1048576;

std::string Lowered(std::string text) {
  // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
  // behaviour is undefined.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void Collect(const std::string& folder, size_t cut, const boost::regex& pattern,
             std::vector<std::string>& list, uint64_t& total) {
  // Each level needs its own listing, since the loop is still walking this one's Entries during
  // the recursion.
  DirectoryListing listing;
  listing.ListFolder(folder);
  for (const auto& entry : listing.Entries) {
    if (entry.Kind == kKindFolder) {
      if (!entry.Link) Collect(entry.FullPath, cut, pattern, list, total);  // no link loops
    } else if (entry.Kind == kKindFile) {
      if (!boost::regex_match(Lowered(entry.Extension), pattern)) continue;
      // With cut 7, "/music/a/x.mp3" is stored as "a/x.mp3". The min keeps substr from throwing
      // when the path is shorter than cut.
      list.push_back(entry.FullPath.substr(std::min(cut, entry.FullPath.size())));
      struct stat st {};
      if (total != kSizesNotWanted && ::stat(entry.FullPath.c_str(), &st) == 0)
        total += uint64_t(st.st_size);
    }
  }
}

}  // namespace

uint32_t FreeDiskMegabytes(const DirectoryEntry& drive) {
  if (drive.Name.empty()) return 0;
  auto volume = platform::FindVolume(drive.Name[0]);
  if (!volume || volume->root.empty()) return 0;
  auto bytes = platform::FreeSpaceBytes(volume->root);
  if (!bytes) return 0;
  return uint32_t(std::min<uint64_t>(*bytes / kMebibyte, std::numeric_limits<uint32_t>::max()));
}

std::string FindFixedDriveWithSpace(uint32_t neededMegabytes) {
  DirectoryListing listing;
  listing.ListDrives();
  return FindFixedDriveWithSpace(neededMegabytes, listing.Entries, FreeDiskMegabytes);
}

std::string FindFixedDriveWithSpace(uint32_t neededMegabytes,
                                    const std::vector<DirectoryEntry>& drives,
                                    const std::function<uint32_t(const DirectoryEntry&)>& freeMegabytes) {
  for (const auto& drive : drives)
    if (drive.Kind == kKindFixedDrive && !drive.Name.empty() &&
        freeMegabytes(drive) >= neededMegabytes)
      return drive.Name.substr(0, 1) + ":/";
  return {};
}

void CollectFiles(const std::string& folder, int cut, const std::string& pattern,
                  std::vector<std::string>& list, uint64_t& total) {
  // Compiled once before the walk, so a bad pattern throws while list and total are still
  // unchanged. Extensions arrive lower-cased, so the pattern "MP3" matches nothing.
  const boost::regex compiled(pattern);  // default syntax, case-sensitive
  Collect(folder, size_t(std::max(cut, 0)), compiled, list, total);
}

}  // namespace browsers
