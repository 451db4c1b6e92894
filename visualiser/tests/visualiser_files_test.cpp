// Palette, colour table, mask, pictures and the picture list; the BMP reader under them.
#include <cstring>

#include "visualiser/bmp_reader.h"
#include "visualiser/renderer_state.h"
#include "visualiser/tests/visualiser_fixtures.h"

namespace visualiser {
namespace {

using testing::MakeBmp;

// Writes small files into the temporary folder, runs one loader at a time and checks both the
// loaded data and what survives a bad file. The loaders share the renderer's context and its error
// text, so a test sees what earlier loads and Setup left there. Setup itself runs in an empty
// folder and therefore already leaves the colour table's error. The BMP tests need no renderer:
// they build files in memory with MakeBmp and pass them straight to DecodeBmp.
class Files : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    renderer.Setup(0, 0, 0, 145, 95, 145, 95);
  }
  EffectContext& c() { return renderer.Context(); }
  WarpEffect& w() { return renderer.Warp(); }
  AnimationRenderer renderer;
};

TEST_F(Files, AShortPaletteReplacesOnlyItsFirstEntries) {
  // 300 bytes make 100 triples, entries 0 to 99. Entry 100 keeps its default grey, 255 - 100 =
  // 155.
  WriteBytes("p.raw", std::vector<uint8_t>(300, 7));
  c().paletteFileName = "p.raw";
  w().LoadPalette(c());
  EXPECT_EQ(c().palette[99].blue, 7);
  EXPECT_EQ(c().palette[100].red, 155);
  // The grey default is written before the file is opened, so a missing file also wipes the 7s
  // loaded above.
  c().paletteFileName = "missing.raw";
  w().LoadPalette(c());
  EXPECT_EQ(c().palette[0].green, 255);
}

TEST_F(Files, ColourTableCountIsTheWholeTriplesRead) {
  struct Case {
    size_t bytes;
    int32_t count;
  };
  // 12288 bytes are exactly 4096 triples and longer files are cut there. 31 bytes give 10 entries,
  // the odd byte being dropped; an empty file opens without error and gives 0.
  for (const Case& k : {Case{12288, 4096}, Case{20000, 4096}, Case{30, 10}, Case{31, 10}, Case{0, 0}}) {
    WriteBytes("t.raw", std::vector<uint8_t>(k.bytes, 9));
    c().colorTableFileName = "t.raw";
    w().errorText.clear();
    w().LoadColorTable(c());
    EXPECT_EQ(c().colorTableCount, k.count) << k.bytes;
    EXPECT_EQ(w().errorText, "") << k.bytes;
  }
  EXPECT_EQ(c().colorTable[5].red, 255 - 5 / 16);  // the default under an empty file
}

TEST_F(Files, MaskOfAnotherSizeIsReportedAndUsedWhereItOverlaps) {
  // One column too wide. The expected values hold only if rows are read with the file's width of
  // 146 and stored with the area's width of 145: (20, 10) gives 30 and (144, 94) gives 238.
  WriteBytes("GrauRandMaske.bmp", MakeBmp(146, 95, 24, [](int x, int y) { return (x + y) % 256; }));
  w().LoadMask(c());
  EXPECT_EQ(w().errorText, "Auflösung der Stanzmaske paßt nicht");
  EXPECT_EQ(c().punchMask[10 * 145 + 20], 30);
  EXPECT_EQ(c().punchMask[94 * 145 + 144], (144 + 94) % 256);

  // Smaller than the area on both sides: (20, 10) is covered, while row 60 lies below the 50 rows
  // and becomes 0.
  WriteBytes("GrauRandMaske.bmp", MakeBmp(100, 50, 24, [](int, int) { return 200; }));
  w().LoadMask(c());
  EXPECT_EQ(c().punchMask[10 * 145 + 20], 200);
  EXPECT_EQ(c().punchMask[60 * 145 + 20], 0);  // below the file's picture
}

