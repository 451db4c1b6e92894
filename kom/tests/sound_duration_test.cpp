// Playing times of sound files (CD tracks are in the CD audio tests).
#include <gtest/gtest.h>

#include <filesystem>

#include "kom/decoder.h"
#include "kom/duration_probe.h"
#include "kom/durations.h"
#include "kom/tests/sound_fixtures.h"
#include "kom/zrt_kom_sound.h"

namespace kom {
namespace {

using fixtures::TempDir;

// An 8-bit mono 8000 Hz WAV of `seconds`, its data left as a hole in a sparse file.
std::string LongWav(const TempDir& dir, const std::string& name, int64_t seconds) {
  const int64_t data = seconds * 8000;
  std::string head = fixtures::WavBytes({}, 8000, 1, 8);
  const std::string path = dir.File(name);
  head.replace(4, 4, std::string(4, '\0'));
  head.replace(head.size() - 4, 4, std::string(4, '\0'));
  for (int i = 0; i < 4; ++i) head[size_t(head.size() - 4 + size_t(i))] = char(data >> (8 * i));
  fixtures::WriteFile(path, head);
  std::filesystem::resize_file(path, head.size() + size_t(data));
  return path;
}

TEST(SoundDuration, FilesInMilliseconds) {
  TempDir dir;
  const std::string mp3 = dir.File("a.mp3");
  ASSERT_TRUE(fixtures::EncodeMp3(mp3, fixtures::Tone(3 * 44100, 2, 44100), 44100, 2, 128));
  const int64_t mp3_ms = int64_t(fixtures::Mpg123Decode(mp3).size() / 2) * 1000 / 44100;
  fixtures::WriteFile(dir.File("b.wav"), fixtures::WavBytes(fixtures::Tone(33075, 1, 22050), 22050, 1, 16));
  fixtures::WriteFile(dir.File("c.txt"), "no sound");

  const std::vector<std::pair<std::string, int64_t>> cases = {
      {dir.File("b.wav"), 1500},
      {LongWav(dir, "short_of_two_hours.wav", 7199), 7199000},
      {LongWav(dir, "over_two_hours.wav", 7201), 0},  // longer than two hours: unknown
      {dir.File("c.txt"), 0},
      {dir.File("missing.mp3"), 0},
      {"", 0}};
  for (const auto& [path, ms] : cases) EXPECT_EQ(SoundDuration(path.c_str()), ms) << path;
  // An MP3's length comes from its header: within a frame or two of the decoded length.
  EXPECT_NEAR(SoundDuration(mp3.c_str()), mp3_ms, 60);
}

// The decoder's own length of a stream opened for playing, in ms; 0 when it opens nothing.
int64_t DecoderMs(const std::string& path) {
  DecoderHandle stream = BASSDEC_StreamInitialize(0, path.c_str(), 0, 0, 0);
  if (!stream) return 0;
  const int64_t ms = BASSDEC_ChannelGetDuration(stream);
  BASSDEC_StreamFree(stream);
  return ms;
}

// The quick probe reads each file once through its own buffer; it must tell the same time as
// the decoder that plays the file, for every kind of file it takes or refuses.
TEST(SoundDuration, ProbeTellsWhatTheDecoderTells) {
  TempDir dir;
  struct Mp3Case { const char* name; int rate, channels; std::string prefix; };
  const Mp3Case mp3s[] = {{"cd.mp3", 44100, 2, ""},
                          {"resampled.mp3", 48000, 2, ""},
                          {"mono.mp3", 22050, 1, ""},
                          {"tagged.mp3", 44100, 2, "ID3\x03" + std::string(6, '\0')},
                          {"junk_first.mp3", 44100, 2, std::string(300, 'j')}};
  std::vector<std::string> paths;
  for (const Mp3Case& c : mp3s) {
    const std::string plain = dir.File(std::string("plain_") + c.name);
    ASSERT_TRUE(fixtures::EncodeMp3(plain, fixtures::Tone(2 * c.rate, c.channels, c.rate), c.rate,
                                    c.channels, 128));
    fixtures::WriteFile(dir.File(c.name), c.prefix + fixtures::ReadFile(plain));
    paths.push_back(dir.File(c.name));
  }
  fixtures::WriteFile(dir.File("odd_rate.wav"), fixtures::WavBytes(fixtures::Tone(48000, 2, 48000), 48000, 2, 16));
  fixtures::WriteFile(dir.File("notes.txt"), std::string(20000, 'n'));
  fixtures::WriteFile(dir.File("fake.wav"), "RIFF\x10\0\0\0WAVEjunkjunk");
  for (const char* name : {"odd_rate.wav", "notes.txt", "fake.wav", "missing.mp3"})
    paths.push_back(dir.File(name));
  for (const std::string& path : paths) EXPECT_EQ(ProbeDurationMs(path), DecoderMs(path)) << path;
  EXPECT_GT(ProbeDurationMs(dir.File("resampled.mp3")), 1900);
  EXPECT_EQ(ProbeDurationMs(dir.File("odd_rate.wav")), 1000);
}

TEST(SoundDuration, TrackNamesAreFoundFromTheThirdCharacter) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"D:/Track07.cda", 7}, {"e:/track12.CDA", 12}, {"D:/Track00.cda", 0},
      {"x.cda", std::nullopt}, {"song.mp3", std::nullopt}, {"D:/Trackab.cda", ('A' - '0') * 10 + 'B' - '0'}};
  for (const auto& [name, track] : cases) EXPECT_EQ(TrackNumberOfName(name), track) << name;
}

}  // namespace
}  // namespace kom
