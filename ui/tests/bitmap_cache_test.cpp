/*
 * Checks how bitmap files turn into shared pixels. ReadBmpFile gives the rows as stored, while
 * BitmapImage::Load goes through BitmapCache, which turns them top-down and shares one pixel block
 * among images of the same path until the entry ends. The tests write files into the fixture's
 * temporary folder, load them and compare pixels with Marker, a colour made from x and y. A
 * rejected file has to leave an empty image, no cache entry and a "missing" line on stdout.
 * Numbered frame sequences and the row flip alone come last.
 */
#include "ui/bitmap_cache.h"

#include <gtest/gtest.h>

#include "ui/bitmap_image.h"
#include "ui/tests/test_images.h"

namespace ui {
namespace {

using test::Bgr;
using test::Marker;
using test::PixelAt;

class BitmapFiles : public ::testing::Test {
 protected:
  // Returns the full path, which is also the name the cache knows the file by. A second call with
  // the same name replaces the file, which the sharing test uses to change it on disk.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    test::WriteBytes(path, bytes);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(BitmapFiles, ReadingKeepsTheFileOrderAndTheCacheTurnsItTopDown) {
  const std::string path = Write("three.bmp", test::BmpBytes(2, 3, Marker));
  auto raw = ReadBmpFile(path);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->width, 2);
  EXPECT_EQ(raw->height, 3);
  // Two pixels take 6 bytes, padded to 8 per row, and 3 rows make 24.
  EXPECT_EQ(raw->byte_size, 24);
  EXPECT_EQ(raw->pixels[0], Marker(0, 2).b);  // bottom row first, as stored

  BitmapImage image;
  ASSERT_TRUE(image.Load(path));
  // The pixels are shared with the cache entry, so the image does not count as their owner.
  EXPECT_FALSE(image.OwnsPixels());
  EXPECT_EQ(image.FileName(), path);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelAt(image, x, y), Marker(x, y)) << x << "," << y;
}

// A BMP marks top-down rows by a negative height. The image must report 4 all the same, and its
// rows must not be turned over once more.
TEST_F(BitmapFiles, TopDownFilesShowTheRightWayUp) {
  const std::string path = Write("topdown.bmp", test::BmpBytes(3, 4, Marker, /*top_down=*/true));
  BitmapImage image;
  ASSERT_TRUE(image.Load(path));
  EXPECT_EQ(image.Height(), 4);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(PixelAt(image, 1, y), Marker(1, y)) << y;
}

TEST_F(BitmapFiles, ImagesOfOneNameShareUntilTheEntryEnds) {
  const std::string path = Write("shared.bmp", test::BmpBytes(2, 2, Marker));
  BitmapImage first, second, third;
  ASSERT_TRUE(first.Load(path));
  ASSERT_TRUE(second.Load(path));
  EXPECT_EQ(first.Pixels(), second.Pixels());
  EXPECT_TRUE(BitmapCache::Contains(path));

  // The file changes on disk; freeing one image ends the entry, the other keeps its pixels.
  Write("shared.bmp", test::BmpBytes(2, 2, [](int, int) { return Bgr{1, 2, 3}; }));
  // Freeing one image drops the entry for the path although second still uses the pixels; the
  // shared pointer keeps them alive for second.
  first.Free();
  EXPECT_FALSE(BitmapCache::Contains(path));
  EXPECT_EQ(PixelAt(second, 1, 1), Marker(1, 1));
  EXPECT_EQ(first.FileName(), path);  // the name stays after Free

  ASSERT_TRUE(third.Load(path));  // read anew
  // second still holds the old block, so a new one cannot have the same address and the comparison
  // is reliable.
  EXPECT_NE(third.Pixels(), second.Pixels());
  EXPECT_EQ(PixelAt(third, 1, 1), (Bgr{1, 2, 3}));
}

