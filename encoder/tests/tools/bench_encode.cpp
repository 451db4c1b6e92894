// Compares the encoder library's speed with the lame command-line encoder on the same
// generated three-minute stereo WAV at the same bit rate. Prints both times and the ratio
// (lame's time / ours: 1.0 means as fast, above 1.0 faster).
// Usage: bench_encode [kbps] [folder of libzrtmp3enc.so]   (best of two, in one process)
// For whole processes timed side by side:
//   bench_encode make <folder>            writes <folder>/source.wav
//   bench_encode ours <wav> <mp3> [kbps]  one encoding through the staged libzrtmp3enc,
//                                         to compare with `lame --silent --noreplaygain -b <kbps> <wav> <mp3>`

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Encoder {
  int32_t (*load)();
  int32_t (*unload)();
  int32_t (*start_file)(const char*, const char*, int32_t);
  int32_t (*progress)();
  int32_t (*stop)();
};

void Put(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Three minutes of two detuned tones with a little noise, so the encoder cannot coast.
bool WriteTestWav(const std::string& path) {
  const uint32_t rate = 44100, frames = rate * 180, data = frames * 4;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4); Put(out, 36 + data, 4); out.write("WAVEfmt ", 8);
  Put(out, 16, 4); Put(out, 1, 2); Put(out, 2, 2); Put(out, rate, 4); Put(out, rate * 4, 4);
  Put(out, 4, 2); Put(out, 16, 2); out.write("data", 4); Put(out, data, 4);
  std::vector<int16_t> block(2 * 4096);
  uint32_t noise = 12345;
  for (uint32_t i = 0; i < frames;) {
    size_t n = 0;
    for (; n < 4096 && i < frames; ++n, ++i) {
      noise = noise * 1103515245u + 12345u;
      double t = static_cast<double>(i) / rate;
      double left = 9000 * std::sin(2 * M_PI * 220 * t) + 3000 * std::sin(2 * M_PI * 3520 * t);
      double right = 9000 * std::sin(2 * M_PI * 331 * t) + 3000 * std::sin(2 * M_PI * 1760 * t);
      double hiss = static_cast<int32_t>(noise >> 16) % 1500 - 750;
      block[2 * n] = static_cast<int16_t>(left + hiss);
      block[2 * n + 1] = static_cast<int16_t>(right - hiss);
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n * 4));
  }
  return static_cast<bool>(out);
}

double TimeOurs(const Encoder& e, const std::string& wav, const std::string& mp3, int kbps) {
  if (e.load() != 1) return -1;
  auto begin = Clock::now();
  if (e.start_file(wav.c_str(), mp3.c_str(), kbps) != 0) return -1;
  int32_t progress;
  while ((progress = e.progress()) >= 0 && progress < 1000) std::this_thread::sleep_for(std::chrono::microseconds(500));
  double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  e.stop();
  e.unload();
  return progress == 1000 ? seconds : -1;
}

double TimeLame(const std::string& wav, const std::string& mp3, int kbps, bool replay_gain) {
  std::string rate = std::to_string(kbps);
  std::vector<std::string> args = {"lame", "--silent", "-b", rate, wav, mp3};
  if (!replay_gain) args.insert(args.begin() + 1, "--noreplaygain");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto begin = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, "lame", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

template <class T>
bool Bind(void* library, T& entry, const char* name) {
  entry = reinterpret_cast<T>(dlsym(library, name));
  return entry != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc == 3 && mode == "make") {
    std::filesystem::create_directories(argv[2]);
    return WriteTestWav((std::filesystem::path(argv[2]) / "source.wav").string()) ? 0 : 1;
  }
  const bool one = (argc == 4 || argc == 5) && mode == "ours";
  int kbps = one ? (argc == 5 ? std::atoi(argv[4]) : 128) : argc > 1 ? std::atoi(argv[1]) : 128;
  std::string folder = !one && argc > 2 ? argv[2] : TG_STAGE_DIR;
  void* library = dlopen((folder + "/libzrtmp3enc.so").c_str(), RTLD_NOW);
  Encoder e{};
  if (!library || !Bind(library, e.load, "mp3encLoadEncoder") || !Bind(library, e.unload, "mp3encUnloadEncoder") ||
      !Bind(library, e.start_file, "mp3encStartFile") || !Bind(library, e.progress, "mp3encGetProgress") ||
      !Bind(library, e.stop, "mp3encStop")) {
    std::fprintf(stderr, "cannot bind libzrtmp3enc.so in %s\n", folder.c_str());
    return 2;
  }
  if (one) return TimeOurs(e, argv[2], argv[3], kbps) > 0 ? 0 : 1;
  std::string pattern = (std::filesystem::temp_directory_path() / "tg_bench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 2;
  std::filesystem::path dir = pattern;
  std::string wav = dir / "source.wav";
  if (!WriteTestWav(wav)) return 2;

  // Each side runs twice, alternating, and keeps its best time, so caches treat both alike.
  double ours = -1, lame = -1, lame_plain = -1;
  auto best = [](double& best, double t) {
    if (t > 0 && (best < 0 || t < best)) best = t;
  };
  for (int round = 0; round < 2; ++round) {
    best(lame, TimeLame(wav, dir / "lame.mp3", kbps, true));
    best(lame_plain, TimeLame(wav, dir / "lame.mp3", kbps, false));
    best(ours, TimeOurs(e, wav, dir / "ours.mp3", kbps));
  }
  std::filesystem::remove_all(dir);
  if (ours < 0 || lame < 0) {
    std::fprintf(stderr, "an encoder failed (zrtmp3enc %.3f s, lame %.3f s)\n", ours, lame);
    return 1;
  }
  std::printf("3-minute stereo WAV at %d kbit/s\n", kbps);
  std::printf("zrtmp3enc: %.3f s\nlame:      %.3f s\n", ours, lame);
  std::printf("speed ratio (lame time / zrtmp3enc time): %.3f (target >= 0.9)\n", lame / ours);
  // lame analyses the loudness by default; we do not, so this is the like-for-like figure.
  std::printf("lame --noreplaygain: %.3f s, ratio %.3f\n", lame_plain, lame_plain / ours);
  return lame / ours >= 0.9 ? 0 : 1;
}
