// Playing times of sound files (CD tracks are in the CD audio tests).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "kom/decoder.h"
#include "platform/fakes/unprivileged_child.h"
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

// Files and the time each plays, in ms.
std::vector<std::pair<std::string, int64_t>> FileCases(const TempDir& dir) {
  fixtures::WriteFile(dir.File("b.wav"), fixtures::WavBytes(fixtures::Tone(33075, 1, 22050), 22050, 1, 16));
  fixtures::WriteFile(dir.File("c.txt"), "no sound");
  // A header longer than the first look at the file: its chunks are read past it.
  fixtures::WavLayout longHeader;
  longHeader.extra_chunk = true;
  longHeader.extra_size = 5001;
  fixtures::WriteFile(dir.File("long_header.wav"),
                      fixtures::WavBytes(fixtures::Tone(33075, 1, 22050), 22050, 1, 16, longHeader));
  return {{dir.File("b.wav"), 1500},
          {dir.File("long_header.wav"), 1500},
          {LongWav(dir, "short_of_two_hours.wav", 7199), 7199000},
          {LongWav(dir, "over_two_hours.wav", 7201), 0},  // longer than two hours: unknown
          {dir.File("c.txt"), 0},
          {dir.File("missing.mp3"), 0},
          {"", 0}};
}

TEST(SoundDuration, FilesInMilliseconds) {
  TempDir dir;
  const std::string mp3 = dir.File("a.mp3");
  ASSERT_TRUE(fixtures::EncodeMp3(mp3, fixtures::Tone(3 * 44100, 2, 44100), 44100, 2, 128));
  const int64_t mp3_ms = int64_t(fixtures::Mpg123Decode(mp3).size() / 2) * 1000 / 44100;
  for (const auto& [path, ms] : FileCases(dir)) EXPECT_EQ(SoundDuration(path.c_str()), ms) << path;
  // An MP3's length comes from its header: within a frame or two of the decoded length.
  EXPECT_NEAR(SoundDuration(mp3.c_str()), mp3_ms, 60);
}

// One open tells the time and the size; what is no regular file is not read and has no time.
TEST(SoundDuration, MeasureTellsTimeAndSize) {
  TempDir dir;
  auto cases = FileCases(dir);
  ASSERT_EQ(::mkfifo(dir.File("pipe.mp3").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.File("folder.mp3").c_str(), 0700), 0);
  cases.emplace_back(dir.File("pipe.mp3"), 0);
  cases.emplace_back(dir.File("folder.mp3"), 0);
  for (const auto& [path, ms] : cases) {
    struct stat status {};
    const uint64_t bytes = ::stat(path.c_str(), &status) == 0 ? uint64_t(status.st_size) : 0;
    const SoundFileMeasure measured = MeasureSoundFile(path);
    EXPECT_EQ(measured.ms, ms) << path;
    EXPECT_EQ(measured.bytes, bytes) << path;
  }
  EXPECT_GT(MeasureSoundFile(dir.File("b.wav")).bytes, 66150u);
}

// A file that cannot be opened still shows its size.
TEST(SoundDuration, AFileThatCannotBeReadKeepsItsSize) {
  // In /tmp, which the ordinary user below can reach (this program's TMPDIR is private).
  char made[] = "/tmp/tg-locked-XXXXXX";
  ASSERT_NE(::mkdtemp(made), nullptr);
  const std::string folder = made;
  const std::string locked = folder + "/locked.mp3";
  fixtures::WriteFile(locked, std::string(1234, 'x'));
  // Root reads every file: the measure is taken by an ordinary user. 1: size kept, no time.
  const int answer = platform::fakes::RunUnprivileged(folder, [&] {
    if (::chmod(locked.c_str(), 0) != 0 || ::access(locked.c_str(), R_OK) == 0) return 2;
    const SoundFileMeasure measured = MeasureSoundFile(locked);
    return measured.bytes == 1234u && measured.ms == 0 ? 1 : 0;
  });
  std::filesystem::remove_all(folder);
  EXPECT_EQ(answer, 1);
}

// The decoder's length of a stream opened for playing (its frames counted), in ms; 0 when it
// opens nothing.
int64_t DecoderMs(const std::string& path) {
  DecoderHandle stream = BASSDEC_StreamInitialize(0, path.c_str(), 0, 0, kStreamDecode);
  if (!stream) return 0;
  const int64_t ms = BASSDEC_ChannelGetDuration(stream);
  BASSDEC_StreamFree(stream);
  return ms;
}