TEST_F(Files, AMaskThatIsNot24BitsOrBrokenLeavesTheMask) {
  WriteBytes("GrauRandMaske.bmp", MakeBmp(145, 95, 24, [](int, int) { return 77; }));
  w().LoadMask(c());
  EXPECT_EQ(w().errorText, "Kann Farbtabelle nicht öffnen!");  // from set-up; the mask fits
  WriteBytes("GrauRandMaske.bmp", MakeBmp(145, 95, 8, [](int, int) { return 3; }));
  w().LoadMask(c());
  EXPECT_EQ(w().errorText, "Maske nicht 24Bit");
  EXPECT_EQ(c().punchMask[500], 77);
  std::vector<uint8_t> cut = MakeBmp(145, 95, 24, [](int, int) { return 5; });
  // Half the file is gone, so the reader returns nothing and LoadMask leaves before it writes to
  // the mask.
  cut.resize(cut.size() / 2);
  WriteBytes("GrauRandMaske.bmp", cut);
  w().LoadMask(c());
  EXPECT_EQ(c().punchMask[500], 77);
}

TEST(PictureList, NamesFollowTheBrandPicture) {
  struct Case {
    std::string text;
    int32_t count;
  };
  // The count includes the brand picture in slot 0, so two names give 3. Empty pieces are skipped:
  // the last text holds a, b and c between five separators and gives 4.
  for (const Case& k : {Case{"a.bmp|b.bmp|", 3}, Case{"a.bmp|b.bmp", 3}, Case{".", 1}, Case{"", 1},
                        Case{"a\r\nb||c\n", 4}}) {
    WarpEffect state;
    state.currentPictureName = "old.bmp";
    ParsePictureList(state, k.text);
    EXPECT_EQ(state.pictureCount, k.count) << k.text;
    EXPECT_EQ(state.pictureList[0], "wubo.bmp");
    EXPECT_TRUE(state.currentPictureName.empty());
  }
  WarpEffect state;
  std::string many;
  for (int i = 0; i < 150; ++i) many += "p" + std::to_string(i) + "|";
  ParsePictureList(state, many);
  EXPECT_EQ(state.pictureCount, 100);
  // Slot 0 is taken, so p0 lands in slot 1 and p98 in slot 99; the remaining names are dropped.
  EXPECT_EQ(state.pictureList[99], "p98");
}

TEST_F(Files, ASmallPictureIsEnlargedToTwoThirdsOfTheLimitingSide) {
  // Values are packed with blue in the low byte: the left half is blue 200 and the right half red
  // 100, which is why bytes 0 and 2 are checked below.
  WriteBytes("pic.bmp", MakeBmp(20, 10, 24, [](int x, int) { return x < 10 ? 0x0000C8 : 0x640000; }));
  w().currentPictureName = "pic.bmp";
  // 2700 / 4096 is about 0.66. The width limits here, so the target is (144 * 2700 + 2048) >> 12 =
  // 95 pixels.
  c().scaleX = c().scaleY = 2700;
  w().LoadPicture(c());
  EXPECT_TRUE(w().pictureLoaded);
  EXPECT_EQ(c().pictureOutWidth, 95);  // 77824 / 819
  EXPECT_EQ(c().pictureOutHeight, 45);
  EXPECT_TRUE(c().picturePixels.empty());
  const uint8_t* left = c().PixelAt(c().pictureFrame, 5, 20);
  const uint8_t* right = c().PixelAt(c().pictureFrame, 90, 20);
  // Rounded-down weights can lose one step: at (5, 20) they add up to 4094 instead of 4096, so 200
  // comes out as 199.
  EXPECT_NEAR(left[0], 200, 1);
  EXPECT_NEAR(right[2], 100, 1);

  // A missing or unusable picture leaves the previous one.
  for (const char* name : {"none.bmp", "thin.bmp"}) {
    // One pixel wide, below the two per side that scaling needs, although the file itself is well
    // formed.
    WriteBytes("thin.bmp", MakeBmp(1, 40, 24, [](int, int) { return 0xFFFFFF; }));
    w().currentPictureName = name;
    w().LoadPicture(c());
    EXPECT_EQ(c().pictureOutWidth, 95) << name;
    EXPECT_NEAR(c().PixelAt(c().pictureFrame, 5, 20)[0], 200, 1) << name;
  }
}

