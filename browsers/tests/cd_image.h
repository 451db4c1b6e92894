// Disc images for the browser tests: CUE/BIN files of silent tracks, each track audio or data,
// put in the drive table through TUNEGARDEN_CD_IMAGES.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cd/volumes.h"

namespace cdimage {

struct Track {
  int sectors;
  bool audio = true;
};

// Writes <folder>/<name>.cue and .bin; gives the CUE path.
inline std::string Write(const std::string& folder, const std::string& name,
                         const std::vector<Track>& tracks) {
  std::string cue = "FILE \"" + name + ".bin\" BINARY\r\n";
  long sector = 0;
  for (size_t t = 0; t < tracks.size(); ++t) {
    char line[96];
    std::snprintf(line, sizeof line, "  TRACK %02zu %s\r\n    INDEX 01 %02ld:%02ld:%02ld\r\n", t + 1,
                  tracks[t].audio ? "AUDIO" : "MODE1/2352", sector / 4500, sector / 75 % 60,
                  sector % 75);
    cue += line;
    sector += tracks[t].sectors;
  }
  std::ofstream(folder + "/" + name + ".cue", std::ios::binary) << cue;
  std::ofstream(folder + "/" + name + ".bin", std::ios::binary).close();
  std::filesystem::resize_file(folder + "/" + name + ".bin", uintmax_t(sector) * 2352);
  return folder + "/" + name + ".cue";
}

// Puts the images in the drive table for its lifetime.
class Drives {
 public:
  explicit Drives(const std::vector<std::string>& cues) {
    std::string list;
    for (const auto& cue : cues) list += (list.empty() ? "" : ":") + cue;
    ::setenv("TUNEGARDEN_CD_IMAGES", list.c_str(), 1);
  }
  ~Drives() { ::unsetenv("TUNEGARDEN_CD_IMAGES"); }
  Drives(const Drives&) = delete;
  Drives& operator=(const Drives&) = delete;

  // "D:" for the drive that holds the image.
  static std::string DriveOf(const std::string& cue) {
    for (const auto& v : platform::ListVolumes())
      if (v.device == cue) return std::string(1, v.letter) + ":";
    return {};
  }
};

}  // namespace cdimage
