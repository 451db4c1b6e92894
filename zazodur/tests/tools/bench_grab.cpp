// Benchmark, not a test: a 10-minute CD image grabbed to MP3 at 128 kbit/s, either by the staged
// worker (one grabmp3 job: the tracks read in order, each encoded beside the reading of the next)
// or as two plain steps one after the other (every track read to a WAV file, then `lame` on each
// file with the settings that give the worker's very MP3s). Each side waits for all it starts.
//   bench_grab make <folder>            writes <folder>/disc.cue and disc.bin
//   bench_grab worker <cue> <folder>    the worker's grab into <folder>
//   bench_grab steps <cue> <folder>     read, then encode, into <folder>
// Run the two side by side with scripts/bench-pair; each prints nothing on success and exits non-zero on error.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "jobs/job_texts.h"
#include "kom/channel.h"
#include "platform/cd/drive.h"
#include "platform/process/presence_lock.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kTracks = 5;
constexpr int kTrackSeconds = 120;  // five tracks of two minutes: ten minutes of sound

// Chords with a little noise over them, so that the encoder has real work, not a pure tone.
int Make(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream bin(folder / "disc.bin", std::ios::binary);
  std::string cue = "FILE \"disc.bin\" BINARY\r\n";
  std::mt19937 noise(7);
  std::uniform_real_distribution<double> hiss(-0.05, 0.05);
  long sector = 0;
  for (int t = 0; t < kTracks; ++t) {
    char line[96];
    std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\r\n    INDEX 01 %02ld:%02ld:%02ld\r\n", t + 1,
                  sector / 4500, sector / 75 % 60, sector % 75);
    cue += line;
    const long frames = long(kTrackSeconds) * 44100;
    std::vector<int16_t> pcm(size_t(frames) * 2);
    const double base = 220.0 * (1 + t * 0.25);
    for (long i = 0; i < frames; ++i) {
      const double s = i / 44100.0;
      const double v = 0.3 * std::sin(2 * M_PI * base * s) + 0.2 * std::sin(2 * M_PI * base * 1.5 * s) +
                       0.15 * std::sin(2 * M_PI * base * 2.01 * s + std::sin(s)) + hiss(noise);
      pcm[2 * i] = int16_t(v * 30000);
      pcm[2 * i + 1] = int16_t(v * 28000);
    }
    bin.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size() * 2));
    sector += long(kTrackSeconds) * 75;
  }
  std::ofstream(folder / "disc.cue", std::ios::binary) << cue;
  return bin ? 0 : 1;
}

int Run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string Track(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "Track%02d", n);
  return name;
}

// Every track to a WAV file through the CD layer, then lame on each file in turn.
int Steps(const std::string& cue, const fs::path& folder) {
  auto drive = platform::CdDrive::Open(cue);
  if (!drive) return 2;
  std::vector<std::string> wavs;
  for (const platform::CdTrack& track : drive->Tracks()) {
    std::vector<uint8_t> pcm(size_t(track.sectors) * platform::kCdSectorBytes);
    for (int32_t done = 0; done < track.sectors;) {
      const uint32_t count = uint32_t(std::min<int32_t>(track.sectors - done, 26));
      if (!drive->ReadAudio(track.first_lsn + done, count,
                            pcm.data() + size_t(done) * platform::kCdSectorBytes))
        return 3;
      done += int32_t(count);
    }
    const uint32_t data = uint32_t(pcm.size());
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const std::string wav = (folder / (Track(track.number) + ".wav")).string();
    std::ofstream out(wav, std::ios::binary);
    out << "RIFF" << u32(36 + data) << "WAVEfmt " << u32(16) << u16(1) << u16(2) << u32(44100)
        << u32(176400) << u16(4) << u16(16) << "data" << u32(data);
    out.write(reinterpret_cast<const char*>(pcm.data()), data);
    wavs.push_back(wav);
  }
  for (const std::string& wav : wavs) {
    const std::string mp3 = wav.substr(0, wav.size() - 4) + ".mp3";
    // Without the loudness analysis lame writes the same bytes as the worker's encoder.
    if (Run({"lame", "--quiet", "--noreplaygain", "-b", "128", wav, mp3}) != 0) return 4;
  }
  return 0;
}

jobs::StatusRecord Status() { return jobs::ParseStatusText(kom::ReadSlot(kom::kStatusSlot)); }

// One grabmp3 job of every track to the staged worker, followed to its end.
int Worker(const std::string& cue, const fs::path& folder) {
  ::setenv("TUNEGARDEN_CD_IMAGES", cue.c_str(), 1);
  const std::string channel = "/tg-bench-grab-" + std::to_string(::getpid());
  ::setenv("TUNEGARDEN_KOM_NAME", channel.c_str(), 1);
  // The worker keeps working only while it sees the main program.
  auto main = platform::PresenceLock::TryAcquire("Wubo Tunegarden");
  KomSetString(std::string(1000, ' ').c_str(), kom::kJobSlot);
  const std::string worker = std::string(TG_STAGE_DIR) + "/runtime/zazodur";
  std::vector<char*> argv{const_cast<char*>(worker.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, worker.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 5;
  jobs::JobTextBuilder job(1);
  job.Add("command", "grabmp3");
  job.Add("speed", "128");
  job.Add("quality", "1");
  for (int t = 1; t <= kTracks; ++t) {
    job.AddFile(2 * (t - 1), "D:/" + Track(t) + ".cda");
    job.AddFile(2 * (t - 1) + 1, (folder / (Track(t) + ".mp3")).string());
  }
  KomSetString(std::string(29000, ' ').c_str(), kom::kJobSlot);
  KomSetString(job.Close().c_str(), kom::kJobSlot);
  int result = 6;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (std::chrono::steady_clock::now() < end) {
    const jobs::StatusRecord s = Status();
    if (s.jobNumber == 1 && s.word == "grab" && s.progress == 1000) {
      result = s.error == 0 ? 0 : 7;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  jobs::JobTextBuilder ende(2);
  ende.Add("command", "ende");
  KomSetString(ende.Close().c_str(), kom::kJobSlot);
  int status = 0;
  for (int i = 0; i < 300 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  KomClose();
  for (int t = 1; t <= kTracks && result == 0; ++t)
    if (!fs::exists(folder / (Track(t) + ".mp3"))) result = 8;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "make") return Make(args[1]);
  if (args.size() == 3 && (args[0] == "worker" || args[0] == "steps")) {
    fs::create_directories(args[2]);
    const int result = args[0] == "worker" ? Worker(args[1], args[2]) : Steps(args[1], args[2]);
    if (result != 0) std::cerr << args[0] << " failed: " << result << std::endl;
    return result;
  }
  std::cerr << "usage: bench_grab make <folder> | worker <cue> <folder> | steps <cue> <folder>\n";
  return 2;
}