TEST_F(Files, PictureNamesWithBackslashesAreFound) {
  std::filesystem::create_directory("dir");
  WriteBytes("dir/p.bmp", MakeBmp(4, 4, 24, [](int, int) { return 0x101010; }));
  w().currentPictureName = "dir\\p.bmp";
  c().scaleX = c().scaleY = 2700;
  w().LoadPicture(c());
  EXPECT_TRUE(w().pictureLoaded);
}

TEST(BmpReader, DepthsAndRowOrders) {
  // The low byte, blue, is 0x30 + x + 16 * y, so a swapped row or column changes the expected
  // number.
  auto value = [](int x, int y) { return static_cast<uint32_t>(0x102030 + x + 16 * y); };
  for (int depth : {24, 32}) {
    auto picture = DecodeBmp([&] {
      std::vector<uint8_t> b = MakeBmp(3, 2, depth, value);
      return std::string(b.begin(), b.end());
    }());
    ASSERT_TRUE(picture) << depth;
    EXPECT_EQ(picture->depth, depth);
    EXPECT_EQ(picture->pixels[(1 * 3 + 2) * 3], 0x30 + 2 + 16) << depth;  // blue of (2, 1)
  }
  // Five one-byte pixels are padded to a stride of 8, so this also checks that row padding is
  // skipped.
  std::vector<uint8_t> paletted = MakeBmp(5, 3, 8, [](int x, int y) { return x + 10 * y; });
  auto picture = DecodeBmp(std::string(paletted.begin(), paletted.end()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels[(2 * 5 + 4) * 3 + 1], 24);  // grey index 24 at (4, 2)
  // Top-down storage: a negative height.
  std::vector<uint8_t> topDown = MakeBmp(2, 2, 24, value);
  const int32_t minus = -2;
  // Bytes 22 to 25 hold the height. MakeBmp stored row y = 1 first, so its blue, 0x30 + 16, is
  // expected at the top.
  std::memcpy(&topDown[22], &minus, 4);
  picture = DecodeBmp(std::string(topDown.begin(), topDown.end()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels[0], 0x30 + 16);  // the file's first row is now the top
}

TEST(BmpReader, RefusesWhatItCannotReadSafely) {
  std::vector<uint8_t> good = MakeBmp(4, 4, 24, [](int, int) { return 1; });
  auto decode = [](std::vector<uint8_t> b) { return DecodeBmp(std::string(b.begin(), b.end())); };
  // The unchanged file must decode, so that each refusal below can be put down to the one field
  // altered.
  ASSERT_TRUE(decode(good));
  struct Case {
    size_t at;
    uint32_t value;
  };
  for (const Case& k : {Case{10, 1u << 30}, Case{14, 12}, Case{18, 0}, Case{18, 100000},
                        Case{28, 7}, Case{30, 1}, Case{14, 1u << 31}}) {
    std::vector<uint8_t> bad = good;
    // The depth at byte 28 is two bytes wide; writing four would also overwrite the compression
    // field at byte 30 that follows it.
    std::memcpy(&bad[k.at], &k.value, k.at == 28 ? 2 : 4);
    EXPECT_FALSE(decode(bad)) << k.at << " " << k.value;
  }
  good.resize(good.size() - 10);
  EXPECT_FALSE(decode(good));
  EXPECT_FALSE(decode({'B', 'M'}));
}

}  // namespace
}  // namespace visualiser
