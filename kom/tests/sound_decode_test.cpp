// Decoding to WAV files through SoundPlay with a target and SoundSchritt.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "kom/decode_to_wav.h"
#include "kom/decoder.h"
#include "kom/tests/sound_fixtures.h"
#include "kom/zrt_kom_sound.h"

namespace kom {
namespace {

using fixtures::TempDir;

// Runs the steps to the end; the per-mille results in order.
std::vector<int> Steps(int limit = 100000) {
  std::vector<int> results;
  for (int i = 0; i < limit; ++i) {
    results.push_back(SoundSchritt(0));
    if (results.back() == 1000) break;
  }
  return results;
}

void ExpectCanonical(const std::string& file) {
  ASSERT_GE(file.size(), 44u);
  const uint32_t data = uint32_t(file.size() - 44);
  const auto header = CanonicalWavHeader(data);
  EXPECT_EQ(file.substr(0, 44), std::string(header.begin(), header.end()));
}

TEST(SoundDecode, Mp3EqualsLibmpg123SampleForSample) {
  TempDir dir;
  const std::string mp3 = dir.File("a.mp3"), wav = dir.File("a.wav");
  ASSERT_TRUE(fixtures::EncodeMp3(mp3, fixtures::Tone(5 * 44100, 2, 44100), 44100, 2, 128));
  const std::vector<int16_t> reference = fixtures::Mpg123Decode(mp3);
  ASSERT_EQ(SoundPlay(mp3.c_str(), 0, wav.c_str()), 1);
  const std::vector<int> steps = Steps();
  EXPECT_EQ(steps.back(), 1000);
  const std::string file = fixtures::ReadFile(wav);
  ExpectCanonical(file);
  const std::vector<int16_t> data = fixtures::Samples(file, 44);
  // Exactly the decode, though it ends inside a step.
  EXPECT_NE((file.size() - 44) % 28224, 0u);
  EXPECT_EQ(data.size(), reference.size());
  EXPECT_TRUE(data == reference);
}

// A 44100 Hz stereo source of 1,000,000 bytes: 28, 56, ... and the 36th step finishes.
TEST(SoundDecode, WorkedNumbersOfAMillionBytes) {
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(250000, 2);
  fixtures::WriteFile(dir.File("a.wav"), fixtures::WavBytes(pcm, 44100, 2, 16));
  ASSERT_EQ(SoundPlay(dir.File("a.wav").c_str(), 0, dir.File("out.wav").c_str()), 1);
  // Until it is whole the WAV lives under its working name beside the target.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
  std::string provisional;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().starts_with(".out.wav.")) provisional = fixtures::ReadFile(entry.path());
  const auto header = CanonicalWavHeader(1000000);
  EXPECT_EQ(provisional, std::string(header.begin(), header.end()));

