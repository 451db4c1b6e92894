/*
 * Drives IsoBurn on one thread with a hand-moved clock, so a burn happens only when a test lets
 * the timer run. The fixture hands it fake disc routines and a fake host whose lambdas read and
 * write the fixture's fields; a test sets those fields, calls the members in a client's order,
 * ticks, and then looks at the recorded writes and the result file. Init loads the form and
 * empties the list, Namen and AddFiles fill in the job, and BurnStart merely arms it for the next
 * tick.
 */
#include "isoburn/iso_burn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/fakes/scratch_folder.h"
#include "platform/files/text_file.h"

namespace isoburn {
namespace {

// One write as the routine received it; volumeName is a copy taken before the fake changes the
// caller's string.
struct WriteCall {
  std::string list;
  std::string volumeName;
  std::int32_t flags;
};

class IsoBurnTest : public ::testing::Test {
 protected:
  IsoBurnTest() : loop_(clock_) {}

  // Fake routines that record their calls; size and speed as the test sets them.
  DataCdRoutines Routines() {
    // The lambdas read the fields when they are called, so a test may set size_, speed_ or
    // writeResult_ after Make.
    DataCdRoutines routines;
    routines.getDirsSize = [this](const std::string& list, std::int32_t) {
      sizeLists_.push_back(list);
      return size_;
    };
    routines.getWriterSpeed = [this] { return speed_; };
    routines.writeDirs = [this](const std::string& list, std::string& volumeName, std::int32_t flags) {
      writes_.push_back({list, volumeName, flags});
      if (!renameTo_.empty()) volumeName = renameTo_;
      // Flipping the flag inside the write lets IsoBurn find its client present before the write
      // and gone after it.
      if (goneDuringWrite_) clientGone_ = true;
      return writeResult_;
    };
    return routines;
  }

  // Replaces the previous object, so a reference from an earlier Make must not be used afterwards.
  IsoBurn& Make(DataCdRoutines routines) {
    burn_ = std::make_unique<IsoBurn>(
        loop_, std::move(routines),
        IsoBurnHost{[this] { return folder_.Path() + "/"; }, [] { return 4711; },
                    [this] { ended_ = true; }, [this] { return clientGone_; }});
    return *burn_;
  }
  IsoBurn& Make() { return Make(Routines()); }

  // Lets the 300 ms timer run `ticks` times.
  void Tick(int ticks = 1) {
    // The clock moves one interval per pump, so each round makes the timer due once.
    for (int i = 0; i < ticks; ++i) {
      clock_.Advance(IsoBurn::kTimerInterval);
      loop_.PumpOnce();
    }
  }

  std::optional<std::string> Result() { return platform::ReadFile(folder_ / "burnfertig.tmp"); }

  // Order matters: loop_ is built on clock_, and burn_, declared after clock, loop and folder, is
  // destroyed before them.
  platform::ManualClock clock_;
  platform::FormLoop loop_;
  platform::fakes::ScratchFolder folder_;
  std::unique_ptr<IsoBurn> burn_;
  std::int64_t size_ = 0;
  std::int32_t speed_ = 0;
  std::int32_t writeResult_ = 1;
  std::string renameTo_;
  std::vector<std::string> sizeLists_;
  std::vector<WriteCall> writes_;
  bool ended_ = false;
  bool clientGone_ = false;
  bool goneDuringWrite_ = false;
};

TEST_F(IsoBurnTest, SimpleMembersAnswerFixedValues) {
  IsoBurn& burn = Make();
  EXPECT_EQ(burn.AX_Test(), "hallo");
  EXPECT_EQ(burn.AX_Exe_ID(), 4711);
  EXPECT_EQ(burn.IsoBurn_GetFortschritt(), 0);
  EXPECT_FALSE(burn.IsoBurn_Init());
}

TEST_F(IsoBurnTest, IncWrapsToZeroAtTheLargestValue) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 1}, {-1, 0}, {41, 42}, {2147483646, 2147483647}, {2147483647, 0}, {-2147483647 - 1, -2147483647}};
  // The largest value goes to 0 instead of overflowing; the smallest is written as -2147483647 - 1
  // because its digits alone do not fit an int.
  for (auto [wert, expected] : cases) EXPECT_EQ(IsoBurn::IsoBurn_Inc(wert), expected) << wert;
}

TEST_F(IsoBurnTest, AddedPathsReachTheRoutinesNulSeparatedWithOneMoreNul) {
  IsoBurn& burn = Make();
  burn.IsoBurn_Init();
  EXPECT_FALSE(burn.IsoBurn_AddFiles("C:\\a", "ignored"));
  EXPECT_FALSE(burn.IsoBurn_AddFiles("D:\\", ""));
  // The explicit length keeps the embedded NULs: "C:\a" and its NUL are 5 bytes, "D:\" and its NUL
  // are 4, together 9. The routines get 10, with the closing NUL added.
  EXPECT_EQ(burn.BurnList(), std::string("C:\\a\0D:\\\0", 9));
  speed_ = 1;
  burn.IsoBurn_Wielange(0);
  burn.IsoBurn_BurnStart(0);
  Tick();
  ASSERT_EQ(sizeLists_.size(), 1u);
  EXPECT_EQ(sizeLists_[0], std::string("C:\\a\0D:\\\0\0", 10));
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].list, std::string("C:\\a\0D:\\\0\0", 10));
}

