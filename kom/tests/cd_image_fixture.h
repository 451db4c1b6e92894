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

// Writes <folder>/<name>.bin and .cue of a data disc whose one track holds the 2048-byte sectors
// of an ISO image, as raw 2352-byte mode-1 sectors (sync, header, data, no error codes, which
// image readers do not check); the CUE path.
inline std::string WriteDataCdImage(const std::string& folder, const std::string& name,
                                    const std::string& iso) {
  auto bcd = [](int64_t n) { return char(((n / 10) << 4) | (n % 10)); };
  std::ofstream bin(folder + "/" + name + ".bin", std::ios::binary);
  for (size_t i = 0; i * 2048 < iso.size(); ++i) {
    const int64_t address = int64_t(i) + 150;
    std::string sector("\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\0", 12);
    sector += {bcd(address / 4500), bcd(address / 75 % 60), bcd(address % 75), '\1'};
    sector += iso.substr(i * 2048, 2048);
    sector.resize(kSectorBytes, '\0');
    bin.write(sector.data(), std::streamsize(sector.size()));
  }
  std::ofstream(folder + "/" + name + ".cue", std::ios::binary)
      << "FILE \"" << name << ".bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
  return folder + "/" + name + ".cue";
}

}  // namespace fixtures