  const std::vector<int> steps = Steps();
  ASSERT_EQ(steps.size(), 36u);
  for (size_t k = 1; k < 36; ++k) EXPECT_EQ(steps[k - 1], int((k * 282240 + 50) / 10000)) << k;
  EXPECT_EQ(steps[0], 28);
  EXPECT_EQ(steps[1], 56);
  const std::string file = fixtures::ReadFile(dir.File("out.wav"));
  EXPECT_EQ(file.size(), 44u + 1000000);
  ExpectCanonical(file);
  EXPECT_TRUE(fixtures::Samples(file, 44) == pcm);
  EXPECT_EQ(SoundSchritt(0), 1000);  // nothing prepared any more
}

struct ExpandCase {
  int rate;
  int channels;
  size_t source_frames;
  size_t output_bytes;  // whole title in output bytes
};

class DecodeRates : public testing::TestWithParam<ExpandCase> {};

TEST_P(DecodeRates, TheWholeTitleExpandedAndNothingMore) {
  const ExpandCase c = GetParam();
  TempDir dir;
  const std::vector<int16_t> pcm = fixtures::Ramp(int64_t(c.source_frames), c.channels);
  fixtures::WriteFile(dir.File("a.wav"), fixtures::WavBytes(pcm, c.rate, c.channels, 16));
  ASSERT_EQ(SoundPlay(dir.File("a.wav").c_str(), 0, dir.File("out.wav").c_str()), 1);
  Steps();
  const std::string file = fixtures::ReadFile(dir.File("out.wav"));
  ExpectCanonical(file);
  ASSERT_EQ(file.size() - 44, c.output_bytes);
  // The last source frame ends the file, in its left and right channel.
  const std::vector<int16_t> data = fixtures::Samples(file, 44);
  const size_t last = c.output_bytes / 2 - 2;
  EXPECT_EQ(data[last], pcm[pcm.size() - size_t(c.channels)]);
  EXPECT_EQ(data[last + 1], pcm.back());
}

INSTANTIATE_TEST_SUITE_P(SoundDecode, DecodeRates,
                         testing::Values(ExpandCase{44100, 2, 12345, 49380},  // ends mid-step
                                         ExpandCase{22050, 1, 22050, 176400},
                                         ExpandCase{11025, 2, 11025, 176400},
                                         // 80 source frames make 441: no tail is cut off
                                         ExpandCase{8000, 1, 8000, 176400}),
                         [](const auto& info) {
                           return std::to_string(info.param.rate) +
                                  (info.param.channels == 2 ? "_stereo" : "_mono");
                         });

TEST(SoundDecode, ForcedFinishAndShortSources) {
  TempDir dir;
  fixtures::WriteFile(dir.File("long.wav"), fixtures::WavBytes(fixtures::Ramp(100000, 2), 44100, 2, 16));
  ASSERT_EQ(SoundPlay(dir.File("long.wav").c_str(), 0, dir.File("f.wav").c_str()), 1);
  EXPECT_EQ(SoundSchritt(1000), 1000);
  EXPECT_EQ(fixtures::ReadFile(dir.File("f.wav")).size(), 44u + 28224);
  ExpectCanonical(fixtures::ReadFile(dir.File("f.wav")));

  // Closing the player frees every stream: the decode ends with what it has written.
  ASSERT_EQ(SoundPlay(dir.File("long.wav").c_str(), 0, dir.File("c.wav").c_str()), 1);
  EXPECT_LT(SoundSchritt(0), 1000);
  SoundClose();
  EXPECT_EQ(SoundSchritt(0), 1000);
  EXPECT_EQ(fixtures::ReadFile(dir.File("c.wav")).size(), 44u + 28224);
  ExpectCanonical(fixtures::ReadFile(dir.File("c.wav")));

  // Shorter than the per-mille arithmetic can count (and empty): done at the first step.
  for (int frames : {10, 0}) {
    fixtures::WriteFile(dir.File("short.wav"), fixtures::WavBytes(fixtures::Ramp(frames, 2), 44100, 2, 16));
    ASSERT_EQ(SoundPlay(dir.File("short.wav").c_str(), 0, dir.File("s.wav").c_str()), 1);
    EXPECT_EQ(SoundSchritt(0), 1000) << frames;
    ExpectCanonical(fixtures::ReadFile(dir.File("s.wav")));
  }
}

TEST(SoundDecode, FailuresAndASecondDecode) {
  TempDir dir;
  EXPECT_EQ(SoundSchritt(0), 1000);
  fixtures::WriteFile(dir.File("a.wav"), fixtures::WavBytes(fixtures::Ramp(100000, 2), 44100, 2, 16));
  EXPECT_EQ(SoundPlay(dir.File("a.wav").c_str(), 0, dir.File("no/such/folder/x.wav").c_str()), 0);
  EXPECT_EQ(SoundGetPosition(), 1000);
  // Which side failed, in the system's words: here the target, then the source.
  char reason[128] = "";
  EXPECT_EQ(SoundDecodeFailure(reason, sizeof reason), 2);
  EXPECT_STREQ(reason, std::strerror(ENOENT));
  SoundSetPosition(0);
  EXPECT_EQ(SoundPlay(dir.File("missing.mp3").c_str(), 0, dir.File("x.wav").c_str()), 0);
  EXPECT_EQ(SoundGetPosition(), 1000);
  EXPECT_EQ(SoundDecodeFailure(nullptr, 0), 1);
  // An unreadable source leaves no file behind, and an older target as it was.
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.wav")));
  fixtures::WriteFile(dir.File("old.wav"), "kept");
  EXPECT_EQ(SoundPlay(dir.File("missing.mp3").c_str(), 0, dir.File("old.wav").c_str()), 0);
  EXPECT_EQ(fixtures::ReadFile(dir.File("old.wav")), "kept");

  // The stream of a decode that gives way to a new one is freed.
  const DecoderHandle probe = BASSDEC_StreamInitialize(0, dir.File("a.wav").c_str(), 0, 0, 0);
  BASSDEC_StreamFree(probe);
  ASSERT_EQ(SoundPlay(dir.File("a.wav").c_str(), 0, dir.File("1.wav").c_str()), 1);
  EXPECT_GT(BASSDEC_StreamGetLength(probe + 1, 0), 0);
  ASSERT_EQ(SoundPlay(dir.File("a.wav").c_str(), 0, dir.File("2.wav").c_str()), 1);
  EXPECT_EQ(BASSDEC_StreamGetLength(probe + 1, 0), -1);
  Steps();
  EXPECT_EQ(fixtures::ReadFile(dir.File("2.wav")).size(), 44u + 400000);
  EXPECT_EQ(SoundDecodeFailure(nullptr, 0), 0);  // a whole file clears the failure before it
}

// Files of this process may grow to `bytes` while it lives, as on a nearly full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

// The disk fills at the header or after a few steps: no file is left that looks whole.
TEST(SoundDecode, AFullDiskLeavesNoFile) {
  TempDir dir;
  fixtures::WriteFile(dir.File("long.wav"), fixtures::WavBytes(fixtures::Ramp(300000, 2), 44100, 2, 16));
  for (rlim_t room : {rlim_t(20), rlim_t(44 + 3 * 28224 + 100)}) {
    const std::string out = dir.File("out" + std::to_string(room) + ".wav");
    FileSizeLimit limit(room);
    const int started = SoundPlay(dir.File("long.wav").c_str(), 0, out.c_str());
    if (started == 1) {
      EXPECT_EQ(Steps().back(), 1000) << room;
    }
    EXPECT_EQ(started, room == 20 ? 0 : 1);
    EXPECT_FALSE(std::filesystem::exists(out)) << room;
    // The target's disk is blamed with its own words, never the source (nor a "replaced" file).
    char reason[128] = "";
    EXPECT_EQ(SoundDecodeFailure(reason, sizeof reason), 2) << room;
    EXPECT_STREQ(reason, std::strerror(EFBIG)) << room;
  }
}

// The target is written only through the descriptor that made it: a link to a file of the
// user's, put under the target's name between two steps (a group-writable music folder), is
// never written through; the decode goes on into its own file, which replaces the link only
// when whole, and no file of the user's changes. Something already under the name when the
// decode starts that is no regular file is not replaced.
TEST(SoundDecode, TheTargetIsNeverWrittenAgainByItsName) {
  TempDir dir;
  fixtures::WriteFile(dir.File("long.wav"), fixtures::WavBytes(fixtures::Ramp(300000, 2), 44100, 2, 16));
  fixtures::WriteFile(dir.File("precious.txt"), "my notes");
  const std::string out = dir.File("out.wav");
  ASSERT_EQ(SoundPlay(dir.File("long.wav").c_str(), 0, out.c_str()), 1);
  EXPECT_LT(SoundSchritt(0), 1000);
  std::filesystem::remove(out);
  std::filesystem::create_symlink(dir.File("precious.txt"), out);
  const std::vector<int> steps = Steps();
  EXPECT_EQ(steps.back(), 1000);
  EXPECT_TRUE(fixtures::ReadFile(dir.File("precious.txt")) == "my notes") << "written through the link";
  EXPECT_FALSE(std::filesystem::is_symlink(out));
  ExpectCanonical(fixtures::ReadFile(out));

  std::filesystem::remove(out);
  std::filesystem::create_symlink(dir.File("precious.txt"), out);
  EXPECT_EQ(SoundPlay(dir.File("long.wav").c_str(), 0, out.c_str()), 0);
  EXPECT_TRUE(fixtures::ReadFile(dir.File("precious.txt")) == "my notes") << "written through the link";
  EXPECT_TRUE(std::filesystem::is_symlink(out));
  SoundSetPosition(0);
}

}  // namespace
}  // namespace kom
