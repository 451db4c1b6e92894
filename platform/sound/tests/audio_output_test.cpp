// The ring reader behind the sound output: rate by interpolation, gain, wrap and flow control.
#include "platform/sound/audio_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// A ring of `frames` stereo frames: left = 10 * i, right = -10 * i.
std::vector<int16_t> RampRing(size_t frames) {
  std::vector<int16_t> ring(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    ring[2 * i] = int16_t(10 * i);
    ring[2 * i + 1] = int16_t(-10 * int(i));
  }
  return ring;
}

const uint8_t* Bytes(const std::vector<int16_t>& v) { return reinterpret_cast<const uint8_t*>(v.data()); }

struct RateCase {
  int rate;
  std::vector<int16_t> left;  // the first output samples of the left channel
  uint64_t played_after_8;    // ring bytes consumed by 8 output frames
};

class RingRates : public testing::TestWithParam<RateCase> {};

TEST_P(RingRates, InterpolateBetweenRingFrames) {
  const RateCase& c = GetParam();
  const std::vector<int16_t> ring = RampRing(1000);
  RingReader reader(Bytes(ring), uint32_t(ring.size() * 2));
  reader.SetRate(c.rate);
  std::vector<int16_t> out(16);
  ASSERT_EQ(reader.Render(out.data(), 8, ring.size() * 2), 8u);
  for (size_t k = 0; k < c.left.size(); ++k) {
    EXPECT_EQ(out[2 * k], c.left[k]) << k;
    EXPECT_NEAR(out[2 * k + 1], -c.left[k], 1) << k;
  }
  EXPECT_EQ(reader.PlayedBytes(), c.played_after_8);
}

INSTANTIATE_TEST_SUITE_P(AudioOutput, RingRates,
                         testing::Values(RateCase{44100, {0, 10, 20, 30, 40}, 32},
                                         RateCase{88200, {0, 20, 40, 60}, 64},
                                         RateCase{22050, {0, 5, 10, 15, 20}, 16},
                                         RateCase{33075, {0, 7, 15, 22, 30}, 24},
                                         // out of range: clamped to 100000 Hz
                                         RateCase{500000, {0, 22, 45, 68}, 72}),
                         [](const auto& info) { return std::to_string(info.param.rate) + "_hz"; });

TEST(AudioOutput, NeverReadsBeyondWhatWasSubmittedAndWrapsTheRing) {
  const std::vector<int16_t> ring = RampRing(100);
  FakeAudioOutput output(Bytes(ring), uint32_t(ring.size() * 2));
  output.Submit(400);
  EXPECT_EQ(output.Advance(50), 0u);  // not started: nothing sounds
  output.Start();
  EXPECT_EQ(output.Advance(150), 100u);
  EXPECT_EQ(output.PlayedBytes(), 400u);
  output.Submit(40);
  EXPECT_EQ(output.Advance(150), 10u);
  EXPECT_EQ(output.sounded()[200], 0);   // frame 100 is frame 0 of the ring again
  EXPECT_EQ(output.sounded()[218], 90);
  EXPECT_EQ(output.PlayedBytes(), 440u);
}

TEST(AudioOutput, GainScalesSamples) {
  const std::vector<int16_t> ring = RampRing(10);
  RingReader reader(Bytes(ring), uint32_t(ring.size() * 2));
  reader.SetGain(kUnityGain / 2);
  std::vector<int16_t> out(20);
  reader.Render(out.data(), 10, ring.size() * 2);
  EXPECT_EQ(out[18], 45);
  EXPECT_EQ(out[19], -45);
}

TEST(AudioOutput, SdlDeviceOpensWithANamedDriverOnly) {
  std::vector<int16_t> ring(1000);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_NE(OpenAudioOutput(Bytes(ring), 2000), nullptr);
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(OpenAudioOutput(Bytes(ring), 2000), nullptr);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace platform
