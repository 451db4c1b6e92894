// The player on a fake output and a virtual clock: every tick sounds 30 ms, then the player
// refills, exactly as the thread and the device would take turns.
#include "kom/sound_player.h"

#include <gtest/gtest.h>

#include <functional>

#include <cstring>

#include "kom/tests/sound_fixtures.h"
#include "kom/wav_reader.h"
#include "platform/fakes/eventually.h"

namespace kom {
namespace {

using fixtures::TempDir;

constexpr size_t kTickFrames = 1323;  // 30 ms at 44100 Hz

int32_t Word(const std::vector<uint8_t>& memory) {
  int32_t v;
  std::memcpy(&v, memory.data(), 4);
  return v;
}

struct Rig {
  std::vector<uint8_t> memory = std::vector<uint8_t>(4 + kRingBytes, 0);
  platform::FakeAudioOutput* output = nullptr;
  uint32_t gain = platform::kUnityGain;
  bool no_device = false;
  SoundPlayer player{PlayerEnvironment{
      .ring = [this] { return memory.data() + 4; },
      .offset_word_before_ring = true,
      .open_output =
          [this](const uint8_t* ring, uint32_t bytes) -> std::unique_ptr<platform::AudioOutput> {
        if (no_device) return nullptr;
        auto fake = std::make_unique<platform::FakeAudioOutput>(ring, bytes);
        output = fake.get();
        return fake;
      },
      .gain = [this] { return gain; },
  }};

  // One period: the device sounds 30 ms, then the player ticks.
  void Step() {
    output->Advance(kTickFrames);
    player.PlayerTick();
  }
  // Runs until the title ends (or `limit` ticks); the sounded samples.
  std::vector<int16_t> PlayOut(int limit = 2000) {
    player.PlayerTick();
    for (int i = 0; i < limit && player.Position() < 1000; ++i) Step();
    return output->sounded();
  }
};

std::string WriteWav(const TempDir& dir, const std::string& name, const std::vector<int16_t>& pcm,
                     int rate, int channels) {
  fixtures::WriteFile(dir.File(name), fixtures::WavBytes(pcm, rate, channels, 16));
  return dir.File(name);
}

// The expected 44100 Hz stereo expansion of source samples (for the player's rate classes).
std::vector<int16_t> Expand(const std::vector<int16_t>& pcm, int rate, int channels) {
  std::vector<int16_t> out;
  const size_t frames = pcm.size() / size_t(channels);
  auto frame = [&](size_t i) {
    out.push_back(pcm[i * size_t(channels)]);
    out.push_back(pcm[i * size_t(channels) + size_t(channels - 1)]);
  };
  if (rate == 8000) {
    for (size_t g = 0; g + 80 <= frames; g += 80) {
      for (size_t j = 0; j < 441; ++j) {
        const size_t p = (j - 1) / 11, r = (j - 1) % 11;
        frame(j == 0 ? g : g + 2 * p + (r < 5 ? 0 : 1));
      }
    }
    return out;
  }
  for (size_t i = 0; i < frames; ++i) {
    for (int k = 0; k < 44100 / rate; ++k) frame(i);
  }
  return out;
}

TEST(SoundPlayer, PlaysTheTitleThroughTheRingAndEnds) {
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(2 * 44100, 2);
  Rig rig;
  ASSERT_EQ(rig.player.PlayFile(WriteWav(dir, "a.wav", pcm, 44100, 2), 0, false), 1);
  EXPECT_EQ(rig.player.TitleLength(), int64_t(pcm.size()) * 2);
  rig.player.PlayerTick();
  EXPECT_TRUE(rig.output->started());  // the first refill passes a quarter ring
  EXPECT_EQ(Word(rig.memory), 1800);   // the output has not moved yet
  rig.Step();
  EXPECT_EQ(Word(rig.memory), int32_t(kTickFrames * 4));

  const std::vector<int16_t> sounded = rig.PlayOut();
  EXPECT_EQ(rig.player.Position(), 1000);
  // The title ends when its per mille passes 1000, a little before its last bytes.
  ASSERT_GE(sounded.size(), pcm.size() * 99 / 100);
  const size_t n = std::min(sounded.size(), pcm.size());
  EXPECT_TRUE(std::equal(sounded.begin(), sounded.begin() + long(n), pcm.begin()));
}

struct RateCase {
  int rate;
  int channels;
  int32_t step;
};

class RateClasses : public testing::TestWithParam<RateCase> {};

TEST_P(RateClasses, SourceIsExpandedTo44100Stereo) {
  const RateCase c = GetParam();
  EXPECT_EQ(SourceStep(c.rate, c.channels == 2), c.step);
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(c.rate, c.channels);  // one second
  Rig rig;
  ASSERT_EQ(rig.player.PlayFile(WriteWav(dir, "a.wav", pcm, c.rate, c.channels), 0, false), 1);
  const std::vector<int16_t> expected = Expand(pcm, c.rate, c.channels);
  EXPECT_EQ(rig.player.TitleLength(), int64_t(expected.size()) * 2);
  const std::vector<int16_t> sounded = rig.PlayOut();
  ASSERT_GE(sounded.size(), expected.size() * 99 / 100);
  const size_t n = std::min(sounded.size(), expected.size());
  EXPECT_TRUE(std::equal(sounded.begin(), sounded.begin() + long(n), expected.begin()));
}

INSTANTIATE_TEST_SUITE_P(SoundPlayer, RateClasses,
                         testing::Values(RateCase{44100, 2, 3528}, RateCase{44100, 1, 1764},
                                         RateCase{22050, 1, 882}, RateCase{22050, 2, 1764},
                                         RateCase{11025, 2, 882}, RateCase{11025, 1, 441},
                                         RateCase{8000, 2, 640}, RateCase{8000, 1, 320}),
                         [](const auto& info) {
                           return std::to_string(info.param.rate) +
                                  (info.param.channels == 2 ? "_stereo" : "_mono");
                         });

// A stream whose length is an estimate until its reading reaches the end, as a file on a slow
// share opens: the estimate is `percent` of the true length.
class EstimatedStream : public PcmStream {
 public:
  EstimatedStream(std::unique_ptr<PcmStream> inner, int percent)
      : inner_(std::move(inner)), estimate_(inner_->LengthBytes() * percent / 100 / 4 * 4) {}
  int Rate() const override { return inner_->Rate(); }
  int Channels() const override { return inner_->Channels(); }
  int64_t LengthBytes() const override { return inner_->AtEnd() ? inner_->LengthBytes() : estimate_; }
  size_t Read(uint8_t* out, size_t bytes) override { return inner_->Read(out, bytes); }
  bool Seek(int64_t at) override { return inner_->Seek(at); }
  int64_t Tell() const override { return inner_->Tell(); }
  bool AtEnd() const override { return inner_->AtEnd(); }

