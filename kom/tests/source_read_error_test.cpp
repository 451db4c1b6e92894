// A song on a disk that fails a read part-way (a stick or share that drops): the decoder tells
// it as an error of the source, never as the song's end, and a decode leaves no short file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "kom/decoder.h"
#include "kom/mp3_stream.h"
#include "kom/tests/sound_fixtures.h"
#include "kom/wav_reader.h"
#include "kom/zrt_kom_sound.h"
#include "platform/fakes/test_fs_mount.h"

namespace kom {
namespace {

using fixtures::TempDir;

constexpr long long kFailsAt = 100000;  // the byte of each file whose reads fail

class FailingSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = std::make_unique<platform::fakes::TestFsMount>(TG_TEST_FS_PROGRAM, dir_.path(),
                                                           platform::fakes::TestFsOptions{
                                                               .readFailsAt = kFailsAt});
    if (disk_->Unavailable()) GTEST_SKIP() << disk_->Why();
    ASSERT_TRUE(disk_->Mounted()) << disk_->Why();
    // Twenty seconds each, far past the failing byte.
    const auto pcm = fixtures::Tone(882000, 2, 44100);
    fixtures::WriteFile(disk_->Backing() + "/song.wav", fixtures::WavBytes(pcm, 44100, 2, 16));
    ASSERT_TRUE(fixtures::EncodeMp3(disk_->Backing() + "/song.mp3", pcm, 44100, 2));
  }
  std::string OnDisk(const std::string& name) const { return disk_->Path() + "/" + name; }

  TempDir dir_;
  std::unique_ptr<platform::fakes::TestFsMount> disk_;
};

// A scan for the exact length that meets the failing read fails the opening; without a scan
// the stream stops at the failure with the error told, its length still the estimate.
TEST_F(FailingSourceTest, AnMp3StreamTellsTheFailedReadAndNeverTakesItForTheEnd) {
  int error = 0;
  EXPECT_EQ(Mp3Stream::Open(OnDisk("song.mp3"), true, kScanBudget, &error), nullptr);
  EXPECT_EQ(error, EIO);

  auto stream = Mp3Stream::Open(OnDisk("song.mp3"), false);
  ASSERT_NE(stream, nullptr);
  const int64_t estimate = stream->LengthBytes();
  ASSERT_GT(estimate, 20 * 176400 * 9 / 10);
  std::vector<uint8_t> buffer(65536);
  int64_t total = 0;
  while (size_t got = stream->Read(buffer.data(), buffer.size())) total += int64_t(got);
  EXPECT_LT(total, estimate / 2);
  EXPECT_EQ(stream->ReadError(), EIO);
  EXPECT_TRUE(stream->AtEnd());
  EXPECT_EQ(stream->LengthBytes(), estimate) << "the failure was taken for the end";
}

TEST_F(FailingSourceTest, AWavStreamTellsTheFailedRead) {
  auto stream = WavStream::Open(OnDisk("song.wav"));
  ASSERT_NE(stream, nullptr);
  std::vector<uint8_t> buffer(65536);
  int64_t total = 0;
  while (size_t got = stream->Read(buffer.data(), buffer.size())) total += int64_t(got);
  EXPECT_LT(total, kFailsAt);
  EXPECT_EQ(stream->ReadError(), EIO);
  EXPECT_TRUE(stream->AtEnd());
}

// The decode to WAV ends, the target (an older file) stays as it was, and the decoder names the
// source as what failed, with the system's words.
TEST_F(FailingSourceTest, ADecodeWhoseSourceFailsKeepsTheOlderFileAndBlamesTheSource) {
  struct Case {
    const char* source;
    int started;  // an MP3 fails already while its length is measured
  };
  for (const Case& test : {Case{"song.wav", 1}, Case{"song.mp3", 0}}) {
    SCOPED_TRACE(test.source);
    const std::string target = dir_.File("older.wav");
    fixtures::WriteFile(target, "an older file");
    ASSERT_EQ(SoundPlay(OnDisk(test.source).c_str(), 0, target.c_str()), test.started);
    for (int i = 0; i < 10000 && test.started == 1; ++i)
      if (SoundSchritt(0) == 1000) break;
    const std::string kept = fixtures::ReadFile(target);
    EXPECT_TRUE(kept == "an older file") << "replaced by " << kept.size() << " bytes";
    char reason[256] = "x";
    EXPECT_EQ(SoundDecodeFailure(reason, sizeof reason), 1);
    EXPECT_STREQ(reason, std::strerror(EIO));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.is_regular_file()) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"older.wav"});
  }
}

}  // namespace
}  // namespace kom
