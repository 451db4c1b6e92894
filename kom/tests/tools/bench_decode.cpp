// Benchmark: decodes one generated 3-minute MP3 to WAV through zrt_kom (SoundPlay with a target,
// then SoundSchritt to the end) and with `mpg123 -w`, and prints both times and their ratio.
// Usage: bench_decode [runs]   (best of `runs`, default 3)
#include <lame/lame.h>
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
#include "platform/binder.h"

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

// Encodes with the LAME library found at run time; false when it is missing or fails.
bool EncodeMp3(const std::string& path) {
  platform::LazyLibrary lame("libmp3lame.so.0");
  auto* flags = lame.Call<lame_global_flags*>("lame_init");
  if (flags == nullptr) return false;
  lame.Call<int>("lame_set_in_samplerate", flags, kRate);
  lame.Call<int>("lame_set_num_channels", flags, 2);
  lame.Call<int>("lame_set_brate", flags, 192);
  lame.Call<int>("lame_set_quality", flags, 7);
  if (lame.Call<int>("lame_init_params", flags) < 0) return false;
  std::vector<short> pcm = Signal();
  const int frames = int(pcm.size() / 2);
  std::vector<unsigned char> out(size_t(frames) * 5 / 4 + 7200);
  const int n = lame.Call<int>("lame_encode_buffer_interleaved", flags, pcm.data(), frames,
                               out.data(), int(out.size()));
  if (n < 0) return false;
  const int tail = lame.Call<int>("lame_encode_flush", flags, out.data() + n, int(out.size()) - n);
  lame.Call<int>("lame_close", flags);
  if (tail < 0) return false;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(out.data()), n + tail);
  return true;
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
  std::vector<std::string> args = {"mpg123", "-q", "-w", wav, mp3};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "mpg123", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The sample data of a WAV file (after its "data" chunk header).
std::string Data(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const size_t at = bytes.find("data");
  return at == std::string::npos ? std::string() : bytes.substr(at + 8);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string pattern = (std::filesystem::temp_directory_path() / "tg-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const std::string mp3 = (dir / "bench.mp3").string();
  if (!EncodeMp3(mp3)) {
    std::fprintf(stderr, "cannot encode the test MP3 (libmp3lame.so.0)\n");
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
  const std::string a = Data(kom_wav), b = Data(ref_wav);
  // The whole outputs: a longer or shorter decode is different work, not the same samples.
  const bool same = a == b;
  std::printf("3-minute MP3 to WAV, best of %d runs\n", runs);
  std::printf("zrt_kom (SoundPlay + SoundSchritt): %.3f s\n", kom);
  std::printf("mpg123 -w:                          %.3f s\n", ref);
  std::printf("speed of zrt_kom relative to mpg123: %.2f (target at least 0.80)\n", ref / kom);
  std::printf("same samples as mpg123: %s (%zu and %zu bytes)\n", same ? "yes" : "no", a.size(),
              b.size());
  std::filesystem::remove_all(dir);
  return 0;
}
