// What is on an audio CD: its table of contents as the CD-audio device reports it (positions
// in minutes, seconds and frames), with the playing time and the CDDB disc identifier, and the
// small holder through which the explorer and record models ask about a drive's disc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace browsers {

// One track, or the lead-out (start fields only); 75 frames to a second.
struct CdTocEntry {
  int StartMinute = 0, StartSecond = 0, StartFrame = 0;
  int LengthMinute = 0, LengthSecond = 0, LengthFrame = 0;
};

// A track's start on the disc and its length, in frames, as the device answers them.
struct CdTrackTimes {
  int64_t start = 0;
  int64_t length = 0;
};

class CdTableOfContents {
 public:
  // Reads the disc in the drive ("D:", a volume letter and colon). True when the whole table
  // was read; false for no drive, no disc, or a disc whose first track is not audio.
  bool Read(const std::string& drivePath);
  // Builds the table from the device's answers for tracks 1..N; false for no track.
  bool Build(const std::vector<CdTrackTimes>& tracks);

  std::vector<CdTocEntry> Entries;  // N tracks, then the lead-out
  int NumberOfTracks = 0;
  int TotalSeconds = 0;  // first track to the lead-out, whole seconds
  uint32_t DiscId = 0;
};

class DirectoryListing;

class CdInfo {
 public:
  // Reads the drive's table into Contents under the wait cursor; true when its identifier is
  // StoredDiscId (which stays 0, so a readable disc answers false).
  bool Refresh(const std::string& drivePath);
  // The drive's track count, or -1 when it cannot be read or has no track.
  int TrackCount(const std::string& drivePath);
  // Whether the drive's root lists tracks as ".cda" files first.
  bool IsAudioCd(const std::string& drivePath);

  CdTableOfContents Contents;
  uint32_t StoredDiscId = 0;
};

}  // namespace browsers
