// Audio analysis: samples around a zero crossing, the gain table and loudness, the beat, the FFT
// and the log spectrum.
#include "visualiser/audio_analysis.h"

#include <cmath>
#include <complex>
#include <random>

#include "kom/channel.h"
#include "platform/fakes/temporary_places.h"
#include "visualiser/renderer_state.h"
#include "visualiser/tests/visualiser_fixtures.h"

namespace visualiser {
namespace {

class Analysis : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    renderer.Setup(0, 0, 0, 145, 95, 145, 95);
  }
  EffectContext& c() { return renderer.Context(); }
  // A ring of frames whose left and right samples come from fn(frame).
  template <typename Fn>
  void MakeRing(int frames, Fn fn) {
    ring.assign(static_cast<size_t>(frames) * 2, 0);
    for (int f = 0; f < frames; ++f) ring[2 * f] = ring[2 * f + 1] = static_cast<int16_t>(fn(f));
  }
  AudioRingView View(int32_t playOffsetBytes) const {
    return {reinterpret_cast<const uint8_t*>(ring.data()), static_cast<int32_t>(ring.size() * 2),
            playOffsetBytes};
  }
  int Sum(int column) const { return c_const().leftSamples[column] + c_const().rightSamples[column]; }
  const EffectContext& c_const() const { return const_cast<AnimationRenderer&>(renderer).Context(); }

  AnimationRenderer renderer;
  std::vector<int16_t> ring;
};

TEST_F(Analysis, GainTableValues) {
  struct Case {
    int v, r, gain;
  };
  for (const Case& k : {Case{2047, 7, 32760}, Case{-2048, 7, -32760}, Case{100, 0, 1600},
                        Case{100, 7, 16 * 23 * 100 / 9}, Case{0, 3, 0}, Case{-1, 3, 0},
                        Case{2047, 0, 32752}})
    EXPECT_EQ(Gain(c(), k.v, k.r), k.gain) << k.v << " " << k.r;
  // The flatter line meets the linear one at the knee.
  for (int r = 1; r < 8; ++r) {
    const int knee = 1024 - 64 * r;
    EXPECT_NEAR(Gain(c(), knee, r), Gain(c(), knee - 1, r), 16 * (16 + r) / (16 - r) + 1) << r;
  }
}

TEST_F(Analysis, QuietSoundGetsTheHigherGains) {
  struct Case {
    int32_t history;
    int gainIndex;
  };
  c().frameRate = 500;  // a history of 1000 frames
  for (const Case& k : {Case{100, 7}, Case{1000, 4}, Case{2048, 0}, Case{5000, 0}}) {
    std::fill(c().leftLoudness.begin(), c().leftLoudness.end(), k.history);
    std::fill(c().rightLoudness.begin(), c().rightLoudness.end(), k.history);
    std::fill(c().leftSamples.begin(), c().leftSamples.end(), int16_t{1600});  // bucket 100
    std::fill(c().rightSamples.begin(), c().rightSamples.end(), int16_t{-1601});
    ScaleScopeSamples(c());
    EXPECT_EQ(c().leftOffsets[10], Gain(c(), 100, k.gainIndex) * 95 >> 16) << k.history;
    EXPECT_EQ(c().rightOffsets[10], Gain(c(), -101, k.gainIndex) * 95 >> 16) << k.history;
  }
}

TEST_F(Analysis, ASilentRingGivesNothingAndNoBeat) {
  MakeRing(2000, [](int) { return 0; });
  renderer.FetchSamples(View(800));
  ScaleScopeSamples(c());
  DetectBeat(c());
  RunFft(c());
  ComputeLogSpectrum(c());
  for (int j = 0; j < 145; ++j) EXPECT_EQ(c().leftOffsets[j] | c().rightOffsets[j], 0);
  for (int i = 0; i < 512; ++i) EXPECT_EQ(c().logSpectrum[i], 0);
  EXPECT_EQ(c().leftLoudness[c().loudnessIndex], 0);
  EXPECT_EQ(c().averageLoudness, 0);
  EXPECT_FALSE(c().beat);
}

