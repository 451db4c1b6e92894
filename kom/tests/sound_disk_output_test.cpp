// Titles played through the exports and SDL's disk audio driver: what the device was given is
// exactly the decoded sound.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kom/tests/channel_fixture.h"
#include "kom/tests/sound_fixtures.h"
#include "kom/zrt_kom_sound.h"

namespace {

using fixtures::TempDir;

// Points SDL at the disk driver, writing as fast as the player fills.
class DiskAudio {
 public:
  explicit DiskAudio(const std::string& file) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  }
  ~DiskAudio() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// Plays to the end; the sound the device wrote.
std::vector<int16_t> PlayToTheEnd(const std::string& path, const std::string& raw, int value = 0,
                                  const char* target = "") {
  EXPECT_EQ(SoundPlay(path.c_str(), value, target), 1);
  int max_time = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);  // a guard
  while (SoundGetPosition() < 1000 && std::chrono::steady_clock::now() < deadline) {
    max_time = std::max(max_time, SoundGetZeit());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(SoundGetPosition(), 1000);
  EXPECT_GT(max_time, 0);
  SoundClose();
  EXPECT_EQ(SoundGetZeit(), 0);
  return fixtures::Samples(fixtures::ReadFile(raw));
}

size_t LeadingZeros(const std::vector<int16_t>& v) {
  return size_t(std::find_if(v.begin(), v.end(), [](int16_t s) { return s != 0; }) - v.begin());
}

// Drops every run of at least 512 zero samples: the silence a real-time device sounds when the
// player falls behind (a loaded machine), which the tone fixtures never contain.
std::vector<int16_t> WithoutLongSilences(const std::vector<int16_t>& v) {
  constexpr size_t kRun = 512;
  std::vector<int16_t> kept;
  size_t i = 0;
  while (i < v.size()) {
    size_t j = i;
    while (j < v.size() && v[j] == 0) ++j;
    if (j - i < kRun) kept.insert(kept.end(), v.begin() + long(i), v.begin() + long(j));
    if (j == v.size()) break;
    kept.push_back(v[j]);
    i = j + 1;
  }
  return kept;
}

// The device sounds silence until the player starts it, and while the player is not ahead of
// it; apart from that silence, exactly the expected sound, frame for frame.
void ExpectSound(const std::vector<int16_t>& written_raw,
                 const std::vector<int16_t>& expected_raw) {
  const size_t silence = LeadingZeros(written_raw) - std::min(LeadingZeros(written_raw),
                                                              LeadingZeros(expected_raw));
  EXPECT_EQ(silence % 2, 0u) << "the sound starts inside a frame";
  const std::vector<int16_t> written = WithoutLongSilences(
      std::vector<int16_t>(written_raw.begin() + long(silence), written_raw.end()));
  const std::vector<int16_t> expected = WithoutLongSilences(expected_raw);
  ASSERT_GE(written.size(), expected.size() * 99 / 100);
  const size_t n = std::min(written.size(), expected.size());
  size_t first_difference = n;
  for (size_t i = 0; i < n && first_difference == n; ++i) {
    if (written[i] != expected[i]) first_difference = i;
  }
  EXPECT_EQ(first_difference, n);
}

TEST(SoundDiskOutput, Mp3AndWavPlayAsDecoded) {
  TempDir dir;
  const std::string raw = dir.File("out.raw");
  DiskAudio disk(raw);

  const std::string mp3 = dir.File("a.mp3");
  ASSERT_TRUE(fixtures::EncodeMp3(mp3, fixtures::Tone(2 * 44100, 2, 44100), 44100, 2, 128));
  ExpectSound(PlayToTheEnd(mp3, raw), fixtures::Mpg123Decode(mp3));

  // A 22050 Hz mono WAV: each sample sounds as two frames, left and right alike.
  const std::vector<int16_t> mono = fixtures::Tone(22050, 1, 22050);
  fixtures::WriteFile(dir.File("b.wav"), fixtures::WavBytes(mono, 22050, 1, 16));
  std::vector<int16_t> expanded;
  for (int16_t s : mono) expanded.insert(expanded.end(), {s, s, s, s});
  ExpectSound(PlayToTheEnd(dir.File("b.wav"), raw), expanded);

  // A grab's WAV file, played as it is written (here: already whole), by its final size.
  const std::vector<int16_t> grab = fixtures::Tone(44100, 2, 44100);
  fixtures::WriteFile(dir.File("c.wav"), fixtures::WavBytes(grab, 44100, 2, 16));
  ExpectSound(PlayToTheEnd(dir.File("c.wav"), raw, int(grab.size() * 2), "CdPlay"), grab);
}

// Without a sound device nothing plays, and the caller is told so at once, apart from a file
// that cannot be opened (3000, not 0).
TEST(SoundDiskOutput, NoSoundDeviceIsAFailure) {
  TempDir dir;
  fixtures::WriteFile(dir.File("a.wav"), fixtures::WavBytes(fixtures::Tone(4410, 2, 44100), 44100, 2, 16));
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SoundSetPosition(0);
  EXPECT_EQ(SoundPlay(dir.File("a.wav").c_str(), 0, ""), 3000);
  EXPECT_EQ(SoundGetPosition(), 1000);
  SoundSetPosition(0);
  EXPECT_EQ(SoundPlay(dir.File("a.wav").c_str(), 4 * 4410, "cdplay"), 3000);
  EXPECT_EQ(SoundGetPosition(), 1000);
  EXPECT_EQ(SoundInit(), 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(SoundInit(), 1);
  SoundClose();
}

}  // namespace