// An ID3v2 tag header announcing `body` bytes after it, then those bytes.
std::string Id3v2(uint32_t body) {
  std::string tag = "ID3\x03" + std::string(2, '\0');
  for (int shift : {21, 14, 7, 0}) tag += char((body >> shift) & 0x7F);
  return tag + std::string(body, '\0');
}

// The quick probe reads each file once through its own buffer; it must tell the same time as
// the player's decoder, for every kind of file it takes or refuses.
TEST(SoundDuration, ProbeTellsWhatTheDecoderTells) {
  TempDir dir;
  using fixtures::Mp3Tag;
  struct Mp3Case {
    const char* name;
    int rate, channels;
    Mp3Tag tag;
    std::string prefix, suffix;
  };
  const std::string id3v1 = "TAG" + std::string(125, 'x');
  const Mp3Case mp3s[] = {{"cd.mp3", 44100, 2, Mp3Tag::kNone, "", ""},
                          {"resampled.mp3", 48000, 2, Mp3Tag::kNone, "", ""},
                          {"mono.mp3", 22050, 1, Mp3Tag::kNone, "", ""},
                          {"tagged.mp3", 44100, 2, Mp3Tag::kNone, "ID3\x03" + std::string(6, '\0'), ""},
                          {"junk_first.mp3", 44100, 2, Mp3Tag::kNone, std::string(300, 'j'), ""},
                          {"cbr_info.mp3", 44100, 2, Mp3Tag::kCbrInfo, "", ""},
                          {"vbr_xing.mp3", 44100, 2, Mp3Tag::kVbrXing, "", ""},
                          {"vbr_resampled.mp3", 32000, 1, Mp3Tag::kVbrXing, "", ""},
                          {"vbr_bare.mp3", 44100, 2, Mp3Tag::kVbrBare, "", ""},
                          {"vbr_bare_mono.mp3", 22050, 1, Mp3Tag::kVbrBare, "", ""},
                          // a tag larger than the first look and the decoder's reads together
                          {"big_id3.mp3", 44100, 2, Mp3Tag::kVbrXing, Id3v2(70000), ""},
                          {"id3v1_last.mp3", 44100, 2, Mp3Tag::kNone, "", id3v1},
                          {"both_tags.mp3", 22050, 2, Mp3Tag::kCbrInfo, Id3v2(5000), id3v1}};
  std::vector<std::string> paths;
  for (const Mp3Case& c : mp3s) {
    const std::string plain = dir.File(std::string("plain_") + c.name);
    ASSERT_TRUE(fixtures::EncodeMp3(plain, fixtures::Tone(2 * c.rate, c.channels, c.rate), c.rate,
                                    c.channels, 128, c.tag));
    fixtures::WriteFile(dir.File(c.name), c.prefix + fixtures::ReadFile(plain) + c.suffix);
    paths.push_back(dir.File(c.name));
  }
  // The fixtures hold the header frames they are meant to show.
  EXPECT_NE(fixtures::ReadFile(dir.File("vbr_xing.mp3")).find("Xing"), std::string::npos);
  EXPECT_NE(fixtures::ReadFile(dir.File("cbr_info.mp3")).find("Info"), std::string::npos);
  // Cut short inside a frame: the decoder still estimates from what is there.
  const std::string whole = fixtures::ReadFile(dir.File("cd.mp3"));
  fixtures::WriteFile(dir.File("cut.mp3"), whole.substr(0, whole.size() / 2 + 77));
  paths.push_back(dir.File("cut.mp3"));
  fixtures::WriteFile(dir.File("odd_rate.wav"), fixtures::WavBytes(fixtures::Tone(48000, 2, 48000), 48000, 2, 16));
  fixtures::WriteFile(dir.File("notes.txt"), std::string(20000, 'n'));
  fixtures::WriteFile(dir.File("fake.wav"), "RIFF\x10\0\0\0WAVEjunkjunk");
  for (const char* name : {"odd_rate.wav", "notes.txt", "fake.wav", "missing.mp3"})
    paths.push_back(dir.File(name));
  for (const std::string& path : paths) EXPECT_EQ(ProbeDurationMs(path), DecoderMs(path)) << path;
  for (const char* name : {"resampled.mp3", "vbr_xing.mp3", "big_id3.mp3", "both_tags.mp3"})
    EXPECT_NEAR(ProbeDurationMs(dir.File(name)), 2000, 80) << name;
  EXPECT_EQ(ProbeDurationMs(dir.File("odd_rate.wav")), 1000);
}

