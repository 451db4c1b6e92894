/*
 * Runs the WAV parser over byte images held in memory, so no test touches the disk. The images
 * come from MakeWav, or from a literal for the three-byte case, and a test that needs a defect
 * edits bytes or shortens the copy. Parse supplies the read callback and passes the image's length
 * as the file size. The expected offsets rest on samples starting at byte 44 when no extra chunk
 * precedes them.
 */
#include "encoder/wav_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "encoder/tests/test_support.h"

namespace {

using enctest::MakeWav;
using enctest::WavSpec;
using zrtmp3enc::WavStatus;

zrtmp3enc::WavParse Parse(const std::vector<uint8_t>& bytes, bool growing = false) {
  zrtmp3enc::ReadAt read = [&bytes](uint64_t offset, void* buffer, size_t length) -> size_t {
    // Past the end the answer is 0, as from a file. This test must precede the subtraction below,
    // which is unsigned and would wrap.
    if (offset >= bytes.size()) return 0;
    size_t n = std::min<size_t>(length, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, n);
    return n;
  };
  return zrtmp3enc::ParseWav(read, bytes.size(), growing);
}

struct FormatCase {
  const char* name;
  WavSpec spec;
  WavStatus status;
};

WavSpec Spec(int channels, int bits, uint16_t format) {
  WavSpec s;
  s.channels = channels;
  s.bits = bits;
  s.format = format;
  s.frames = 100;
  return s;
}

TEST(WavFormat, AcceptsOnly16BitPcmInOneOrTwoChannels) {
  const FormatCase cases[] = {
      {"stereo pcm", Spec(2, 16, 1), WavStatus::kOk},
      {"mono pcm", Spec(1, 16, 1), WavStatus::kOk},
      {"extensible pcm", Spec(2, 16, 0xFFFE), WavStatus::kOk},
      {"8-bit pcm", Spec(2, 8, 1), WavStatus::kNotPcm16},
      {"24-bit pcm", Spec(2, 24, 1), WavStatus::kNotPcm16},
      {"32-bit float", Spec(2, 32, 3), WavStatus::kNotPcm16},
      {"six channels", Spec(6, 16, 1), WavStatus::kNotPcm16},
  };
  for (const FormatCase& c : cases) {
    zrtmp3enc::WavParse p = Parse(MakeWav(c.spec));
    EXPECT_EQ(p.status, c.status) << c.name;
    if (c.status == WavStatus::kOk) {
      EXPECT_EQ(p.layout.channels, c.spec.channels) << c.name;
      EXPECT_EQ(p.layout.sample_rate, 44100u) << c.name;
      // 100 frames of 2-byte samples: 400 bytes in stereo, 200 in mono.
      EXPECT_EQ(p.layout.data_size, 100u * 2 * c.spec.channels) << c.name;
    }
  }
}

TEST(WavFormat, SamplesAreFoundByChunkNotByFixedOffset) {
  WavSpec s = Spec(2, 16, 1);
  s.list_before_data = true;  // an odd-sized chunk with its pad byte
  s.trailing_chunk = true;
  std::vector<uint8_t> bytes = MakeWav(s);
  zrtmp3enc::WavParse p = Parse(bytes);
  ASSERT_EQ(p.status, WavStatus::kOk);
  // The extra chunk adds 8 header bytes and 6 of padded body; without counting the pad, the walk
  // would land one byte early and miss "data".
  EXPECT_EQ(p.layout.data_offset, 44u + 8 + 6);
  EXPECT_EQ(p.layout.data_size, 400u);  // the trailing chunk is not sample data
}

TEST(WavFormat, BrokenFilesAreRefused) {
  std::vector<uint8_t> good = MakeWav(Spec(2, 16, 1));
  std::vector<uint8_t> not_wave = good;
  std::memcpy(not_wave.data() + 8, "AVI ", 4);
  // Ends right after the format chunk (12 + 8 + 16 bytes), leaving no room for another chunk
  // header.
  std::vector<uint8_t> no_data(good.begin(), good.begin() + 36);
  std::vector<uint8_t> short_fmt = good;
  short_fmt[16] = 8;  // "fmt " claims 8 bytes

  EXPECT_EQ(Parse(not_wave).status, WavStatus::kNotWave);
  EXPECT_EQ(Parse({'R', 'I', 'F'}).status, WavStatus::kNotWave);
  EXPECT_EQ(Parse(no_data).status, WavStatus::kNoData);
  EXPECT_NE(Parse(short_fmt).status, WavStatus::kOk);
}

TEST(WavFormat, DataSizeIsClampedToTheFile) {
  std::vector<uint8_t> bytes = MakeWav(Spec(2, 16, 1));
  bytes.resize(44 + 100);  // cut in the middle of the samples
  zrtmp3enc::WavParse p = Parse(bytes);
  ASSERT_EQ(p.status, WavStatus::kOk);
  // The header still claims 400 bytes, but 144 in the file less 44 leaves 100.
  EXPECT_EQ(p.layout.data_size, 100u);
}

TEST(WavFormat, GrowingFileIgnoresTheDataSizeField) {
  std::vector<uint8_t> bytes = MakeWav(Spec(2, 16, 1));
  std::memset(bytes.data() + 40, 0, 4);  // a writer that has not filled in the size yet
  zrtmp3enc::WavParse p = Parse(bytes, true);
  ASSERT_EQ(p.status, WavStatus::kOk);
  EXPECT_EQ(p.layout.data_offset, 44u);
  EXPECT_EQ(p.layout.data_size, 400u);
}

}  // namespace
