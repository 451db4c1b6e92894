// Lengths read from the first frames of an MP3 must be the decoder's own, to the sample.
#include "kom/mpeg_length.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <cstring>

#include "kom/tests/sound_fixtures.h"

namespace kom {
namespace {

using fixtures::Mp3Tag;

// The length the decoder gives right after opening the file, without a scan.
int64_t DecoderSamples(const std::string& path) {
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  long rate = 0;
  int channels = 0, encoding = 0;
  off_t samples = -1;
  if (mpg123_open(handle, path.c_str()) == MPG123_OK &&
      mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK) {
    samples = mpg123_length(handle);
  }
  mpg123_close(handle);
  mpg123_delete(handle);
  return samples;
}

std::optional<MpegLength> LengthOf(const std::string& bytes) {
  return PlainMpegLength(
      [&bytes](int64_t offset, unsigned char* out, size_t count) {
        if (offset >= int64_t(bytes.size())) return size_t(0);
        count = std::min(count, bytes.size() - size_t(offset));
        std::memcpy(out, bytes.data() + offset, count);
        return count;
      },
      int64_t(bytes.size()));
}

std::string Id3v2(uint32_t body, unsigned char flags = 0) {
  std::string tag = "ID3\x04" + std::string(1, '\0') + char(flags);
  for (int shift : {21, 14, 7, 0}) tag += char((body >> shift) & 0x7F);
  return tag + std::string(body + ((flags & 0x10) ? 10 : 0), '\0');
}

// Every rate the player takes, both channel counts, low and high bit rates, with and without
// header frames, short and long, tags before and after: read from the header, and the same.
TEST(MpegLength, PlainFilesGiveTheDecodersLength) {
  fixtures::TempDir dir;
  struct Format { int rate, channels, low, high; };
  const Format formats[] = {{44100, 2, 32, 256}, {22050, 1, 8, 64}, {11025, 2, 16, 64}, {8000, 1, 8, 32}};
  const std::string wraps[][2] = {{"", ""},
                                  {Id3v2(3000), ""},
                                  {Id3v2(9000, 0x10), "TAG" + std::string(125, ' ')},
                                  {"", "TAG" + std::string(125, ' ')}};
  int n = 0;
  for (const Format& f : formats) {
    for (Mp3Tag tag : {Mp3Tag::kNone, Mp3Tag::kCbrInfo, Mp3Tag::kVbrXing}) {
      for (int kbps : {f.low, f.high}) {
        const int64_t frames = n % 2 ? f.rate / 3 : 2 * f.rate + 123;
        const std::string plain = dir.File("plain.mp3");
        ASSERT_TRUE(fixtures::EncodeMp3(plain, fixtures::Tone(frames, f.channels, f.rate),
                                        f.rate, f.channels, kbps, tag));
        const auto& [before, after] = wraps[n++ % 4];
        const std::string bytes = before + fixtures::ReadFile(plain) + after;
        const std::string path = dir.File("case" + std::to_string(n) + ".mp3");
        fixtures::WriteFile(path, bytes);
        const std::optional<MpegLength> length = LengthOf(bytes);
        ASSERT_TRUE(length.has_value()) << path;
        EXPECT_EQ(length->samples, DecoderSamples(path)) << path << " " << f.rate << " " << kbps;
        EXPECT_EQ(length->rate, f.rate);
      }
    }
  }
}

// Whatever is not plain is left to the decoder.
TEST(MpegLength, OtherFilesAreLeftToTheDecoder) {
  fixtures::TempDir dir;
  const std::string path = dir.File("a.mp3");
  ASSERT_TRUE(fixtures::EncodeMp3(path, fixtures::Tone(44100, 2, 44100), 44100, 2, 128));
  const std::string song = fixtures::ReadFile(path);
  ASSERT_TRUE(fixtures::EncodeMp3(path, fixtures::Tone(48000, 2, 48000), 48000, 2, 128));
  const std::string resampled = fixtures::ReadFile(path);
  ASSERT_TRUE(fixtures::EncodeMp3(path, fixtures::Tone(44100, 2, 44100), 44100, 2, 128, Mp3Tag::kVbrXing));
  std::string vbri = fixtures::ReadFile(path);
  vbri.replace(36, 4, "VBRI");
  std::string countless = fixtures::ReadFile(path);
  countless[36 + 7] &= ~1;  // the Xing flags without the frame count
  std::string secondCut = song;
  secondCut[418] = 0;  // the frame after the first does not follow

  const std::pair<const char*, std::string> cases[] = {
      {"junk before the first frame", std::string(300, 'j') + song},
      {"a rate the player resamples", resampled},
      {"a VBRI frame", vbri},
      {"a Xing frame without a count", countless},
      {"no second frame", secondCut},
      {"two tags", Id3v2(20) + Id3v2(20) + song},
      {"no audio", std::string(5000, 'x')},
      {"empty", ""}};
  for (const auto& [what, bytes] : cases) EXPECT_FALSE(LengthOf(bytes).has_value()) << what;
}

}  // namespace
}  // namespace kom