// Runs `lame` on the WAV file with these options; true when it made the MP3 file.
bool Lame(const std::string& wav, const std::string& mp3, std::vector<std::string> options) {
  std::vector<std::string> words = {"lame", "--quiet"};
  words.insert(words.end(), options.begin(), options.end());
  words.insert(words.end(), {wav, mp3});
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execvp("lame", argv.data());
    ::_exit(127);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// 20 seconds of which the first half is quiet and the second loud and rough, so that a variable
// bit rate varies: an MP3 of every form lame makes is told within 1 %, also without the frame
// that carries the count.
TEST(SoundDuration, EveryFormOfMp3WithinOnePercent) {
  TempDir dir;
  std::vector<int16_t> pcm = fixtures::Tone(20 * 44100, 2, 44100, 300);
  uint32_t noise = 12345;
  for (size_t i = pcm.size() / 2; i < pcm.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    pcm[i] = int16_t(int32_t(noise >> 16) - 32768);
  }
  const std::string wav = dir.File("song.wav");
  fixtures::WriteFile(wav, fixtures::WavBytes(pcm, 44100, 2, 16));
  const std::pair<const char*, std::vector<std::string>> forms[] = {
      {"cbr.mp3", {"-b", "128"}},         {"cbr_bare.mp3", {"-b", "128", "-t"}},
      {"vbr.mp3", {"-V", "2"}},           {"vbr_bare.mp3", {"-V", "2", "-t"}},
      {"vbr_bare_low.mp3", {"-V", "9", "-t"}}};
  for (const auto& [name, options] : forms) {
    const std::string mp3 = dir.File(name);
    ASSERT_TRUE(Lame(wav, mp3, options)) << name;
    EXPECT_NEAR(SoundDuration(mp3.c_str()), 20000, 200) << name;
  }
  // Where the count of the frames runs out of time (a slow share), the length is the estimate
  // from the first frames: right for a constant bit rate, and told at once.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_NEAR(ProbeSoundFile(dir.File("cbr_bare.mp3"), std::chrono::milliseconds(0)).ms, 20000, 200);
  EXPECT_GT(ProbeSoundFile(dir.File("vbr_bare.mp3"), std::chrono::milliseconds(0)).ms, 0);
  EXPECT_EQ(ProbeSoundFile(dir.File("vbr.mp3"), std::chrono::milliseconds(0)).ms,
            ProbeSoundFile(dir.File("vbr.mp3")).ms);  // its count needs no scan
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60));
}

// A pipe named in a playlist has no length; looking at it must not wait for a writer.
TEST(SoundDuration, APipeIsNoSoundAndDoesNotWait) {
  TempDir dir;
  const std::string pipe = dir.File("pipe.mp3");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(ProbeDurationMs(pipe), 0);
}

TEST(SoundDuration, TrackNamesAreFoundFromTheThirdCharacter) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"D:/Track07.cda", 7}, {"e:/track12.CDA", 12}, {"D:/Track00.cda", 0},
      {"x.cda", std::nullopt}, {"song.mp3", std::nullopt},
      // only two digits name a track
      {"D:/Trackab.cda", std::nullopt}, {"D:/Track1a.cda", std::nullopt},
      {"D:/Track/1.cda", std::nullopt}, {"D:/Track 7.cda", std::nullopt},
      // A song that only holds ".cda" in its name is a file with its own length.
      {"/m/Live07.cda.mp3", std::nullopt}, {"/m/Track01.cda/a.wav", std::nullopt}};
  for (const auto& [name, track] : cases) EXPECT_EQ(TrackNumberOfName(name), track) << name;
}

// A ".cda" name without two digits before it is no CD track: the decoder tells its length.
TEST(SoundDuration, ACdaNameWithoutDigitsIsAskedOfTheDecoder) {
  TempDir dir;
  const std::string wav = fixtures::WavBytes(fixtures::Tone(33075, 1, 22050), 22050, 1, 16);
  for (const char* name : {"Trackab.cda", "Track-1.cda"}) {
    fixtures::WriteFile(dir.File(name), wav);
    EXPECT_EQ(SoundDuration(dir.File(name).c_str()), 1500) << name;
    EXPECT_EQ(MeasureSoundFile(dir.File(name)).ms, 1500) << name;
  }
}

}  // namespace
}  // namespace kom