 private:
  std::unique_ptr<PcmStream> inner_;
  int64_t estimate_;
};

// An estimate short of the sound does not cut the song, and one beyond it adds no silence: the
// song ends as its sound does.
TEST(SoundPlayer, AnEstimatedLengthEndsTheTitleWhereItsSoundEnds) {
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(3 * 44100, 2);
  const std::string path = WriteWav(dir, "a.wav", pcm, 44100, 2);
  for (const int percent : {80, 130}) {
    SCOPED_TRACE(percent);
    Rig rig;
    const DecoderHandle h =
        RegisterStream(std::make_unique<EstimatedStream>(WavStream::Open(path), percent));
    ASSERT_EQ(rig.player.PlayHandle(h, false), 1);
    EXPECT_EQ(rig.player.TitleLength(), int64_t(pcm.size()) * 2 * percent / 100 / 4 * 4);
    int highest = 0;
    rig.player.PlayerTick();
    for (int i = 0; i < 2000 && rig.player.Position() < 1000; ++i) {
      highest = std::max(highest, rig.player.Position());
      rig.Step();
    }
    EXPECT_EQ(rig.player.Position(), 1000);
    EXPECT_LT(highest, 1000) << "1000 is the end for the main program";
    EXPECT_EQ(rig.player.TitleLength(), int64_t(pcm.size()) * 2);
    const std::vector<int16_t>& sounded = rig.output->sounded();
    // All of the sound, and no more after it than a tick and the per mille's rounding.
    EXPECT_GE(sounded.size(), pcm.size() * 99 / 100);
    EXPECT_LE(sounded.size(), pcm.size() + 2 * kTickFrames * 2);
    const size_t n = std::min(sounded.size(), pcm.size());
    EXPECT_TRUE(std::equal(sounded.begin(), sounded.begin() + long(n), pcm.begin()));
  }
}

TEST(SoundPlayer, PitchIsClampedAndAppliedAtTheNextTick) {
  Rig rig;
  const std::vector<std::pair<int, int>> cases = {
      {44000, 44100}, {43288, 43288}, {44200, 44200}, {50, 100}, {200000, 100000}, {88888, 44100}};
  for (const auto& [asked, kept] : cases) {
    rig.player.Pitch(asked);
    EXPECT_EQ(rig.player.RequestedRate(), kept) << asked;
  }
  TempDir dir;
  ASSERT_EQ(rig.player.PlayFile(WriteWav(dir, "a.wav", fixtures::Ramp(44100, 2), 44100, 2), 0, false), 1);
  rig.player.Pitch(88200);
  EXPECT_EQ(rig.output->rate(), 44100);
  rig.player.PlayerTick();
  EXPECT_EQ(rig.output->rate(), 88200);
  // Twice the rate: every other frame sounds and the title ends in half the time.
  int ticks = 0;
  for (; ticks < 100 && rig.player.Position() < 1000; ++ticks) rig.Step();
  EXPECT_NEAR(ticks, 17, 1);
  const std::vector<int16_t> pcm = fixtures::Ramp(44100, 2);
  const std::vector<int16_t>& sounded = rig.output->sounded();
  ASSERT_GT(sounded.size(), 40000u);
  for (size_t k = 0; k < 20000; k += 7) ASSERT_EQ(sounded[2 * k], pcm[4 * k]) << k;
}

struct SeekCase {
  int64_t played_before;  // output bytes sounded when the seek is asked
  int percent;
  bool grab = false;      // the title is a grab's WAV file, read as it is written
};

class Seeks : public testing::TestWithParam<SeekCase> {};

// The offset puts the reported position at the target once half a ring has sounded, and the
// sound that follows the old ring content comes from the target.
TEST_P(Seeks, MoveTheOffsetAndTheDecoder) {
  const SeekCase c = GetParam();
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(10 * 44100, 2);
  Rig rig;
  const std::string path = WriteWav(dir, "a.wav", pcm, 44100, 2);
  ASSERT_EQ(c.grab ? rig.player.PlayGrowingFile(path, int(pcm.size() * 2), false)
                   : rig.player.PlayFile(path, 0, false),
            1);
  rig.player.PlayerTick();
  while (int64_t(rig.output->PlayedBytes()) < c.played_before) rig.Step();
  const int64_t played = int64_t(rig.output->PlayedBytes());
  const int64_t filled_before = int64_t(rig.output->submitted());
  rig.player.Seek(c.percent);
  rig.player.PlayerTick();
  const int64_t title = rig.player.TitleLength();
  const int64_t target = (title / 100 * c.percent) & ~15;
  const int64_t offset = played == 0 ? target : ((target - played - 70560) & ~15);
  EXPECT_EQ(rig.player.SoundedBytes(), played + offset);

  for (int i = 0; i < 60; ++i) rig.Step();
  const std::vector<int16_t>& sounded = rig.output->sounded();
  const size_t first_new = size_t(filled_before / 2);  // samples written before the seek
  ASSERT_GT(sounded.size(), first_new + 1000);
  EXPECT_TRUE(std::equal(sounded.begin() + long(first_new), sounded.begin() + long(first_new) + 1000,
                         pcm.begin() + long(target / 2)));
  const int64_t now = int64_t(rig.output->PlayedBytes());
  rig.player.PlayerTick();
  EXPECT_EQ(rig.player.Position(), (now + offset) / ((10000 / 125) * 22));
}

INSTANTIATE_TEST_SUITE_P(SoundPlayer, Seeks,
                         testing::Values(SeekCase{0, 50}, SeekCase{100000, 50}, SeekCase{300000, 10},
                                         SeekCase{200000, 80},
                                         // a growing file is read on from the target too
                                         SeekCase{100000, 60, true}, SeekCase{300000, 20, true}),
                         [](const auto& info) {
                           return std::string(info.param.grab ? "grab_" : "") + "at_" +
                                  std::to_string(info.param.played_before) + "_to_" +
                                  std::to_string(info.param.percent) + "_percent";
                         });

class Reverse : public testing::TestWithParam<RateCase> {};

// Reverse play sounds the expanded title from its end backwards; the decoder is asked for
// source positions, whatever the source's rate and channels.
TEST_P(Reverse, PlaysFromTheEndBackwards) {
  const RateCase c = GetParam();
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(3 * c.rate, c.channels);
  const std::vector<int16_t> expanded = Expand(pcm, c.rate, c.channels);
  Rig rig;
  rig.player.Jog(1);
  ASSERT_EQ(rig.player.PlayFile(WriteWav(dir, "a.wav", pcm, c.rate, c.channels), 0, false), 1);
  rig.player.PlayerTick();
  EXPECT_EQ(rig.player.Position(), 1000);
  for (int i = 0; i < 20; ++i) rig.Step();
  const std::vector<int16_t>& sounded = rig.output->sounded();
  ASSERT_GE(sounded.size(), 20000u);
  const size_t frames = expanded.size() / 2;
  for (size_t f = 0; f < 10000; f += 37) {
    ASSERT_EQ(sounded[2 * f], expanded[2 * (frames - 1 - f)]) << f;
    ASSERT_EQ(sounded[2 * f + 1], expanded[2 * (frames - 1 - f) + 1]) << f;
  }
  const int64_t at = int64_t(rig.output->PlayedBytes());
  const int64_t title = rig.player.TitleLength();
  const int64_t length = int64_t(pcm.size()) * 2;
  const int64_t divisor = length / (c.rate * c.channels * 2 / 1000) / 125 * 22;
  EXPECT_EQ(rig.player.Position(), 1000 - at / divisor);
  EXPECT_EQ(rig.player.PlayTime(), (title - at) / 176);
}

INSTANTIATE_TEST_SUITE_P(SoundPlayer, Reverse,
                         testing::Values(RateCase{44100, 2, 3528}, RateCase{22050, 1, 882},
                                         RateCase{8000, 2, 640}),
                         [](const auto& info) {
                           return std::to_string(info.param.rate) +
                                  (info.param.channels == 2 ? "_stereo" : "_mono");
                         });

TEST(SoundPlayer, LoopWrapsThePositionAndNeverEnds) {
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(44100 / 2, 2);
  Rig rig;
  ASSERT_EQ(rig.player.PlayFile(WriteWav(dir, "a.wav", pcm, 44100, 2), 1, false), 1);
  rig.player.PlayerTick();
  int wraps = 0, last = 0;
  for (int i = 0; i < 100; ++i) {
    rig.Step();
    if (rig.player.Position() < last) ++wraps;
    last = rig.player.Position();
    ASSERT_LT(last, 1000);
  }
  EXPECT_GE(wraps, 4);
  const std::vector<int16_t>& sounded = rig.output->sounded();
  ASSERT_GT(sounded.size(), 2 * pcm.size());
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), sounded.begin() + long(pcm.size())));
}

