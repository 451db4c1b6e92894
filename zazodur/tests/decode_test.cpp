// The decode job on the fake channel: pairs, skipped entries, progress, a stop in the middle and
// the decoder's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "jobs/write_failures.h"
#include "platform/files/text_file.h"
#include "zazodur/tests/worker_fixture.h"

namespace zazodur {
namespace {

namespace fs = std::filesystem;
using testing::Job;

class DecodeTest : public testing::WorkerFixture {
 protected:
  std::string Source(const std::string& name, const std::string& bytes = "ID3 mp3 data") {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    return folder_ + "/" + name;
  }
  // Records the job's progress as each status cycle sees it.
  void WatchProgress() {
    kom_.beforeJobSlotRead = [this] { progress_.push_back(State().workerProgress); };
  }
  std::vector<int> progress_;
};

TEST_F(DecodeTest, AnOddEntryHasNoTargetAndCountsAsHalfAPairRoundedToEven) {
  const std::string a = Source("a.mp3"), b = Source("b.mp3");
  WatchProgress();
  Post(Job(12, {{"command", "decode"}, {"file000", a}, {"file001", folder_ + "/a.wav"}, {"file002", b}}));
  Ticks(1);
  EXPECT_EQ(kom_.Count("SoundPlay"), 1);
  EXPECT_EQ(kom_.Count("SoundPlay " + a + ",0," + folder_ + "/a.wav"), 1);
  EXPECT_TRUE(fs::exists(folder_ + "/a.wav"));
  EXPECT_EQ(State().pairCount, 2);  // 3 entries: 1.5 pairs, rounded to even
  EXPECT_EQ(State().pairIndex, 2);
  EXPECT_EQ(Status().word, "decode");
  EXPECT_EQ(Status().progress, 1000);
  // The first pair takes the job towards 500 (in blocks of 300 per mille of the file, halved);
  // the end jumps to 1000.
  EXPECT_NE(std::find(progress_.begin(), progress_.end(), 450), progress_.end());
  for (int p : progress_) EXPECT_TRUE(p <= 500 || p == 1000) << p;
  for (size_t i = 1; i < progress_.size(); ++i) EXPECT_GE(progress_[i], progress_[i - 1]);
}

TEST_F(DecodeTest, PairsThatCannotBeDecodedAreSkipped) {
  const std::string good = Source("good.mp3"), empty = Source("empty.mp3", "");
  std::ofstream(folder_ + "/kept.wav") << "old";
  Post(Job(13, {{"command", "decode"},
                {"file000", good}, {"file001", ""},                           // no target
                {"file002", empty}, {"file003", folder_ + "/kept.wav"},       // empty source
                {"file004", folder_ + "/none.mp3"}, {"file005", folder_ + "/n.wav"},  // missing
                {"file006", good}, {"file007", folder_ + "/good.wav"}}));
  Ticks(1);
  // The empty target also ends the entries: only the first pair is looked at, and skipped.
  EXPECT_EQ(kom_.Count("SoundPlay"), 0);
  EXPECT_EQ(State().pairCount, 0);
  EXPECT_EQ(Status().progress, 1000);

  kom_.ClearCalls();
  Post(Job(14, {{"command", "decode"},
                {"file000", empty}, {"file001", folder_ + "/kept.wav"},
                {"file002", folder_ + "/none.mp3"}, {"file003", folder_ + "/n.wav"},
                {"file004", good}, {"file005", folder_ + "/good.wav"}}));
  Ticks(1);
  EXPECT_EQ(kom_.Count("SoundPlay"), 1);
  EXPECT_EQ(kom_.Count("SoundPlay " + good), 1);
  EXPECT_EQ(std::ifstream(folder_ + "/kept.wav").rdbuf()->sgetc(), 'o');  // untouched
  EXPECT_FALSE(fs::exists(folder_ + "/n.wav"));
  EXPECT_EQ(State().pairIndex, 3);
}

TEST_F(DecodeTest, AFileTheDecoderCannotOpenIsSkipped) {
  const std::string a = Source("a.mp3");
  kom_.soundPlayResult = 0;
  Post(Job(15, {{"command", "decode"}, {"file000", a}, {"file001", folder_ + "/a.wav"}}));
  Ticks(1);
  EXPECT_EQ(kom_.schrittCalls, 0);
  EXPECT_EQ(State().stepProgress, 1000);
  EXPECT_EQ(Status().progress, 1000);
  EXPECT_LT(host_.endCode, 0);
}

TEST_F(DecodeTest, ADecoderFaultEndsTheWorker) {
  const std::string a = Source("a.mp3");
  kom_.soundPlayResult = 2000;
  Post(Job(16, {{"command", "decode"}, {"file000", a}, {"file001", folder_ + "/a.wav"}}));
  Ticks(1);
  EXPECT_EQ(host_.endCode, Worker::kFatalExitCode);
  EXPECT_EQ(kom_.slots[kStatusSlot], "?");
}

TEST_F(DecodeTest, DecodingTakesThreeBlocksPerCycleAndClosesTheTarget) {
  const std::string a = Source("a.mp3");
  kom_.decodeStep = 50;  // twenty blocks
  int cycles = 0;
  kom_.beforeJobSlotRead = [&] { ++cycles; };
  Post(Job(17, {{"command", "decode"}, {"file000", a}, {"file001", folder_ + "/a.wav"}}));
  Ticks(1);
  EXPECT_FALSE(kom_.decoding);
  // 7 passes of three steps reach 1000 (the last block finishes early), then the closing step.
  EXPECT_EQ(kom_.schrittCalls, 7 * 3 + 1);
  EXPECT_GE(cycles, 7);
}

TEST_F(DecodeTest, AStopInTheMiddleDeletesTheHalfWrittenTarget) {
  const std::string a = Source("a.mp3"), b = Source("b.mp3");
  kom_.decodeStep = 10;
  kom_.beforeJobSlotRead = [&] {
    if (kom_.schrittCalls == 9) kom_.slots[kJobSlot] = Job(19, {{"command", "stop"}});
  };
  Post(Job(18, {{"command", "decode"}, {"file000", a}, {"file001", folder_ + "/a.wav"},
                {"file002", b}, {"file003", folder_ + "/b.wav"}}));
  Ticks(1);
  EXPECT_FALSE(fs::exists(folder_ + "/a.wav"));
  EXPECT_FALSE(kom_.decoding);  // the library was told to close the file
  EXPECT_EQ(kom_.Count("SoundPlay"), 1);  // the second pair never starts
  EXPECT_EQ(State().workerProgress, 1000);
  EXPECT_EQ(Status().word, "stop");
  EXPECT_EQ(Status().jobNumber, 19);
}

// The decoder tells which side failed it, and why: a target the disk refuses or cannot take is
// a write failure naming the target, a source that fails to be read one naming the source;
// either way the older file stays, and the box gets the system's words.
TEST_F(DecodeTest, TheSideTheDecoderNamesIsReportedWithItsReason) {
  const std::string a = Source("a.mp3"), target = folder_ + "/a.wav";
  const struct {
    const char* name;
    int started, failAt, side;
    std::string reason;
    int error;
    std::string named;
  } cases[] = {
      {"a target the disk refuses", 0, 100000, kDecodeTargetFailed, "Read-only file system", 10, target},
      {"a source that cannot be opened", 0, 100000, kDecodeSourceFailed, "Input/output error", 11, a},
      {"a disk that fills midway", 1, 300, kDecodeTargetFailed, "No space left on device", 10, target},
      {"a source that fails midway", 1, 300, kDecodeSourceFailed, "Input/output error", 11, a},
  };
  int number = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(target) << "old";
    kom_.soundPlayResult = c.started;
    kom_.failAt = c.failAt;
    kom_.failSide = kom_.decodeFailureSide = c.side;
    kom_.failReason = kom_.decodeFailureReason = c.reason;
    Post(Job(number, {{"command", "decode"}, {"file000", a}, {"file001", target}}));
    Ticks(1);
    EXPECT_EQ(Status().error, c.error);
    EXPECT_EQ(std::ifstream(target).rdbuf()->sgetc(), 'o');  // the older file stays
    const std::string list = platform::ReadFile(folder_ + "/" + jobs::kWriteFailuresName).value_or("");
    const std::vector<jobs::WriteFailure> expected{{c.named, c.reason}};
    EXPECT_EQ(jobs::ReadWriteFailures(list, number), expected) << list;
    ++number;
  }
}

TEST(WorkerProgress, RaiseProgressNeverLowersAndRoundsHalvesToEven) {
  const struct { int before, index, count, step, after; } cases[] = {
      {0, 0, 2, 500, 250}, {0, 1, 2, 1000, 1000}, {600, 0, 2, 500, 600}, {0, 0, 0, 500, 0},
      {0, 0, 8, 4, 0},     {0, 0, 8, 12, 2},      {0, 1, 3, 0, 333},     {0, 2, 3, 1, 667}};
  for (const auto& c : cases) {
    int progress = c.before;
    RaiseProgress(progress, c.index, c.count, c.step);
    EXPECT_EQ(progress, c.after) << c.index << " " << c.count << " " << c.step;
  }
}

}  // namespace
}  // namespace zazodur