// A verdict nobody waits for could only land on the next burn's list of the same name: once the
// client has gone, before or during the write, none is written; a burn not yet begun is not.
TEST_F(IsoBurnTest, ABurnWhoseClientHasGoneLeavesNoVerdict) {
  const struct {
    bool goneBefore, goneDuring;
    size_t writes;
  } cases[] = {{true, false, 0}, {false, true, 1}};
  for (const auto& c : cases) {
    writes_.clear();
    IsoBurn& burn = Make();
    burn.IsoBurn_Init();
    burn.IsoBurn_AddFiles("/music", "");
    burn.IsoBurn_BurnStart(0);
    // Set between arming and the tick, so the timer is what notices the absence; it also clears
    // the flag left by the case before.
    clientGone_ = c.goneBefore;
    goneDuringWrite_ = c.goneDuring;
    Tick();
    EXPECT_EQ(writes_.size(), c.writes) << c.goneBefore;
    EXPECT_FALSE(Result()) << c.goneBefore;
    EXPECT_FALSE(burn.Busy()) << c.goneBefore;
  }
}

TEST_F(IsoBurnTest, InitEmptiesTheList) {
  IsoBurn& burn = Make();
  burn.IsoBurn_AddFiles("/old", "");
  burn.IsoBurn_Init();
  EXPECT_EQ(burn.BurnList(), "");
}

TEST_F(IsoBurnTest, EstimateFollowsWriterSpeedAndSpeedCode) {
  struct Case {
    std::int32_t code, writerSpeed;
    std::int64_t size;
    std::int32_t expected;
  };
  // The estimate is 360000/speed + size/(150*speed), rounded to an integer. For code 2 and size
  // 300000 that is 180000 + 1000 = 181000. A negative writer speed gives -1 before any code is
  // considered.
  const Case cases[] = {
      {2, 8, 300000, 181000},    // the code replaces the writer's speed
      {0, 8, 300000, 45250},     // 360000/8 + 300000/1200
      {4, -1, 300000, -1},       // no writer, whatever the code
      {0, -3, 0, -1},
      {0, 0, 300000, 0},         // no division by a speed of 0
      {3, 1, 75, 360000},        // 3 is no code; 360000.5 rounds to even
      {1, 1, 225, 360002},       // 360001.5 rounds to even
      {0, 1, 0, 360000},
      {0, 2, 700LL * 1024 * 1024, 2626677},  // sizes beyond 32 bits of products stay exact
  };
  for (const Case& c : cases) {
    IsoBurn& burn = Make();
    speed_ = c.writerSpeed;
    size_ = c.size;
    burn.IsoBurn_Namen("CD", c.code);
    EXPECT_EQ(burn.IsoBurn_Wielange(0), c.expected) << c.code << " " << c.writerSpeed << " " << c.size;
  }
}

TEST_F(IsoBurnTest, EstimateWithoutRoutinesUsesOnlyTheSpeedCode) {
  IsoBurn& burn = Make(DataCdRoutines{});
  EXPECT_EQ(burn.IsoBurn_Wielange(0), 0);
  burn.IsoBurn_Namen("CD", 2);
  // With no routine to give a size, only the fixed part is left: 360000/2 = 180000.
  EXPECT_EQ(burn.IsoBurn_Wielange(0), 180000);
}

TEST_F(IsoBurnTest, ArmedBurnIsTakenOnceByTheTimerAndReportsOk) {
  IsoBurn& burn = Make();
  burn.IsoBurn_Init();
  burn.IsoBurn_Namen("MUSIK", 4);
  burn.IsoBurn_AddFiles("/stage", "");
  burn.IsoBurn_BurnStart(1);
  EXPECT_TRUE(burn.StartArmed());
  EXPECT_FALSE(Result().has_value());  // the call only arms the timer
  // Two ticks more than the burn needs: a burn that stayed armed would be written again.
  Tick(3);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].volumeName, "MUSIK");
  // The routine gets 9, the 1 passed to BurnStart joined with a further bit, 8.
  EXPECT_EQ(writes_[0].flags, 1 | 8);
  EXPECT_EQ(Result(), "ok");
  EXPECT_FALSE(burn.StartArmed());
}