TEST(SoundPlayer, GrowingFileIsReadAsItGrows) {
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(2 * 44100, 2);
  const std::string whole = fixtures::WavBytes(pcm, 44100, 2, 16);
  const std::string path = dir.File("grab.wav");
  fixtures::WriteFile(path, whole.substr(0, 44 + 100000));
  Rig rig;
  ASSERT_EQ(rig.player.PlayGrowingFile(path, int(pcm.size() * 2), false), 1);
  rig.player.PlayerTick();
  for (int i = 0; i < 3; ++i) rig.Step();
  fixtures::WriteFile(path, whole);  // the grab goes on
  const std::vector<int16_t> sounded = rig.PlayOut();
  EXPECT_EQ(rig.player.Position(), 1000);
  ASSERT_GE(sounded.size(), pcm.size() * 99 / 100);
  // Ticks 1 and 2 found their bytes; the two refills due beyond the file's end sounded silence.
  EXPECT_TRUE(std::equal(sounded.begin(), sounded.begin() + 42336, pcm.begin()));
  EXPECT_EQ(sounded[50000], 0);
  EXPECT_NE(pcm[50000], 0);
  const size_t late = 84672;
  EXPECT_TRUE(std::equal(sounded.begin() + long(late), sounded.begin() + long(pcm.size() * 9 / 10),
                         pcm.begin() + long(late)));
}

