// The ring reader behind the sound output: rate by interpolation, gain, wrap and flow control.
#include "platform/sound/audio_output.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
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

// At the ring's own rate frames are copied a run at a time: the same samples as frame by frame,
// scaled by the gain, across the ring's end and up to what was submitted.
TEST(AudioOutput, AtTheRingsRateRunsAreTheRingScaled) {
  const std::vector<int16_t> ring = RampRing(100);
  for (uint32_t gain : {kUnityGain, kUnityGain / 2, kUnityGain * 3 / 4, 0u}) {
    RingReader reader(Bytes(ring), uint32_t(ring.size() * 2));
    reader.SetGain(gain);
    std::vector<int16_t> skip(2 * 90), out(2 * 40);
    ASSERT_EQ(reader.Render(skip.data(), 90, 400), 90u);
    ASSERT_EQ(reader.Render(out.data(), 40, 400 + 4 * 25), 35u) << "only what was submitted";
    for (size_t k = 0; k < 35; ++k) {
      const size_t frame = (90 + k) % 100;
      EXPECT_EQ(out[2 * k], int16_t((int64_t{ring[2 * frame]} * gain) >> 16)) << gain << " " << k;
      EXPECT_EQ(out[2 * k + 1], int16_t((int64_t{ring[2 * frame + 1]} * gain) >> 16)) << gain << " " << k;
    }
    EXPECT_EQ(reader.PlayedBytes(), 4u * 125);
  }
}

// What a music device reports as heard: the bytes its last buffer took, spread over the time
// that buffer sounds; never more than it took, never backwards, whole frames.
TEST(AudioOutput, HeardBytesSpreadABuffersBytesOverItsTime) {
  struct Case {
    int64_t now;
    uint64_t heard;
  } cases[] = {
      {1000, 1000},                // just taken
      {500, 1000},                 // a clock read before the take
      {1000 + 46440000, 9192},     // half the buffer's time: half its bytes
      {1000 + 92880000, 17384},    // its whole time: all it took
      {1000 + 500000000, 17384},   // long after (a stalled device): no further
  };
  for (const Case& c : cases) EXPECT_EQ(HeardBytes(1000, 16384, 1000, 92880000, c.now), c.heard) << c.now;
  EXPECT_EQ(HeardBytes(1000, 6, 0, 100, 25), 1000u) << "whole frames only";
  EXPECT_EQ(HeardBytes(1000, 16384, 0, 0, 0), 17384u) << "a device of unknown buffer";
}

// The device tells how much it has taken in all after each buffer, so the player can refill
// without polling.
TEST(AudioOutput, EachTakeTellsTheBytesTakenInAll) {
  const std::vector<int16_t> ring = RampRing(100);
  FakeAudioOutput output(Bytes(ring), uint32_t(ring.size() * 2));
  std::vector<uint64_t> told;
  output.OnConsumed([&](uint64_t taken) { told.push_back(taken); });
  output.Submit(400);
  output.Start();
  output.Advance(30);
  output.Advance(30);
  output.Advance(60);  // only 40 frames left to take
  EXPECT_EQ(told, (std::vector<uint64_t>{120, 240, 400}));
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

namespace platform {
namespace {

// What opening the output prints on standard error, in a child of its own (SDL's audio driver is
// chosen once per process), with ALSA as SDL's driver.
std::string StandardErrorOfOpeningWithAlsa() {
  char path[] = "/tmp/tg-alsa-stderr-XXXXXX";
  const int file = ::mkstemp(path);
  if (file < 0) return "(no file)";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(file, 2);
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    std::vector<uint8_t> ring(4096);
    auto output = OpenMusicOutput(ring.data(), uint32_t(ring.size()));
    output.reset();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::string text;
  char buffer[4096];
  ssize_t n;
  ::lseek(file, 0, SEEK_SET);
  while ((n = ::read(file, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  ::close(file);
  ::unlink(path);
  return text;
}

// Without a sound card ALSA complains at every start in lines of its own; the program tells the
// user itself, once, so they must not reach the terminal.
TEST(SoundLibraryMessages, OpeningTheOutputPrintsNothingOfTheSoundLibrarys) {
  const std::string printed = StandardErrorOfOpeningWithAlsa();
  EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
}

}  // namespace
}  // namespace platform
