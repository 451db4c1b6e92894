// For tests that check what was written to a disc image: every track of a CUE/BIN as its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cd/drive.h"

namespace cdimage {

// Every track of the image `cue` as its bytes; empty when it cannot be opened.
inline std::vector<std::string> ImageTracks(const std::string& cue) {
  std::vector<std::string> tracks;
  auto drive = platform::CdDrive::Open(cue);
  if (!drive) return tracks;
  for (const platform::CdTrack& t : drive->Tracks()) {
    std::string bytes(std::size_t(t.sectors) * platform::kCdSectorBytes, '\0');
    drive->ReadAudio(t.first_lsn, uint32_t(t.sectors), reinterpret_cast<uint8_t*>(bytes.data()));
    tracks.push_back(bytes);
  }
  return tracks;
}

}  // namespace cdimage