TEST(SoundPlayer, VolumeGainScalesTheSound) {
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(44100, 2);
  Rig rig;
  rig.gain = platform::kUnityGain / 4;
  ASSERT_EQ(rig.player.PlayFile(WriteWav(dir, "a.wav", pcm, 44100, 2), 0, false), 1);
  rig.player.PlayerTick();
  rig.Step();
  const std::vector<int16_t>& sounded = rig.output->sounded();
  ASSERT_GT(sounded.size(), 2000u);
  for (size_t i = 0; i < 2000; i += 13) EXPECT_EQ(sounded[i], pcm[i] >> 2) << i;
}

TEST(SoundPlayer, FailuresReportPositionThousand) {
  TempDir dir;
  Rig rig;
  EXPECT_EQ(rig.player.PlayFile(dir.File("missing.mp3"), 0, false), 0);
  EXPECT_EQ(rig.player.Position(), 1000);
  rig.player.SetPosition(0);
  EXPECT_EQ(rig.player.Position(), 0);
  // No sound output: no success reported, and told apart from a file that cannot be opened.
  rig.no_device = true;
  const std::string good = WriteWav(dir, "a.wav", fixtures::Ramp(100, 2), 44100, 2);
  EXPECT_EQ(rig.player.PlayFile(good, 0, false), kPlayNoOutput);
  EXPECT_EQ(rig.player.Position(), 1000);
  EXPECT_EQ(rig.player.PlayFile(dir.File("missing.mp3"), 0, false), kPlayNoOutput);
  rig.player.SetPosition(0);
  EXPECT_EQ(rig.player.PlayGrowingFile(good, 400, false), kPlayNoOutput);
  EXPECT_EQ(rig.player.Position(), 1000);
  // The next play opens the output again.
  rig.no_device = false;
  EXPECT_EQ(rig.player.PlayFile(good, 0, false), 1);
}

