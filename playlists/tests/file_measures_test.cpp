// Sizes and playing times of a playlist's files, with a source of times or the sound library's.
#include "playlists/file_measures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playlists/tests/playlist_fixture.h"

namespace {

using playlists::FileMeasure;
using playlists::MeasureFile;

int asked = 0;
// A time told by the path's length; counts the calls.
int32_t LengthTimesTen(const char* path) {
  ++asked;
  return int32_t(std::string(path).size() * 10);
}

// With a source, the size comes from stat and the time from the source, asked only when wanted.
TEST(MeasureFile, ASourceGivesTheTimeAndStatTheSize) {
  playlists::test::ScratchFolder folder;
  const std::string file = folder.Write("a.mp3", "abcde"), missing = folder.Path() + "/none.mp3";
  struct Case {
    std::string path;
    bool timed;
    uint64_t bytes;
    int32_t ms;
    int asked;
  } cases[] = {
      {file, true, 5, int32_t(file.size() * 10), 1},
      {file, false, 5, 77, 0},  // a time known already stays
      {missing, true, 0, int32_t(missing.size() * 10), 1},
      {"D:/Track02.CDA", true, 0, 140, 1},
  };
  for (const Case& c : cases) {
    asked = 0;
    FileMeasure measure{c.timed, 77, 99};
    MeasureFile(c.path, measure, &LengthTimesTen);
    EXPECT_EQ(measure.bytes, c.bytes) << c.path;
    EXPECT_EQ(measure.ms, c.ms) << c.path;
    EXPECT_EQ(asked, c.asked) << c.path;
  }
}

// Without a source the sound library measures: a WAV of 1.5 s, a text file that plays nothing.
TEST(MeasureFile, WithoutASourceTheSoundLibraryMeasures) {
  playlists::test::ScratchFolder folder;
  const std::string wav = playlists::test::SilentWav();
  const std::pair<std::string, FileMeasure> cases[] = {
      {folder.Write("tone.wav", wav), {true, 1500, wav.size()}},
      {folder.Write("notes.mp3", "no sound here"), {true, 0, 13}},
      {folder.Path() + "/none.mp3", {true, 0, 0}},
      {folder.Write("known.wav", wav), {false, 42, wav.size()}},  // only sized
  };
  for (const auto& [path, expected] : cases) {
    FileMeasure measure{expected.timed, 42, 99};
    MeasureFile(path, measure, nullptr);
    EXPECT_EQ(measure.bytes, expected.bytes) << path;
    EXPECT_EQ(measure.ms, expected.ms) << path;
  }
}

}  // namespace
