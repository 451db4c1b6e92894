// Reading what a process sounded: SDL's disk audio driver writes the device's raw stream
// (44100 Hz, signed 16-bit little-endian, stereo) into <audio folder>/<process>.raw, at the pace
// of real playback. A process rewrites its file from the start each time it opens a device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace journey {

constexpr int kAudioRate = 44100;
constexpr int kAudioFrameBytes = 4;

class AudioProbe {
 public:
  explicit AudioProbe(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }

  // Bytes written so far (0 when the file does not exist yet).
  uint64_t Bytes() const;
  // Seconds of sound written so far: the playback clock of the device.
  double Seconds() const { return double(Bytes()) / (kAudioRate * kAudioFrameBytes); }

  // Mono samples (-1..1, the channels' mean) of `length` seconds starting `from` seconds into
  // the file; shorter when the file ends first.
  std::vector<float> Samples(double from, double length) const;
  // The last `length` seconds written.
  std::vector<float> Latest(double length) const;

  // Whether the device is sounding now: the file grows within about 150 ms. A closed device
  // (a stopped song) leaves its file as it was, so its last seconds alone do not tell. A file
  // that shrinks was rewritten by a new device: that counts as sounding too.
  bool Flowing() const;
  // Whether the device is sounding now and its last `length` seconds hold a tone near `hz`
  // (within `tolerance` Hz), loud enough to be heard.
  bool Playing(double hz, double tolerance = 8, double length = 0.4) const;

 private:
  std::string path_;
};

// The strongest frequency of the samples in Hz (0 for silence), to about 1 Hz.
double DominantFrequency(const std::vector<float>& samples, int rate = kAudioRate);
// Root mean square level, 0..1.
double Rms(const std::vector<float>& samples);
// Peak absolute level, 0..1.
double Peak(const std::vector<float>& samples);

}  // namespace journey
