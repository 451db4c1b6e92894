#pragma once
// CUE/BIN audio disc images written by the tests: track t holds samples whose left channel is
// t * 1000 and whose right channel counts the disc's frames (sample frames, modulo 30000).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace fixtures {

constexpr int kSectorBytes = 2352;
constexpr int kSectorsPerSecond = 75;

inline std::string Msf(int64_t sector) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(sector / 75 / 60), int(sector / 75 % 60),
                int(sector % 75));
  return text;
}

// Writes <folder>/<name>.bin and .cue with tracks of the given lengths in sectors; the CUE path.
inline std::string WriteCdImage(const std::string& folder, const std::string& name,
                                const std::vector<int64_t>& track_sectors) {
  std::ofstream bin(folder + "/" + name + ".bin", std::ios::binary);
  std::string cue = "FILE \"" + name + ".bin\" BINARY\r\n";
  int64_t sector = 0, frame = 0;
  for (size_t t = 0; t < track_sectors.size(); ++t) {
    char head[64];
    std::snprintf(head, sizeof head, "  TRACK %02zu AUDIO\r\n    INDEX 01 ", t + 1);
    cue += head + Msf(sector) + "\r\n";
    std::vector<int16_t> samples(size_t(track_sectors[t]) * kSectorBytes / 2);
    for (size_t i = 0; i < samples.size(); i += 2, ++frame) {
      samples[i] = int16_t((t + 1) * 1000);
      samples[i + 1] = int16_t(frame % 30000);
    }
    bin.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
    sector += track_sectors[t];
  }
  std::ofstream(folder + "/" + name + ".cue", std::ios::binary) << cue;
  return folder + "/" + name + ".cue";
}

}  // namespace fixtures
