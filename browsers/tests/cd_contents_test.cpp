// The table of contents of audio CDs: the disc-identifier arithmetic and reads of disc images.
#include "browsers/cd_contents.h"

#include <gtest/gtest.h>

#include "browsers/tests/cd_image.h"
#include "platform/fakes/fake_window_backend.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/windows/window_system.h"

namespace {

using browsers::CdInfo;
using browsers::CdTableOfContents;

constexpr int64_t Msf(int m, int s, int f) { return (int64_t(m) * 60 + s) * 75 + f; }

TEST(CdTableOfContents, TwoTrackDiscGivesLeadOutPlayingTimeAndDiscId) {
  CdTableOfContents toc;
  ASSERT_TRUE(toc.Build({{Msf(0, 2, 0), Msf(3, 28, 12)}, {Msf(3, 30, 12), Msf(4, 0, 50)}}));
  ASSERT_EQ(toc.Entries.size(), 3u);
  EXPECT_EQ(toc.NumberOfTracks, 2);
  const auto& second = toc.Entries[1];
  EXPECT_EQ((std::vector<int>{second.StartMinute, second.StartSecond, second.StartFrame,
                              second.LengthMinute, second.LengthSecond, second.LengthFrame}),
            (std::vector<int>{3, 30, 12, 4, 0, 50}));
  const auto& leadout = toc.Entries[2];
  EXPECT_EQ((std::vector<int>{leadout.StartMinute, leadout.StartSecond, leadout.StartFrame}),
            (std::vector<int>{7, 30, 63}));
  EXPECT_EQ(toc.TotalSeconds, 448);
  EXPECT_EQ(toc.DiscId, (5u << 24) | (1u << 16) | (192u << 8) | 2u);
}

TEST(CdTableOfContents, DigitSumWrapsBeforeItIsShifted) {
  // 30 tracks at 59:59 (3599 s, digit sum 26): 780, which is 15 after mod 255.
  std::vector<browsers::CdTrackTimes> tracks(30, {Msf(59, 59, 0), 75});
  CdTableOfContents toc;
  ASSERT_TRUE(toc.Build(tracks));
  EXPECT_EQ(toc.DiscId >> 24, 780u % 255u);
  EXPECT_EQ(toc.DiscId & 0xFF, 30u);
  EXPECT_FALSE(CdTableOfContents().Build({}));
}

class CdDiscs : public ::testing::Test {
 protected:
  platform::fakes::ScratchFolder folder;
  std::string audio = cdimage::Write(folder.Path(), "audio", std::vector<cdimage::Track>(12, {150}));
  std::string data = cdimage::Write(folder.Path(), "data", {{300, false}, {150}});
  std::string single = cdimage::Write(folder.Path(), "single", {{450}});
  cdimage::Drives drives{{audio, data, single}};
};

TEST_F(CdDiscs, AudioImageReadsAsTheDeviceReportsIt) {
  CdTableOfContents toc;
  ASSERT_TRUE(toc.Read(cdimage::Drives::DriveOf(audio)));
  EXPECT_EQ(toc.NumberOfTracks, 12);
  ASSERT_EQ(toc.Entries.size(), 13u);
  EXPECT_EQ(toc.Entries[0].StartSecond, 2);  // the two-second lead-in
  EXPECT_EQ(toc.Entries[1].StartSecond, 4);
  // 12 tracks of two seconds after the lead-in: the lead-out is the disc's true end, 0:26:00.
  EXPECT_EQ(toc.Entries[12].StartMinute, 0);
  EXPECT_EQ(toc.Entries[12].StartSecond, 26);
  EXPECT_EQ(toc.Entries[12].StartFrame, 0);
  EXPECT_EQ(toc.TotalSeconds, 24);
  EXPECT_EQ(toc.DiscId & 0xFFFFFF, (24u << 8) | 12u);
}

TEST_F(CdDiscs, EveryOperationAnswersItsFailureValue) {
  struct Case {
    std::string drive;
    bool read;
    int count;
  };
  const std::vector<Case> cases = {
      {cdimage::Drives::DriveOf(audio), true, 12},
      {cdimage::Drives::DriveOf(data), false, -1},   // the first track is data
      {cdimage::Drives::DriveOf(single), true, 1},   // one track is a CD too
      {"C:", false, -1},                             // not a CD drive
      {"Y:", false, -1},                             // no such drive
      {"", false, -1},
      {":", false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive);
    CdTableOfContents toc;
    EXPECT_EQ(toc.Read(c.drive), c.read);
    CdInfo info;
    EXPECT_EQ(info.TrackCount(c.drive), c.count);
    EXPECT_FALSE(info.IsAudioCd(c.drive));  // an image has no root folder to list
  }
}

TEST_F(CdDiscs, RefreshReadsTheHeldTableAndPutsTheCursorBack) {
  platform::ManualClock clock;
  platform::WindowSystem system(std::make_unique<platform::FakeWindowBackend>(clock), clock);
  platform::WindowSystem::SetCurrent(&system);
  auto hand = std::make_shared<platform::CursorShape>();
  system.SetOverrideCursor(hand);

  CdInfo info;
  EXPECT_FALSE(info.Refresh(cdimage::Drives::DriveOf(audio)));  // read, but not the stored disc
  EXPECT_EQ(info.Contents.NumberOfTracks, 12);
  EXPECT_EQ(system.OverrideCursor(), hand);
  EXPECT_EQ(info.TrackCount(cdimage::Drives::DriveOf(single)), 1);
  EXPECT_EQ(info.Contents.NumberOfTracks, 12);  // TrackCount leaves the held table alone
  EXPECT_FALSE(info.Refresh(cdimage::Drives::DriveOf(data)));
  EXPECT_EQ(system.OverrideCursor(), hand);
  platform::WindowSystem::SetCurrent(nullptr);
}

}  // namespace
