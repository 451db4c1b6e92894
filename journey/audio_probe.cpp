/*
 * Measures sound from a file of raw 16-bit samples in two channels that may still be growing. The
 * file is looked at afresh on each call: Playing first waits for growth through Flowing, then
 * takes the newest stretch through Latest and Samples and passes it to the free functions for
 * loudness and pitch.
 */
#include "journey/audio_probe.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <complex>
#include <fstream>

namespace journey {
namespace {

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Puts the values in bit-reversed order, with j counting in mirrored bits: for n = 8, i = 1, 2,
  // 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / double(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

uint64_t AudioProbe::Bytes() const {
  struct stat st {};
  return ::stat(path_.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

std::vector<float> AudioProbe::Samples(double from, double length) const {
  std::vector<float> out;
  std::ifstream in(path_, std::ios::binary);
  if (!in || length <= 0) return out;
  // The time is cut to whole frames before it becomes bytes; an offset inside a frame would mix up
  // the channels.
  const uint64_t first = uint64_t(std::max(0.0, from) * kAudioRate) * kAudioFrameBytes;
  const uint64_t bytes = uint64_t(length * kAudioRate) * kAudioFrameBytes;
  std::vector<int16_t> raw(bytes / 2);
  in.seekg(std::streamoff(first));
  in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(bytes));
  // Near the end of the file the read falls short, so only the whole frames that arrived are used.
  const size_t frames = size_t(in.gcount()) / kAudioFrameBytes;
  out.reserve(frames);
  // Averages the two channels and scales to -1 up to just below 1: 16384 in both gives 32768 /
  // 65536 = 0.5.
  for (size_t i = 0; i < frames; ++i) out.push_back((raw[2 * i] + raw[2 * i + 1]) / 65536.0f);
  return out;
}

std::vector<float> AudioProbe::Latest(double length) const {
  return Samples(std::max(0.0, Seconds() - length), length);
}

bool AudioProbe::Flowing() const {
  const uint64_t before = Bytes();
  // Waits at most 6 times 25 ms and returns at the first change in size.
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (Bytes() != before) return true;
  }
  return false;
}

bool AudioProbe::Playing(double hz, double tolerance, double length) const {
  if (!Flowing()) return false;
  auto samples = Latest(length);
  // The loudness test comes first so that near silence does not pass by a chance peak.
  return Rms(samples) > 0.01 && std::abs(DominantFrequency(samples) - hz) <= tolerance;
}

double DominantFrequency(const std::vector<float>& samples, int rate) {
  // At least 64 samples also keep n - 1 above zero in the window and leave the peak a neighbour on
  // both sides.
  if (samples.size() < 64 || Rms(samples) < 1e-4) return 0;
  size_t n = 1;
  while (n * 2 <= samples.size() && n < (size_t(1) << 17)) n *= 2;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i)  // Hann window keeps leakage from hiding the peak
    a[i] = samples[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1)));
  Fft(a);
  // Starts at 1 to pass over the constant part, and stops below n / 2 because the upper half
  // mirrors the lower for real input.
  size_t best = 1;
  for (size_t k = 2; k < n / 2; ++k)
    if (std::abs(a[k]) > std::abs(a[best])) best = k;
  // Parabolic interpolation on the log magnitudes around the peak.
  double l = std::log(std::abs(a[best - 1]) + 1e-12), c = std::log(std::abs(a[best]) + 1e-12),
         r = std::log(std::abs(a[best + 1]) + 1e-12);
  double denominator = l - 2 * c + r;
  // The peak shifts towards the stronger neighbour: l = 0, c = 2, r = 1 gives -0.5 / -3, about
  // 0.17 of a step upwards.
  double offset = denominator == 0 ? 0 : 0.5 * (l - r) / denominator;
  return (double(best) + offset) * rate / double(n);
}

double Rms(const std::vector<float>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return std::sqrt(sum / double(samples.size()));
}

double Peak(const std::vector<float>& samples) {
  double peak = 0;
  for (float s : samples) peak = std::max(peak, double(std::abs(s)));
  return peak;
}

}  // namespace journey