// With the ring full the player thread waits for the device: each time it has taken bytes the
// thread refills what was taken, and the position and the play offset move on.
TEST(SoundPlayer, ItsThreadRefillsAndMovesOnAsTheDeviceTakesBytes) {
  TempDir dir;
  Rig rig;
  ASSERT_EQ(rig.player.PlayFile(WriteWav(dir, "a.wav", fixtures::Ramp(10 * 44100, 2), 44100, 2), 0), 1);
  const auto wait_for = [](const std::function<bool()>& done) { return platform::fakes::Eventually(done); };
  ASSERT_TRUE(wait_for([&] { return rig.player.State() == 2; }));
  // The ring fills up to its guard behind the play position.
  ASSERT_TRUE(wait_for([&] { return rig.output->submitted() >= uint64_t(kRingBytes - 26000 - 7056); }));
  int32_t offset = Word(rig.memory);
  for (int round = 0; round < 8; ++round) {
    const uint64_t submitted = rig.output->submitted();
    const int64_t sounded = rig.player.SoundedBytes();
    rig.output->Advance(4096);  // two buffers of a music device
    rig.output->Advance(4096);
    EXPECT_TRUE(wait_for([&] { return rig.output->submitted() >= submitted + 4 * 7056; })) << round;
    EXPECT_TRUE(wait_for([&] { return rig.player.SoundedBytes() > sounded; })) << round;
    EXPECT_NE(Word(rig.memory), offset) << round;
    offset = Word(rig.memory);
  }
  EXPECT_GT(rig.player.Position(), 0);
  EXPECT_EQ(rig.output->sounded().size(), size_t(2 * 8 * 8192));
  rig.player.Close();
}

TEST(SoundPlayer, CloseStopsTheThreadAndClearsTheRing) {
  TempDir dir;
  Rig rig;
  ASSERT_EQ(rig.player.PlayFile(WriteWav(dir, "a.wav", fixtures::Ramp(44100, 2), 44100, 2), 0), 1);
  EXPECT_TRUE(platform::fakes::Eventually([&] { return rig.player.State() == 2; }));
  EXPECT_EQ(Word(rig.memory), 1800);
  rig.player.Close();
  EXPECT_FALSE(rig.player.Running());
  EXPECT_EQ(rig.player.PlayTime(), 0);
  EXPECT_EQ(Word(rig.memory), 0);
  EXPECT_TRUE(std::all_of(rig.memory.begin(), rig.memory.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace kom
