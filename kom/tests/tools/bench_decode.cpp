// Benchmark: decodes a generated 3-minute MP3, once tagged and once bare, to WAV through zrt_kom
// (SoundPlay with a target, then SoundSchritt to the end) and with `mpg123 -w`, prints both times
// and their ratio, and whether the files are the same byte for byte (exit code 2 when not).
// Usage: bench_decode [runs]   (best of `runs`, default 3, in one process)
// For whole processes timed side by side:
//   bench_decode make <folder>       writes <folder>/tagged.mp3 and <folder>/bare.mp3
//   bench_decode ours <mp3> <wav>    one decode through zrt_kom, to compare with `mpg123 -q -w <wav> <mp3>`
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kom/zrt_kom_sound.h"

extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 180;

// Music-like test signal: a few tones whose pitch moves, plus a little noise.
std::vector<short> Signal() {
  std::vector<short> pcm(size_t(kRate) * kSeconds * 2);
  uint32_t noise = 12345;
  for (size_t i = 0; i < pcm.size() / 2; ++i) {
    const double t = double(i) / kRate;
    noise = noise * 1664525u + 1013904223u;
    const double n = double(int32_t(noise) >> 20) / 2048.0;
    const double base = 220.0 * std::pow(2.0, std::floor(t * 2) / 12.0 - std::floor(t / 6));
    const double v = 0.3 * std::sin(2 * M_PI * base * t) + 0.2 * std::sin(2 * M_PI * base * 1.5 * t) +
                     0.05 * n;
    pcm[2 * i] = short(9000 * v);
    pcm[2 * i + 1] = short(9000 * (v + 0.1 * std::sin(2 * M_PI * 3 * base * t)));
  }
  return pcm;
}

// Runs a program with an argument vector; true when it ran and ended with 0.
bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WriteWav(const std::string& path, const std::vector<short>& pcm) {
  const uint32_t data = uint32_t(pcm.size() * 2);
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  out << "RIFF" << u32(36 + data) << "WAVEfmt " << u32(16) << u16(1) << u16(2) << u32(kRate)
      << u32(kRate * 4) << u16(4) << u16(16) << "data" << u32(data);
  out.write(reinterpret_cast<const char*>(pcm.data()), data);
}

// The two kinds of MP3 a user has: one with an ID3v2 tag and the encoder's info header (whose
// delay and padding the decoder drops), and a bare stream (decoded with delay and padding).
struct Kind {
  const char* name;
  std::vector<std::string> options;
};
const Kind kKinds[] = {{"tagged", {"--add-id3v2", "--tt", "Bench", "--ta", "tunegarden"}},
                       {"bare", {"-t"}}};

bool EncodeMp3(const std::string& wav, const Kind& kind, const std::string& mp3) {
  std::vector<std::string> args = {"lame", "--quiet", "-b", "192", "-q", "7"};
  args.insert(args.end(), kind.options.begin(), kind.options.end());
  args.push_back(wav);
  args.push_back(mp3);
  return Run(args);
}

double Seconds(const std::function<bool()>& work, int runs, bool& ok) {
  double best = 1e9;
  ok = true;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

bool DecodeWithKom(const std::string& mp3, const std::string& wav) {
  if (SoundPlay(mp3.c_str(), 0, wav.c_str()) != 1) return false;
  while (SoundSchritt(0) != 1000) {
  }
  return true;
}

bool DecodeWithMpg123(const std::string& mp3, const std::string& wav) {
  return Run({"mpg123", "-q", "-w", wav, mp3});
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The source WAV: not a whole number of the decoder's 160 ms steps, so a padded last step would show.
std::vector<short> Source() {
  std::vector<short> pcm = Signal();
  pcm.resize(pcm.size() - 2 * 1234);
  return pcm;
}

int Make(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  const std::string source = (dir / "source.wav").string();
  WriteWav(source, Source());
  for (const Kind& kind : kKinds)
    if (!EncodeMp3(source, kind, (dir / (std::string(kind.name) + ".mp3")).string())) return 1;
  std::filesystem::remove(source);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "make") return Make(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "ours") return DecodeWithKom(argv[2], argv[3]) ? 0 : 1;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string pattern = (std::filesystem::temp_directory_path() / "tg-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const std::string source = (dir / "source.wav").string();
  WriteWav(source, Source());
  bool all_same = true;
  std::printf("3-minute MP3 to WAV, best of %d runs\n", runs);
  for (const Kind& kind : kKinds) {
    const std::string mp3 = (dir / (std::string(kind.name) + ".mp3")).string();
    if (!EncodeMp3(source, kind, mp3)) {
      std::fprintf(stderr, "cannot encode the test MP3 (the lame program)\n");
      std::filesystem::remove_all(dir);
      return 1;
    }
    const std::string kom_wav = (dir / "kom.wav").string(), ref_wav = (dir / "mpg123.wav").string();
    bool kom_ok = false, ref_ok = false;
    const double kom = Seconds([&] { return DecodeWithKom(mp3, kom_wav); }, runs, kom_ok);
    const double ref = Seconds([&] { return DecodeWithMpg123(mp3, ref_wav); }, runs, ref_ok);
    if (!kom_ok || !ref_ok) {
      std::fprintf(stderr, "decoding failed: zrt_kom %s, mpg123 %s\n", kom_ok ? "ok" : "failed",
                   ref_ok ? "ok" : "failed");
      std::filesystem::remove_all(dir);
      return 1;
    }
    // The whole files, header included: a longer or shorter decode is not the same work.
    const std::string a = Bytes(kom_wav), b = Bytes(ref_wav);
    const bool same = a == b;
    all_same = all_same && same;
    std::printf("%s MP3\n", kind.name);
    std::printf("  zrt_kom (SoundPlay + SoundSchritt): %.3f s\n", kom);
    std::printf("  mpg123 -w:                          %.3f s\n", ref);
    std::printf("  speed of zrt_kom relative to mpg123: %.2f (target at least 0.80)\n", ref / kom);
    std::printf("  byte for byte the file of mpg123 -w: %s (%zu and %zu bytes)\n",
                same ? "yes" : "no", a.size(), b.size());
  }
  std::filesystem::remove_all(dir);
  return all_same ? 0 : 2;
}