TEST_F(IsoBurnTest, FailedOrUnboundWriteReportsNotOkReplacingAnOldFile) {
  for (bool bound : {true, false}) {
    writeResult_ = 0;
    IsoBurn& burn = Make(bound ? Routines() : DataCdRoutines{});
    // Longer than "not ok", so a write over the old bytes without cutting the file would leave a
    // tail and fail the comparison.
    ASSERT_TRUE(platform::WriteFileAtomic(folder_ / "burnfertig.tmp", "C:/list\r\nline\r\n"));
    burn.IsoBurn_Init();
    burn.IsoBurn_AddFiles("/stage", "");
    burn.IsoBurn_BurnStart(0);
    Tick();
    EXPECT_EQ(Result(), "not ok") << bound;
  }
  // Only the result file is left: no temporary file stays beside it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(IsoBurnTest, NamenBeforeTheTickDisarmsTheBurn) {
  IsoBurn& burn = Make();
  burn.IsoBurn_Init();
  burn.IsoBurn_BurnStart(0);
  // Namen disarms, so a client has to name the disc before it calls BurnStart.
  burn.IsoBurn_Namen("CD", 0);
  Tick(2);
  EXPECT_TRUE(writes_.empty());
  EXPECT_FALSE(Result().has_value());
}

TEST_F(IsoBurnTest, NoBurnBeforeTheFormIsLoaded) {
  IsoBurn& burn = Make();
  burn.IsoBurn_BurnStart(0);
  Tick(2);
  EXPECT_TRUE(writes_.empty());
  burn.IsoBurn_Init();  // loading starts the timer, which takes the armed burn
  Tick();
  EXPECT_EQ(writes_.size(), 1u);
}

TEST_F(IsoBurnTest, VolumeNameTakesBackWhatTheRoutineLeft) {
  IsoBurn& burn = Make();
  renameTo_ = "SHORT";
  burn.IsoBurn_Init();
  burn.IsoBurn_Namen("A VERY LONG VOLUME NAME", 0);
  burn.IsoBurn_BurnStart(0);
  Tick();
  EXPECT_EQ(burn.VolumeName(), "SHORT");
  // No Namen in between: the second burn starts from the name the first one handed back through
  // the reference.
  burn.IsoBurn_BurnStart(0);
  Tick();
  ASSERT_EQ(writes_.size(), 2u);
  EXPECT_EQ(writes_[1].volumeName, "SHORT");
}

TEST_F(IsoBurnTest, EndeUnloadsTheFormAndEndsTheProcess) {
  IsoBurn& burn = Make();
  burn.IsoBurn_Init();
  burn.IsoBurn_BurnStart(0);
  EXPECT_FALSE(burn.IsoBurn_Ende());
  // The host's end callback merely sets a flag here, so the test can go on to show that the armed
  // burn is dropped with the form.
  EXPECT_TRUE(ended_);
  EXPECT_FALSE(burn.FormLoaded());
  Tick(2);
  EXPECT_TRUE(writes_.empty());
}

// A list longer than a CD can hold, in entries or in bytes, is not kept: the burn then reports
// "not ok" without writing half of it, and the next list starts afresh.
TEST_F(IsoBurnTest, AListBeyondWhatACdHoldsIsNotKeptAndTheBurnFails) {
  struct Case {
    const char* what;
    size_t calls;
    std::string entry;
  };
  // Each long entry takes 65536 bytes with its NUL, so limit/65536 + 1 calls are sure to pass the
  // byte limit while staying few in number.
  const Case cases[] = {
      {"entries", IsoBurn::kMaxBurnEntries + 1, "a"},
      {"bytes", IsoBurn::kMaxBurnListBytes / 65536 + 1, std::string(65535, 'p')},
  };
  for (const Case& c : cases) {
    IsoBurn& burn = Make();
    writes_.clear();
    // The folder is shared by both cases; a "not ok" left by the first would otherwise satisfy the
    // second.
    std::filesystem::remove(folder_ / IsoBurn::kResultFileName);
    burn.IsoBurn_Init();
    for (size_t i = 0; i < c.calls; ++i) burn.IsoBurn_AddFiles(c.entry, "");
    EXPECT_TRUE(burn.Overfull()) << c.what;
    EXPECT_LE(burn.BurnList().size(), IsoBurn::kMaxBurnListBytes) << c.what;
    burn.IsoBurn_BurnStart(0);
    Tick();
    EXPECT_TRUE(writes_.empty()) << c.what;
    EXPECT_EQ(Result(), "not ok") << c.what;
    burn.IsoBurn_Init();
    burn.IsoBurn_AddFiles("/music", "");
    EXPECT_FALSE(burn.Overfull()) << c.what;
    EXPECT_EQ(burn.BurnList(), std::string("/music") + '\0') << c.what;
  }
}

TEST_F(IsoBurnTest, BusyFromAnArmedBurnUntilItsResult) {
  IsoBurn& burn = Make();
  burn.IsoBurn_BurnStart(0);
  // Busy needs both an armed burn and a loaded form, and Init keeps a burn armed earlier, so
  // loading alone turns it true.
  EXPECT_FALSE(burn.Busy());  // no form: nothing will take it
  burn.IsoBurn_Init();
  EXPECT_TRUE(burn.Busy());
  Tick();
  EXPECT_FALSE(burn.Busy());
  EXPECT_EQ(Result(), "ok");
}

}  // namespace
}  // namespace isoburn