TEST_F(BitmapFiles, ReleasedPixelsAreFreedWithTheirLastImage) {
  const std::string path = Write("once.bmp", test::BmpBytes(2, 2, Marker));
  // A weak pointer watches the block without keeping it alive. After Release the image is its last
  // holder, so the end of the inner scope must free it.
  std::weak_ptr<uint8_t[]> pixels;
  {
    BitmapImage image;
    ASSERT_TRUE(image.Load(path));
    pixels = image.SharedPixels();
    BitmapCache::Release(path);
    EXPECT_FALSE(pixels.expired());  // still shown
  }
  EXPECT_TRUE(pixels.expired());
}

TEST_F(BitmapFiles, AMissingFileIsReportedAtEveryLoad) {
  const std::string path = dir_.File("nothing.bmp");
  BitmapImage image;
  // Starts with a picture in the image, to show that a failed load empties it instead of leaving
  // the old pixels.
  test::Fill(image, 2, 2, {});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(image.Load(path));
  EXPECT_FALSE(image.Load(path));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string line = "bitmap " + path + " missing \n";
  // Two equal lines: the failure is not remembered, so the second load tries the file again and
  // reports again.
  EXPECT_EQ(out, line + line);
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.FileName(), "");
  EXPECT_FALSE(BitmapCache::Contains(path));
}

// Each fixture breaks one rule; every one loads as missing, without reading outside the file.
TEST_F(BitmapFiles, MalformedFilesLoadAsMissing) {
  const std::string good = test::BmpBytes(4, 3, Marker);
  // Changes a copy of the good file, so a case differs from a loadable one only in the field it
  // patches. The numbers are byte offsets into the BMP headers.
  auto with = [&](auto change) {
    std::string s = good;
    change(s);
    return s;
  };
  // Some cases guard arithmetic. 30000 x 30000 pixels need 2.7 billion bytes, more than a signed
  // 32-bit count holds; the lowest negative height has no positive counterpart; height -4 asks for
  // four rows of 12 bytes where three are stored. "truncated rows" loses 13 bytes, one whole row
  // and a byte more.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 54)},
      {"truncated rows", good.substr(0, good.size() - 13)},
      {"short header", good.substr(0, 30)},
      {"bad signature", with([](std::string& s) { s[0] = 'P'; })},
      {"8-bit", with([](std::string& s) { test::Put16(s, 28, 8); })},
      {"32-bit", with([](std::string& s) { test::Put16(s, 28, 32); })},
      {"run-length compressed", with([](std::string& s) { test::Put32(s, 30, 1); })},
      {"two planes", with([](std::string& s) { test::Put16(s, 26, 2); })},
      {"core header", with([](std::string& s) { test::Put32(s, 14, 12); })},
      {"data inside the header", with([](std::string& s) { test::Put32(s, 10, 20); })},
      {"data beyond the file", with([](std::string& s) { test::Put32(s, 10, 0xFFFFFF00u); })},
      {"huge width", with([](std::string& s) { test::Put32(s, 18, 100000); })},
      {"huge height", with([](std::string& s) { test::Put32(s, 22, 0x7FFFFFFF); })},
      {"large sides, tiny file", with([](std::string& s) { test::Put32(s, 18, 30000), test::Put32(s, 22, 30000); })},
      {"lowest negative height", with([](std::string& s) { test::Put32(s, 22, 0x80000000u); })},
      {"negative height too tall", with([](std::string& s) { test::Put32(s, 22, static_cast<uint32_t>(-4)); })},
      {"zero width", with([](std::string& s) { test::Put32(s, 18, 0); })},
      {"negative width", with([](std::string& s) { test::Put32(s, 18, static_cast<uint32_t>(-4)); })},
      {"zero height", with([](std::string& s) { test::Put32(s, 22, 0); })},
  };
  for (const auto& c : cases) {
    // All cases reuse one path, so an entry left behind by one of them would show up in the
    // Contains check.
    const std::string path = Write("bad.bmp", c.bytes);
    BitmapImage image;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image.Load(path)) << c.name;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "bitmap " + path + " missing \n") << c.name;
    EXPECT_TRUE(image.Empty()) << c.name;
    EXPECT_FALSE(BitmapCache::Contains(path)) << c.name;
  }
}