TEST_F(Analysis, NoChannelMeansZeros) {
  c().leftSamples[3] = 77;
  c().fftBuffer[5] = {3, 4};
  renderer.FetchSamples(AudioRingView{});
  EXPECT_EQ(c().leftSamples[3], 0);
  EXPECT_EQ(c().fftBuffer[5], std::complex<double>(0, 0));
}

TEST_F(Analysis, TheWindowIsCentredOnARisingZeroCrossing) {
  MakeRing(4000, [](int f) { return static_cast<int>(8000 * std::sin(f * 2 * 3.14159265 / 97)); });
  for (int32_t play : {0, 1000, 3333, 7000, 15000}) {
    renderer.FetchSamples(View(play));
    const bool rising = (Sum(71) < 0 && Sum(72) >= 0) || (Sum(72) <= 0 && Sum(73) > 0);
    EXPECT_TRUE(rising) << play << ": " << Sum(71) << " " << Sum(72) << " " << Sum(73);
  }
}

TEST_F(Analysis, ReadsWrapAtTheEndOfTheRing) {
  MakeRing(2000, [](int f) { return f; });  // one crossing, at frame 0
  renderer.FetchSamples(View(2 * 3990));
  EXPECT_EQ(c().leftSamples[71], 1999);
  EXPECT_EQ(c().leftSamples[72], 0);
  EXPECT_EQ(c().rightSamples[73], 1);
  // FFT input k holds the windowed mono sample bitrev[k] frames after the window start (1928).
  for (int k : {1, 17, 600}) {
    const int frame = (1928 + c().bitReversal[k]) % 2000;
    EXPECT_EQ(c().fftBuffer[k].real(), (2 * frame * c().window[k]) / 2 / 8192) << k;
  }
  // An offset from outside the ring is brought into it.
  renderer.FetchSamples(View(2 * 3990 + 4 * 2000 * 7));
  EXPECT_EQ(c().leftSamples[72], 0);
  renderer.FetchSamples(View(-2 * 10));
  EXPECT_EQ(c().leftSamples[72], 0);
}

TEST_F(Analysis, TheSearchGivesUpAfter1024SamplesWithoutACrossing) {
  MakeRing(4000, [](int) { return 100; });
  renderer.FetchSamples(View(2 * 1000));
  // s0 = 145 + 1000 rounded down to even; the columns start 144 samples before it.
  EXPECT_EQ(c().leftSamples[0], 100);
  ring[2 * (1144 / 2 - 72)] = 5;  // the first column's left sample
  renderer.FetchSamples(View(2 * 1000));
  EXPECT_EQ(c().leftSamples[0], 5);
}

TEST_F(Analysis, HistoryLengthFollowsTheFrameRate) {
  struct Case {
    double rate;
    int32_t length;
  };
  for (const Case& k : {Case{25, 50}, Case{0, 1}, Case{0.2, 1}, Case{1e12, 1000},
                        Case{INFINITY, 1000}, Case{NAN, 1}}) {
    c().frameRate = k.rate;
    UpdateLoudness(c());
    EXPECT_EQ(c().historyLength, k.length) << k.rate;
    EXPECT_LT(c().loudnessIndex, k.length);
  }
}

TEST_F(Analysis, ABeatIsLoudnessAboveFourThirdsOfTheAverage) {
  c().frameRate = 25;
  // Once two seconds of steady sound fill the history, it is no beat.
  for (int frame = 0; frame < 100; ++frame) {
    std::fill(c().leftSamples.begin(), c().leftSamples.end(), int16_t{400});
    std::fill(c().rightSamples.begin(), c().rightSamples.end(), int16_t{400});
    UpdateLoudness(c());
    DetectBeat(c());
    if (frame >= 50) {
      EXPECT_FALSE(c().beat) << frame;
    }
  }
  std::fill(c().leftSamples.begin(), c().leftSamples.end(), int16_t{20000});
  UpdateLoudness(c());
  DetectBeat(c());
  EXPECT_TRUE(c().beat);
  EXPECT_EQ(c().leftLoudness[c().loudnessIndex], static_cast<int32_t>((std::log(20000.0) - 5) * 2200));
}

