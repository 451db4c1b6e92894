/*
 * Makes the sound files and disc images that playback is checked against, all from one sine
 * generator: ToneSamples gives interleaved stereo, and the WAV and CD writers put those samples to
 * disk as they lie in memory. An MP3 goes through a temporary WAV and an outside encoder, started
 * by RunTool, which also limits how long the child may run. Two small helpers at the end measure
 * movement on the screen and count text.
 */
#include "journey/fixtures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "browsers/tests/cd_image.h"

extern char** environ;

namespace journey {
namespace {

constexpr int kRate = 44100;
constexpr int kSectorFrames = 588;  // 2352 bytes of 16-bit stereo

// Interleaved stereo samples of a tone, `frames` long.
std::vector<int16_t> ToneSamples(const Tone& tone, size_t frames) {
  std::vector<int16_t> samples(frames * 2);
  // Clamping first keeps a level above 1 at a peak of 32767, so the rounded value always fits
  // int16_t.
  const double amplitude = std::clamp(tone.level, 0.0, 1.0) * 32767;
  for (size_t i = 0; i < frames; ++i) {
    auto value = int16_t(std::lround(amplitude * std::sin(2 * M_PI * tone.hz * double(i) / kRate)));
    samples[2 * i] = samples[2 * i + 1] = value;
  }
  return samples;
}

// The bytes go out in host order, which gives RIFF's little-endian fields on a little-endian
// machine.
void Put32(std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }

}  // namespace

bool WriteToneWav(const std::string& path, const Tone& tone) { return WriteTonesWav(path, {tone}); }

bool WriteTonesWav(const std::string& path, const std::vector<Tone>& parts) {
  std::vector<int16_t> samples;
  for (const Tone& tone : parts) {
    auto part = ToneSamples(tone, size_t(tone.seconds * kRate));
    samples.insert(samples.end(), part.begin(), part.end());
  }
  const uint32_t data = uint32_t(samples.size() * 2);
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  // This size leaves out the first 8 bytes of the file: 4 for "WAVE", 24 for the format chunk and
  // 8 for the data header make 36.
  Put32(out, 36 + data);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 2);
  Put32(out, kRate);
  Put32(out, kRate * 4);
  Put16(out, 4);
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, data);
  out.write(reinterpret_cast<const char*>(samples.data()), data);
  return bool(out);
}

bool WriteToneMp3(const std::string& path, const Tone& tone) {
  const std::string wav = path + ".source.wav";
  bool made = WriteToneWav(wav, tone) && RunTool({"lame", "--quiet", "-b", "128", wav, path});
  std::filesystem::remove(wav);
  return made;
}

std::string WriteCdImage(const std::string& folder, const std::string& name,
                         const std::vector<Tone>& tracks) {
  std::vector<cdimage::Track> layout;
  // Rounded up to whole sectors: 5.01 s is 220941 frames, or 375.75 sectors, so the track gets
  // 376.
  for (const auto& tone : tracks)
    layout.push_back({int(std::ceil(tone.seconds * kRate / kSectorFrames)), true});
  const std::string cue = cdimage::Write(folder, name, layout);
  // The layout writer leaves the tracks silent; fill each with its tone, little-endian as read.
  std::ofstream bin(folder + "/" + name + ".bin", std::ios::binary | std::ios::in | std::ios::out);
  // Opening for reading as well as writing keeps the file's contents. The tracks are written back
  // to back from byte 0, each as long as its sectors rather than its seconds, so the next one
  // starts on its own sector.
  for (size_t t = 0; t < tracks.size(); ++t) {
    auto samples = ToneSamples(tracks[t], size_t(layout[t].sectors) * kSectorFrames);
    bin.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
  }
  return bin ? cue : std::string();
}

bool RunTool(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  for (int i = 0; i < 6000; ++i) {
    // Polled every 10 ms, 6000 times, for about 60 s; after that the child is killed and reaped. A
    // child that a signal ended counts as failed.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

int Movement(const Screen& screen, const Rect& area, Seconds apart) {
  const Image first = screen.Capture(area);
  std::this_thread::sleep_for(apart);
  return DifferingPixels(first, screen.Capture(area), 4);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  // Stepping on by one character counts overlapping matches: "aa" stands twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace journey
