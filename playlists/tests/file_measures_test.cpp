// Sizes and playing times of a playlist's files, a long list measured on worker threads.
#include "playlists/file_measures.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "playlists/tests/playlist_fixture.h"

namespace {

using playlists::FileMeasure;
using playlists::MeasureFiles;

// A time told by the path's length; records the threads that were asked for CD tracks and
// every path asked for, so a path asked twice or one not wanted shows.
struct Calls {
  std::mutex lock;
  std::multiset<std::string> paths;
  std::set<std::thread::id> trackThreads;
};
Calls& Recorded() {
  static Calls calls;
  return calls;
}
int32_t LengthTimesTen(const char* path) {
  const std::string text = path;
  std::lock_guard<std::mutex> hold(Recorded().lock);
  Recorded().paths.insert(text);
  if (text.find(".CDA") != std::string::npos) Recorded().trackThreads.insert(std::this_thread::get_id());
  return int32_t(text.size() * 10);
}

TEST(MeasureFiles, ALongListGivesEveryFileItsOwnSizeAndTimeOnce) {
  playlists::test::ScratchFolder folder;
  Recorded().paths.clear();
  Recorded().trackThreads.clear();
  std::vector<FileMeasure> files;
  // Enough files for the workers; every tenth time known already, every fiftieth a CD track.
  for (int i = 0; i < 1500; ++i) {
    if (i % 50 == 7) {
      files.push_back({"D:/Track" + std::to_string(i) + ".CDA", true});
      continue;
    }
    const std::string name = "f" + std::to_string(i) + (i % 2 ? ".mp3" : ".txt");
    files.push_back({folder.Write(name, std::string(size_t(i % 97), 'x')), i % 10 != 3});
  }
  files.push_back({folder.Path() + "/missing.mp3", true});
  // Meanwhile, on this thread: a file told measured already holds its results; CD tracks wait.
  size_t measurable = 0;
  for (const FileMeasure& file : files) measurable += file.path.find(".CDA") == std::string::npos;
  int meanwhileRuns = 0;
  std::thread::id meanwhileThread;
  size_t seenDone = 0, wrongEarly = 0, tracksEarly = 0;
  MeasureFiles(files, &LengthTimesTen, [&](const playlists::MeasuredYet& measured) {
    ++meanwhileRuns;
    meanwhileThread = std::this_thread::get_id();
    std::vector<char> seen(files.size());
    for (size_t pending = measurable; pending > 0; std::this_thread::yield()) {
      for (size_t i = 0; i < files.size(); ++i) {
        if (seen[i] || !measured(i)) continue;
        seen[i] = 1;
        --pending, ++seenDone;
        tracksEarly += i % 50 == 7;
        const bool right = files[i].bytes == (i + 1 < files.size() ? i % 97 : 0) &&
                           files[i].ms == (files[i].timed ? int32_t(files[i].path.size() * 10) : 0);
        wrongEarly += !right;
      }
    }
  });
  EXPECT_EQ(meanwhileRuns, 1);
  EXPECT_EQ(meanwhileThread, std::this_thread::get_id());
  EXPECT_EQ(seenDone, measurable);
  EXPECT_EQ(wrongEarly, 0u);
  EXPECT_EQ(tracksEarly, 0u);

  size_t timed = 0;
  for (size_t i = 0; i + 1 < files.size(); ++i) {
    const FileMeasure& file = files[i];
    const bool track = i % 50 == 7;
    EXPECT_EQ(file.bytes, track ? 0u : i % 97) << file.path;
    EXPECT_EQ(file.ms, file.timed ? int32_t(file.path.size() * 10) : 0) << file.path;
    timed += file.timed;
  }
  EXPECT_EQ(files.back().bytes, 0u);
  EXPECT_EQ(files.back().ms, int32_t(files.back().path.size() * 10));
  // Each wanted time asked once, none that was not wanted, CD tracks on this thread only.
  EXPECT_EQ(Recorded().paths.size(), timed + 1);
  for (const FileMeasure& file : files) EXPECT_EQ(Recorded().paths.count(file.path), file.timed ? 1u : 0u);
  EXPECT_EQ(Recorded().trackThreads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(MeasureFiles, AShortListIsMeasuredHereAndStillRunsTheOtherWork) {
  playlists::test::ScratchFolder folder;
  std::vector<FileMeasure> files = {{folder.Write("a.mp3", "abc"), true}, {"D:/Track02.CDA", true}};
  int meanwhileRuns = 0;
  MeasureFiles(files, &LengthTimesTen, [&](const playlists::MeasuredYet& measured) {
    ++meanwhileRuns;
    EXPECT_TRUE(measured(0) && measured(1)) << "a short list is measured first";
  });
  EXPECT_EQ(meanwhileRuns, 1);
  EXPECT_EQ(files[0].bytes, 3u);
  EXPECT_EQ(files[0].ms, int32_t(files[0].path.size() * 10));
  EXPECT_EQ(files[1].ms, int32_t(files[1].path.size() * 10));
}

}  // namespace