TEST_F(Analysis, TablesForASmallTransform) {
  c().fftSize = 8;
  c().fftStages = 3;
  BuildFftTables(c());
  EXPECT_EQ(c().bitReversal, (std::vector<int16_t>{0, 4, 2, 6, 1, 5, 3, 7}));
  EXPECT_EQ(c().cosTable.size(), 12u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c().window[c().bitReversal[i]], c().window[c().bitReversal[7 - i]]);
  EXPECT_EQ(c().window[0], static_cast<int16_t>(std::exp(-6.25) * 8192));
}

TEST_F(Analysis, TheTransformIsTheDiscreteFourierTransform) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1000, 1000);
  const int n = 1024;
  std::vector<double> x(n);
  for (double& v : x) v = value(random);
  for (int k = 0; k < n; ++k) c().fftBuffer[k] = {x[c().bitReversal[k]], 0};
  RunFft(c());
  for (int m : {0, 1, 5, 100, 511, 700}) {
    std::complex<double> expected;
    for (int t = 0; t < n; ++t) expected += x[t] * std::polar(1.0, -2 * 3.14159265358979323846 * m * t / n);
    EXPECT_NEAR(c().fftBuffer[m].real(), expected.real(), 1e-6) << m;
    EXPECT_NEAR(c().fftBuffer[m].imag(), expected.imag(), 1e-6) << m;
  }
}

TEST_F(Analysis, TheSpectrumIsTheLogarithmOfTheMagnitude) {
  std::fill(c().fftBuffer.begin(), c().fftBuffer.end(), std::complex<double>{});
  c().fftBuffer[3] = {1024.0 * 1000, 0};     // magnitude 1000
  c().fftBuffer[1023 - 4] = {0, 1024.0 * 10};  // mirrored bin of 4: magnitude 10
  c().fftBuffer[5] = {1024.0 * 0.5, 0};      // below 1
  c().fftBuffer[6] = {1e300, 0};             // capped
  ComputeLogSpectrum(c());
  EXPECT_EQ(c().logSpectrum[3], 3072);
  EXPECT_EQ(c().logSpectrum[4], 1024);
  EXPECT_EQ(c().logSpectrum[5], 0);
  EXPECT_EQ(c().logSpectrum[6], static_cast<int16_t>(31.99999 * 1024));
  EXPECT_EQ(c().logSpectrum[512], 0);  // the extra bin above the top
}

// The channel test joins a channel of its own. The places are set while the program starts, as
// other tests of this program compute them first when all run in one process.
[[maybe_unused]] const std::string& kTemporaryPlaces = platform::fakes::UseTemporaryPlaces();

// Between the player's writes the offset moves on at the ring's rate (176.4 bytes a ms, whole
// frames), for at most 250 ms, around the ring; an offset that says nothing plays stands.
TEST(ChannelRing, ThePlayOffsetMovesOnBetweenThePlayersWrites) {
  struct Step {
    int32_t stored;
    int64_t nowMs;
    int32_t seen;
  } steps[] = {
      {1000, 5000, 1000},    // a new write: as written
      {1000, 5040, 8056},    // 40 ms later: 7056 bytes on
      {1000, 5250, 45100},   // 250 ms: as far as it goes
      {1000, 5600, 45100},   // a stalled player: no further
      {140000, 5600, 140000},
      {140000, 5020, 140000},  // an earlier clock reading: no step back
      {140000, 5610, 644},     // past the ring's end: from its start
      {1800, 9000, 1800},      // the output has not moved yet
      {1800, 9100, 1800},
      {0, 9100, 0},            // the song has ended
      {0, 9300, 0},
  };
  PlayOffsetFollower follower;
  for (const Step& s : steps)
    EXPECT_EQ(FollowPlayOffset(follower, s.stored, s.nowMs, 141120), s.seen) << s.stored << " at " << s.nowMs;
}

TEST(ChannelRing, IsTheChannelsAudioRingWithThePlayersOffset) {
  kom::StoreRingPlayOffset(1234);
  const AudioRingView view = ChannelAudioRing();
  ASSERT_NE(view.bytes, nullptr);
  EXPECT_EQ(view.bytes, KomGetPointer());
  EXPECT_EQ(view.size, 141120);
  EXPECT_EQ(view.playOffset, 1234);
  KomClose();
}

}  // namespace
}  // namespace visualiser