TEST_F(BitmapFiles, ALastRowWithoutItsPaddingStillReads) {
  std::string bytes = test::BmpBytes(1, 2, Marker);  // stride 4: one byte of padding per row
  bytes.pop_back();
  BitmapImage image;
  ASSERT_TRUE(image.Load(Write("unpadded.bmp", bytes)));
  EXPECT_EQ(PixelAt(image, 0, 0), Marker(0, 0));
  // The file stores the bottom row first, so its last row is image row 0 and the byte cut off is
  // the fourth of that row.
  EXPECT_EQ(image.Row(0)[3], 0);  // the missing padding is zero, not uninitialised
}

TEST_F(BitmapFiles, LongerHeadersAreAccepted) {
  // A 108-byte header: pixels further on, named by the data offset.
  std::string bytes = test::BmpBytes(2, 2, Marker);
  // The usual header has 40 bytes, so 68 more make 108. The pixels move from offset 54 to 122, and
  // a reader that assumed 54 would take the zeros for pixels.
  bytes.insert(54, std::string(68, '\0'));
  test::Put32(bytes, 14, 108);
  test::Put32(bytes, 10, 122);
  BitmapImage image;
  ASSERT_TRUE(image.Load(Write("v4.bmp", bytes)));
  EXPECT_EQ(PixelAt(image, 1, 0), Marker(1, 0));
}

TEST_F(BitmapFiles, SequencesStackNumberedFrames) {
  for (int n = 7; n <= 9; ++n)
    Write("anim00" + std::to_string(n) + ".bmp",
          test::BmpBytes(3, 2, [n](int, int) { return Bgr{static_cast<uint8_t>(n), 0, 0}; }));
  BitmapImage strip;
  // Reads anim007 to anim009: fill character, digits, extension, first number, count. The result 2
  // is the height of one frame, not the number of frames.
  EXPECT_EQ(strip.LoadSequence(dir_.File("anim"), '0', 3, "bmp", 7, 3), 2);
  ASSERT_EQ(strip.Width(), 3);
  ASSERT_EQ(strip.Height(), 6);
  // Row 2 * i + 1 is the lower row of frame i, so rows 1, 3 and 5 hold blue 7, 8 and 9.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PixelAt(strip, 2, 2 * i + 1).b, 7 + i) << i;
  EXPECT_FALSE(BitmapCache::Contains(dir_.File("anim009.bmp")));  // each frame released

  testing::internal::CaptureStdout();
  // Only a missing first frame makes the sequence fail. Here frames 8 and 9 fill rows 0 to 3, and
  // rows 4 and 5 belong to the missing frame 10.
  EXPECT_EQ(strip.LoadSequence(dir_.File("anim"), '0', 3, "bmp", 8, 3), 2);  // frame 10 missing
  EXPECT_NE(testing::internal::GetCapturedStdout().find("anim010.bmp missing"), std::string::npos);
  EXPECT_EQ(PixelAt(strip, 0, 5), (Bgr{}));  // its band stays black

  testing::internal::CaptureStdout();
  EXPECT_EQ(strip.LoadSequence(dir_.File("anim"), '0', 3, "bmp", 1, 3), 0);  // first missing
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(strip.Empty());
  // Even with a count of 0 the frame height is returned, though the strip itself has no rows.
  EXPECT_EQ(strip.LoadSequence(dir_.File("anim"), '0', 3, "bmp", 7, 0), 2);  // no frames
  EXPECT_EQ(strip.Height(), 0);
}

TEST(BitmapData, FlipExchangesRowsAndKeepsTheMiddle) {
  BitmapData data;
  data.width = 1, data.height = 3, data.byte_size = 12;
  data.pixels = std::make_shared<uint8_t[]>(12);
  // One pixel is 3 bytes padded to 4, so the rows begin at bytes 0, 4 and 8. They hold 1, 2, 3
  // before the flip and 3, 2, 1 after it.
  for (int r = 0; r < 3; ++r) data.pixels[r * 4] = static_cast<uint8_t>(r + 1);
  data.FlipRows();
  EXPECT_EQ(data.pixels[0], 3);
  EXPECT_EQ(data.pixels[4], 2);
  EXPECT_EQ(data.pixels[8], 1);
}

}  // namespace
}  // namespace ui
