#include "platform/windows/cursor_file.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8 & 0xFF);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A 4 x 4 cursor, 24 bits per pixel, hotspot (1, 2): the top row red, the rest blue; the AND
// mask makes the bottom-right pixel transparent.
std::vector<uint8_t> SmallCursor(uint8_t blue = 0xFF) {
  std::vector<uint8_t> dib;
  Put32(dib, 40);
  Put32(dib, 4);
  Put32(dib, 8);  // colour and mask
  Put16(dib, 1);
  Put16(dib, 24);
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  for (int row = 3; row >= 0; --row) {  // bottom up, 12 bytes a row
    for (int x = 0; x < 4; ++x) {
      if (row == 0) dib.insert(dib.end(), {0, 0, 0xFF});
      else dib.insert(dib.end(), {blue, 0, 0});
    }
  }
  for (int row = 3; row >= 0; --row) Put32(dib, row == 3 ? 0x10 : 0);  // bit of x = 3
  std::vector<uint8_t> file;
  Put16(file, 0);
  Put16(file, 2);
  Put16(file, 1);
  file.insert(file.end(), {4, 4, 0, 0});
  Put16(file, 1);
  Put16(file, 2);
  Put32(file, static_cast<uint32_t>(dib.size()));
  Put32(file, 22);
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

void PutChunk(std::vector<uint8_t>& b, const char* tag, const std::vector<uint8_t>& body) {
  PutTag(b, tag);
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}

// Two frames shown in the order 1, 0, 1 with rates 6, 12, 3 jiffies.
std::vector<uint8_t> AnimatedCursor() {
  std::vector<uint8_t> header;
  for (uint32_t v : {36u, 2u, 3u, 0u, 0u, 0u, 0u, 10u, 1u}) Put32(header, v);
  std::vector<uint8_t> rate, seq, frames;
  for (uint32_t v : {6u, 12u, 3u}) Put32(rate, v);
  for (uint32_t v : {1u, 0u, 1u}) Put32(seq, v);
  PutTag(frames, "fram");
  PutChunk(frames, "icon", SmallCursor(0x10));
  PutChunk(frames, "icon", SmallCursor(0x20));
  std::vector<uint8_t> body;
  PutTag(body, "ACON");
  PutChunk(body, "anih", header);
  PutChunk(body, "rate", rate);
  PutChunk(body, "seq ", seq);
  PutChunk(body, "LIST", frames);
  std::vector<uint8_t> file;
  PutChunk(file, "RIFF", body);
  return file;
}

TEST(CursorFileTest, StaticCursorKeepsHotspotColoursAndMask) {
  auto shape = ParseCursor(SmallCursor());
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->frames.size(), 1u);
  const CursorFrame& f = shape->frames[0];
  EXPECT_EQ(f.width, 4);
  EXPECT_EQ(f.height, 4);
  EXPECT_EQ(f.hotX, 1);
  EXPECT_EQ(f.hotY, 2);
  EXPECT_EQ(f.argb[0], 0xFFFF0000u);        // top left red
  EXPECT_EQ(f.argb[4], 0xFF0000FFu);        // second row blue
  EXPECT_EQ(f.argb[15], 0u);                // bottom right masked out
}

TEST(CursorFileTest, AnimatedCursorFollowsItsSequenceAndRates) {
  auto shape = ParseCursor(AnimatedCursor());
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->frames.size(), 3u);
  EXPECT_EQ(shape->frames[0].argb[4], 0xFF000020u);  // frame 1 first
  EXPECT_EQ(shape->frames[1].argb[4], 0xFF000010u);
  EXPECT_EQ(shape->frames[0].duration, 100);
  EXPECT_EQ(shape->frames[1].duration, 200);
  EXPECT_EQ(shape->frames[2].duration, 50);
}

TEST(CursorFileTest, DamagedFilesGiveNoCursor) {
  std::vector<uint8_t> good = SmallCursor();
  std::vector<std::vector<uint8_t>> bad = {
      {},
      std::vector<uint8_t>(good.begin(), good.begin() + 30),  // cut inside the image
      std::vector<uint8_t>(good.begin(), good.end() - 20),    // colour rows missing
  };
  std::vector<uint8_t> huge = good;
  huge[22 + 4] = 0xFF, huge[22 + 5] = 0xFF, huge[22 + 6] = 0xFF, huge[22 + 7] = 0x7F;  // width
  bad.push_back(huge);
  std::vector<uint8_t> badSequence = AnimatedCursor();
  // The first sequence entry (after "seq " and its size) points past the frames.
  for (size_t i = 0; i + 4 < badSequence.size(); ++i)
    if (std::equal(badSequence.begin() + i, badSequence.begin() + i + 4, "seq ")) {
      badSequence[i + 8] = 9;
      break;
    }
  bad.push_back(badSequence);
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(ParseCursor(bad[i]), nullptr) << i;
  EXPECT_EQ(LoadCursorFile("/nonexistent/cursor.cur"), nullptr);
}

}  // namespace
}  // namespace platform
