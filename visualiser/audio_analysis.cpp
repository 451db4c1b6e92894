/*
 * Turns the sound now playing into what the effects draw: scope lines, loudness, a beat flag and a
 * logarithmic spectrum. FetchSamples reads the ring described by ChannelAudioRing and fills the
 * scope samples and the FFT input. ScaleScopeSamples then updates the loudness, on which
 * DetectBeat relies, while RunFft and after it ComputeLogSpectrum make the spectrum.
 * BuildGainTable and BuildFftTables must run before their tables are used. Results and tables live
 * in the EffectContext.
 */
#include "visualiser/audio_analysis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "kom/channel.h"

namespace visualiser {
namespace {

constexpr int kSearchLimit = 1024;  // samples the zero-crossing search may move
constexpr int32_t kIdleOffset = 1800;   // the player's offset before the output has moved
constexpr int64_t kBytesPerSecond = 176400;
constexpr int64_t kCarryMs = 250;       // the longest the player waits between its writes
constexpr int kBuckets = 4096;
constexpr int kGainIndices = 8;

int16_t SampleAt(const uint8_t* ring, int32_t i) {
  int16_t s;
  std::memcpy(&s, ring + 2 * static_cast<size_t>(i), sizeof s);
  return s;
}

// Lifts quiet values steeply and flattens loud ones, the more so the higher r is. For r = 7 the
// two pieces meet at 1024 - 448 = 576, where both formulas give 23552; 2047 gives 32760, still
// inside int16_t. Negatives mirror through -1 - v, so -2048 uses 2047.
int GainOf(int v, int r) {
  if (v < 0) return -GainOf(-1 - v, r);
  if (r == 0) return 16 * v;
  if (v < 1024 - 64 * r) return 16 * (16 + r) * v / (16 - r);
  return 2 * ((32768 * r + (128 - 8 * r) * v) / (16 + r));
}

// A block's level: (ln mean - 5) x 2200. Silence and anything quieter than the floor count as
// the lowest level 0, so that quiet sound gets the high gains and no steady beat.
int32_t Level(double mean) {
  // Catches zero before the logarithm, whose minus infinity has no valid cast. A mean of 1000
  // gives (6.9078 - 5) x 2200 = 4197.
  if (!(mean > 0)) return 0;
  return std::max(0, static_cast<int32_t>(std::trunc((std::log(mean) - 5) * 2200)));
}

void ClearSamples(EffectContext& c) {
  std::fill(c.leftSamples.begin(), c.leftSamples.end(), int16_t{0});
  std::fill(c.rightSamples.begin(), c.rightSamples.end(), int16_t{0});
  std::fill(c.fftBuffer.begin(), c.fftBuffer.end(), std::complex<double>{});
}

}  // namespace

int32_t FollowPlayOffset(PlayOffsetFollower& follower, int32_t stored, int64_t nowMs, int32_t ringSize) {
  if (stored != follower.stored) {
    follower.stored = stored;
    follower.seenMs = nowMs;
  }
  // Nothing plays yet, or any more: the offset stands.
  if (stored <= 0 || stored == kIdleOffset || ringSize < 4) return stored;
  // Carries the offset on between the player's writes: 5 ms after 8000 was first seen, 882 bytes
  // are cut to 880, whole frames, and give 8880. After 250 ms without a new value it stops moving.
  const int64_t elapsed = std::clamp<int64_t>(nowMs - follower.seenMs, 0, kCarryMs);
  const int64_t carried = stored + ((elapsed * kBytesPerSecond / 1000) & ~int64_t{3});
  return static_cast<int32_t>(carried % (ringSize & ~3));
}

AudioRingView ChannelAudioRing() {
  // Kept between calls without a lock, so calls must not overlap.
  static PlayOffsetFollower follower;
  AudioRingView view;
  view.bytes = static_cast<const uint8_t*>(KomGetPointer());
  if (!view.bytes) return view;
  view.size = KomGetBreite();
  const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count();
  view.playOffset = FollowPlayOffset(follower, kom::LoadRingPlayOffset(), nowMs, view.size);
  return view;
}

void FetchSamples(EffectContext& c, const AudioRingView& ring) {
  const int32_t width = std::min<int32_t>(c.effectWidth, static_cast<int32_t>(c.leftSamples.size()));
  // Whole frames only; the offset comes from another process and is brought into the ring.
  const int32_t ringSamples = (ring.size / 2) & ~1;
  const int32_t n = static_cast<int32_t>(std::min(c.bitReversal.size(), c.fftBuffer.size()));
  if (!ring.bytes || ringSamples < 2 || width <= 0 || static_cast<int32_t>(c.rightSamples.size()) < width) {
    ClearSamples(c);
    return;
  }
  const int32_t play = ((ring.playOffset / 2) % ringSamples + ringSamples) % ringSamples;
  const int32_t span = width * c.sampleStep;
  const int32_t start = static_cast<int32_t>((int64_t{span} + play) % ringSamples) & ~1;
  auto sum = [&](int32_t p) { return SampleAt(ring.bytes, p) + SampleAt(ring.bytes, p + 1); };

  int32_t pos = start, moved = 0;
  // Both branches look for a rising crossing, back from a positive sum or forward from a negative
  // one, so that a steady wave is drawn in a steady place.
  if (sum(start) > 0) {
    do {
      pos = pos == 0 ? ringSamples - 2 : pos - 2;
      moved += 2;
    } while (sum(pos) > 0 && moved <= kSearchLimit);
  } else {
    do {
      pos = pos + 2 >= ringSamples ? 0 : pos + 2;
      moved += 2;
    } while (sum(pos) < 0 && moved <= kSearchLimit);
  }
  if (moved >= kSearchLimit) pos = start;

  // Puts the crossing in the middle: with width 320 and sampleStep 1, span is 320 and sample 160
  // is read from first + 320, which is pos. The even span keeps first on a left sample.
  int32_t first = static_cast<int32_t>(((int64_t{pos} - (span & ~1)) % ringSamples + ringSamples) % ringSamples);
  int32_t f = first;
  const int32_t step = 2 * c.sampleStep;
  for (int32_t j = 0; j < width; ++j) {
    c.leftSamples[j] = SampleAt(ring.bytes, f);
    c.rightSamples[j] = SampleAt(ring.bytes, f + 1);
    f = (f + step) % ringSamples;
  }
  for (int32_t k = 0; k < n && k < static_cast<int32_t>(c.window.size()); ++k) {
    // RunFft needs its input in bit-reversed order, and the window is stored in that order too.
    // Dividing by 2 averages the channels, by 8192 removes the window's scale; the product before
    // that stays within 2^29.
    const int32_t i = static_cast<int32_t>((first + 2 * int64_t{c.bitReversal[k]}) % ringSamples);
    const int32_t x = (SampleAt(ring.bytes, i) + SampleAt(ring.bytes, i + 1)) * c.window[k] / 2 / 8192;
    c.fftBuffer[k] = {static_cast<double>(x), 0.0};
  }
}

void BuildGainTable(EffectContext& c) {
  c.gainTable.assign(kGainTableSize, 0);
  for (int v = -kBuckets / 2; v < kBuckets / 2; ++v)
    for (int r = 0; r < kGainIndices; ++r)
      c.gainTable[static_cast<size_t>(kGainIndices * (v + kBuckets / 2) + r)] =
          static_cast<int16_t>(GainOf(v, r));
}

// No range check: v must lie in -2048..2047, as a 16-bit sample >> 4 does, and r in 0..7.
int16_t Gain(const EffectContext& c, int v, int r) {
  return c.gainTable[static_cast<size_t>(kGainIndices * (v + kBuckets / 2) + r)];
}

void UpdateLoudness(EffectContext& c) {
  if (c.leftLoudness.size() < kLoudnessHistory || c.rightLoudness.size() < kLoudnessHistory) return;
  const double twice = 2 * c.frameRate;
  // A frame rate of 25 gives 50 slots. The negated test also sends zero and NaN to 1, which keeps
  // the division below valid.
  c.historyLength = !(twice >= 1) ? 1 : twice > kLoudnessHistory ? kLoudnessHistory
                                                                  : static_cast<int32_t>(twice);
  const int32_t length = c.historyLength;
  c.loudnessIndex = c.loudnessIndex >= length - 1 ? 0 : c.loudnessIndex + 1;
  const int32_t width = std::min<int32_t>(c.effectWidth, static_cast<int32_t>(c.leftSamples.size()));
  double left = 0, right = 0;
  for (int32_t j = 0; j < width; ++j) {
    left += std::abs(c.leftSamples[j]);
    right += std::abs(c.rightSamples[j]);
  }
  if (width > 0) {
    left /= width;
    right /= width;
  }
  c.leftLoudness[c.loudnessIndex] = Level(left);
  c.rightLoudness[c.loudnessIndex] = Level(right);
  int64_t total = 0;
  for (int32_t k = 0; k < length; ++k) total += (c.rightLoudness[k] + c.leftLoudness[k]) >> 1;
  c.averageLoudness = static_cast<int32_t>(total / length);
}

void ScaleScopeSamples(EffectContext& c) {
  UpdateLoudness(c);
  if (c.gainTable.size() < kGainTableSize) return;
  int r = 0;
  // The quieter the average, the higher the gain: 600 >> 8 is 2, so r = 5; from 2048 up r stays 0.
  // UpdateLoudness has to come first, since it sets this average.
  if (c.automaticGain && c.averageLoudness < 2048) r = 7 - ((c.averageLoudness >> 8) & 7);
  const int32_t width = std::min<int32_t>(c.effectWidth, static_cast<int32_t>(c.leftOffsets.size()));
  for (int32_t j = 0; j < width; ++j) {
    c.leftOffsets[j] = static_cast<int16_t>(Gain(c, c.leftSamples[j] >> 4, r) * c.effectHeight >> 16);
    c.rightOffsets[j] = static_cast<int16_t>(Gain(c, c.rightSamples[j] >> 4, r) * c.effectHeight >> 16);
  }
}

void DetectBeat(EffectContext& c) {
  if (c.leftLoudness.empty()) return;
  // Three quarters of the newest left level must exceed the average: 4000 counts while the average
  // is below 3000. Silence compares 0 with 0 and gives no beat.
  c.beat = c.averageLoudness < (int64_t{c.leftLoudness[c.loudnessIndex]} * 3072 >> 12);
}

void BuildFftTables(EffectContext& c) {
  const int32_t n = c.fftSize;
  c.bitReversal.assign(static_cast<size_t>(n), 0);
  // Doubles the finished part each round, which needs a power of two: a size of 8 gives 0 4 2 6 1
  // 5 3 7.
  for (int32_t a = 1, h = n / 2; a < n; a *= 2, h /= 2)
    for (int32_t i = 0; i < a; ++i) c.bitReversal[a + i] = static_cast<int16_t>(c.bitReversal[i] + h);
  c.cosTable.clear();
  c.sinTable.clear();
  // The same three loops as in RunFft, which takes the factors one after another; a change of
  // order must be made in both.
  for (int32_t b = 1; b < n; b *= 2) {
    for (int32_t j = 0; j < b; ++j) {
      for (int32_t d = j; d < n; d += 2 * b) {
        c.cosTable.push_back(std::cos(-std::numbers::pi * d / b));
        c.sinTable.push_back(std::sin(-std::numbers::pi * d / b));
      }
    }
  }
  BuildGaussWindow(c);
}

void BuildGaussWindow(EffectContext& c) {
  const int32_t n = c.fftSize;
  c.window.assign(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n / 2; ++i) {
    const double x = static_cast<double>(i) / (n - 1) * 5 - 2.5;
    const auto w = static_cast<int16_t>(std::trunc(std::exp(-x * x) * 8192));
    // Stored by bit-reversed index to match FetchSamples; the bell is symmetric, so one value
    // serves both ends.
    c.window[c.bitReversal[i]] = w;
    c.window[c.bitReversal[n - 1 - i]] = w;
  }
}

void RunFft(EffectContext& c) {
  const int32_t n = c.fftSize;
  const size_t twiddles = static_cast<size_t>(n) * c.fftStages / 2;
  if (c.fftBuffer.size() < static_cast<size_t>(n) || c.cosTable.size() < twiddles ||
      c.sinTable.size() < twiddles)
    return;
  auto& x = c.fftBuffer;
  size_t next = 0;
  for (int32_t a = 1; a < n; a *= 2) {
    for (int32_t j = 0; j < a; ++j) {
      for (int32_t e = j; e < n; e += 2 * a) {
        const double cs = c.cosTable[next], sn = c.sinTable[next];
        ++next;
        const std::complex<double> t(cs * x[e + a].real() - sn * x[e + a].imag(),
                                     x[e + a].real() * sn + cs * x[e + a].imag());
        // Written before x[e], whose old value both lines need.
        x[e + a] = x[e] - t;
        x[e] = x[e] + t;
      }
    }
  }
}

void ComputeLogSpectrum(EffectContext& c) {
  const int32_t n = c.fftSize;
  if (c.fftBuffer.size() < static_cast<size_t>(n) || c.logSpectrum.size() < static_cast<size_t>(n / 2)) return;
  for (int32_t i = 0; i < n / 2; ++i) {
    const auto& a = c.fftBuffer[i];
    const auto& b = c.fftBuffer[n - 1 - i];
    const double m = std::sqrt(a.real() * a.real() + a.imag() * a.imag() + b.real() * b.real() +
                               b.imag() * b.imag()) / n;
    const double e = std::log10(m);
    // A magnitude below 1, or the minus infinity of silence, gives 0; 100 gives 2048. The cap
    // keeps the result at 32767, the top of int16_t.
    c.logSpectrum[i] = !(e >= 0) ? 0 : static_cast<int16_t>(std::trunc(std::min(e, 31.99999) * 1024));
  }
}

}  // namespace visualiser
