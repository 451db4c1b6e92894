// CD audio on a generated disc image that appears as drive D: track list, play, position,
// seek and stop, played in software through SDL's disk driver.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "kom/cd_audio.h"
#include "kom/tests/cd_image_fixture.h"
#include "kom/tests/channel_fixture.h"
#include "kom/tests/sound_fixtures.h"
#include "kom/zrt_kom_sound.h"
#include "platform/fakes/eventually.h"

namespace kom {
namespace {

using fixtures::TempDir;

// Three tracks of 4 s, 3 s and 5 s (the second 20 frames longer) as the only CD drive.
class CdDisc : public testing::Test {
 protected:
  void SetUp() override {
    cue_ = fixtures::WriteCdImage(dir_.path(), "disc", {4 * 75, 3 * 75 + 20, 5 * 75});
    ::setenv("TUNEGARDEN_CD_IMAGES", cue_.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", dir_.File("out.raw").c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::string drives;
    ASSERT_EQ(ListCdDrives(drives), 0);
    drive_ = drives.substr(0, 1);
  }
  void TearDown() override {
    cdstop();
    CloseCdDevice(drive_);
    ::unsetenv("TUNEGARDEN_CD_IMAGES");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Waits until the position in the playing track reaches `ms` (a minute's guard).
  bool WaitForMs(int ms) {
    return platform::fakes::Eventually([ms] { return cdgetposition_ms() >= ms; });
  }

  TempDir dir_;
  std::string cue_;
  std::string drive_;
};

TEST_F(CdDisc, TrackListAndDurations) {
  EXPECT_EQ(drive_, "D");
  ASSERT_EQ(OpenCdDevice("d"), 0);
  std::string list;
  EXPECT_EQ(GetTrackList("D", list), 0);
  EXPECT_EQ(list, "12#$#3#$#4#$#3#$#5");
  EXPECT_EQ(GetTrackCount("D"), 3);
  EXPECT_EQ(GetCdMode("D"), 2);
  EXPECT_EQ(GetTrackCount("Q"), -1);  // no device for that letter
  EXPECT_EQ(GotoTrack("D", 4), -1);
  EXPECT_EQ(GotoTrack("D", 0), -1);
  CloseCdDevice("D");

  EXPECT_EQ(cdgetposition_pm(), 0);  // no track length known yet
  EXPECT_EQ(cdgettrackduration(2), 3);
  EXPECT_EQ(cdgettrackduration(3), 5);
  cdstop();
  EXPECT_EQ(cdgettrackduration(4), -1);  // the disc has too few tracks

  const std::vector<std::pair<std::string, int>> durations = {
      {"D:/Track03.cda", 5000}, {"d:/track01.CDA", 4000}, {"D:/Track02.cda", 3000},
      {"D:/Track04.cda", 0},    {"D:/Track00.cda", 0},    {"x.cda", 0}};
  for (const auto& [name, ms] : durations) EXPECT_EQ(SoundDuration(name.c_str()), ms) << name;
}

TEST_F(CdDisc, PlayPositionSeekAndStop) {
  ASSERT_EQ(cdplay(2), 0);
  EXPECT_EQ(GetCdMode("D"), 0);
  EXPECT_EQ(GetCurrentTrack("D"), 2);
  ASSERT_TRUE(WaitForMs(400));
  EXPECT_EQ(cdgetposition_pm(), cdgetposition_ms() / 3);

  // Half of the 3-second track: 1.5 s from its start.
  ASSERT_EQ(cdsetposition(500), 0);
  const int after_seek = cdgetposition_ms();
  EXPECT_GE(after_seek, 1500);
  EXPECT_LT(after_seek, 3000);  // still within track 2
  EXPECT_EQ(GetCdMode("D"), 0);

  // Playing on runs into track 3; the position keeps counting from track 2's start.
  ASSERT_TRUE(WaitForMs(3500));
  EXPECT_EQ(GetCurrentTrack("D"), 3);

  EXPECT_EQ(cdstop(), 0);
  EXPECT_EQ(cdgetposition_ms(), 0);
  EXPECT_EQ(cdstop(), -1);  // no drive in use any more

  // What was sounded came from tracks 2 and 3 only.
  const std::vector<int16_t> sound = fixtures::Samples(fixtures::ReadFile(dir_.File("out.raw")));
  size_t from2 = 0, from3 = 0, from1 = 0;
  for (size_t i = 0; i + 1 < sound.size(); i += 2) {
    from1 += sound[i] == 1000;
    from2 += sound[i] == 2000;
    from3 += sound[i] == 3000;
  }
  EXPECT_EQ(from1, 0u);
  EXPECT_GT(from2, 44100u);
  EXPECT_GT(from3, 0u);
}

TEST_F(CdDisc, PausedDriveResumesWhereItStands) {
  ASSERT_EQ(OpenCdDevice("D"), 0);
  ASSERT_EQ(SeekInTrack("D", 3, 2000), 0);
  EXPECT_EQ(GetCdMode("D"), 2);
  std::string text;
  EXPECT_EQ(GetTrackPosition("D", text), 2);
  EXPECT_EQ(text, "3#$#2");
  EXPECT_EQ(GetPositionInTrackMs("D", 3), 2000);
  // Beyond the disc's end: clamped to it.
  EXPECT_EQ(SeekCd("D", 10'000'000), 0);
  EXPECT_EQ(GetPositionSeconds("D"), (150 + 12 * 75 + 20) / 75);
  ASSERT_EQ(SeekInTrack("D", 3, 1000), 0);

  ASSERT_EQ(cdplay(0), 0);  // resumes where the drive stands; track 0 is remembered
  EXPECT_EQ(GetCdMode("D"), 0);
  const int ms = cdgetposition_ms();  // whole seconds within the current track
  EXPECT_EQ(ms % 1000, 0);
  EXPECT_GE(ms, 1000);
  ASSERT_EQ(StopCdTrack("D"), 0);  // back to the start of the current track
  EXPECT_EQ(GetCdMode("D"), 2);
  EXPECT_EQ(GetPositionInTrackMs("D", 3), 0);
}

// Pause holds the drive where it plays; playing again goes on from there.
TEST_F(CdDisc, PauseHoldsThePlaceAndPlayGoesOnFromIt) {
  ASSERT_EQ(cdplay(1), 0);
  ASSERT_TRUE(WaitForMs(400));
  ASSERT_EQ(PauseCd("D"), 0);
  EXPECT_EQ(GetCdMode("D"), 1);
  const int held = GetPositionInTrackMs("D", 1);
  EXPECT_GE(held, 400);
  EXPECT_EQ(GetPositionInTrackMs("D", 1), held);
  ASSERT_EQ(PlayCd("D"), 0);
  EXPECT_EQ(GetCdMode("D"), 0);
  EXPECT_GE(GetPositionInTrackMs("D", 1), held);
  ASSERT_TRUE(WaitForMs(held + 300));  // it plays on
  EXPECT_EQ(PauseCd("Q"), -1);  // no device for that letter
}

// Next and previous go to the start of the neighbouring track, playing on when it played;
// there is none after the last track or before the first.
TEST_F(CdDisc, NextAndPreviousTrackGoToTheNeighboursStart) {
  ASSERT_EQ(OpenCdDevice("D"), 0);
  ASSERT_EQ(SeekInTrack("D", 2, 1000), 0);
  struct Step {
    int (*move)(const std::string&);
    int result, track;
  };
  const Step steps[] = {{NextCdTrack, 0, 3},     {NextCdTrack, -1, 3}, {PreviousCdTrack, 0, 2},
                        {PreviousCdTrack, 0, 1}, {PreviousCdTrack, -1, 1}};
  for (const Step& step : steps) {
    EXPECT_EQ(step.move("D"), step.result);
    EXPECT_EQ(GetCurrentTrack("D"), step.track);
    EXPECT_EQ(GetPositionInTrackMs("D", step.track), 0);
    EXPECT_EQ(GetCdMode("D"), 2);
  }
  ASSERT_EQ(cdplay(1), 0);
  ASSERT_EQ(NextCdTrack("D"), 0);
  EXPECT_EQ(GetCdMode("D"), 0);
  EXPECT_EQ(GetCurrentTrack("D"), 2);
  EXPECT_EQ(NextCdTrack("Q"), -1);
  EXPECT_EQ(PreviousCdTrack("Q"), -1);
}

// A move counts from where the drive stands and stays within the disc.
TEST_F(CdDisc, AMoveGoesFromTheCurrentPositionWithinTheDisc) {
  ASSERT_EQ(OpenCdDevice("D"), 0);
  ASSERT_EQ(SeekInTrack("D", 1, 1000), 0);
  // Whole CD frames (1/75 s) apart, so that the times read back exactly.
  ASSERT_EQ(MoveCd("D", 2520), 0);
  EXPECT_EQ(GetPositionInTrackMs("D", 1), 3520);
  ASSERT_EQ(MoveCd("D", 960), 0);  // on into track 2
  EXPECT_EQ(GetCurrentTrack("D"), 2);
  EXPECT_EQ(GetPositionInTrackMs("D", 2), 480);
  ASSERT_EQ(MoveCd("D", -1920), 0);
  EXPECT_EQ(GetPositionInTrackMs("D", 1), 2560);
  ASSERT_EQ(MoveCd("D", -60000), 0);  // not before the first track
  EXPECT_EQ(GetPositionInTrackMs("D", 1), 0);
  ASSERT_EQ(MoveCd("D", 600000), 0);  // not beyond the disc's end
  EXPECT_EQ(GetPositionSeconds("D"), (150 + 12 * 75 + 20) / 75);
  EXPECT_EQ(GetCdMode("D"), 2);
  EXPECT_EQ(MoveCd("Q", 1000), -1);
}

// A disc image has no tray: opening and closing it fail as a drive's error does, and the drive
// goes on as it was.
TEST_F(CdDisc, AnImageHasNoDoor) {
  ASSERT_EQ(cdplay(2), 0);
  EXPECT_EQ(OpenCdDoor("D"), -1);
  EXPECT_EQ(GetCdMode("D"), 0);
  EXPECT_EQ(GetTrackCount("D"), 3);
  EXPECT_EQ(CloseCdDoor("D"), -1);
  EXPECT_EQ(GetCdMode("D"), 0);
  ASSERT_TRUE(WaitForMs(300));  // still playing
  EXPECT_EQ(OpenCdDoor("Q"), -1);
  EXPECT_EQ(CloseCdDoor("Q"), -1);
}

// A track whose length cannot be read (it starts beyond the disc's end) keeps its place in the
// track list, so the tracks after it keep their numbers.
TEST_F(CdDisc, UnreadableTrackLengthKeepsItsPlace) {
  fixtures::WriteCdImage(dir_.path(), "odd", {5 * 75});
  const std::string cue = dir_.File("odd.cue");
  std::ofstream(cue) << "FILE \"odd.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    INDEX 01 00:09:00\n"
                        "  TRACK 03 AUDIO\n    INDEX 01 00:02:00\n";
  ::setenv("TUNEGARDEN_CD_IMAGES", cue.c_str(), 1);
  ASSERT_EQ(OpenCdDevice("D"), 0);
  std::string list;
  EXPECT_EQ(GetTrackList("D", list), 0);
  EXPECT_EQ(list, "5#$#3#$#9#$#-1#$#3");
  CloseCdDevice("D");
  EXPECT_EQ(cdgettrackduration(2), -1);
  EXPECT_EQ(cdgettrackduration(3), 3);
  EXPECT_EQ(SoundDuration("D:/Track02.cda"), 0);
  EXPECT_EQ(SoundDuration("D:/Track03.cda"), 3000);
}

// Jog at speed 0 holds the position still: each step seeks back to where it started.
TEST_F(CdDisc, JogAtSpeedZeroHoldsStill) {
  ASSERT_EQ(cdplay(1), 0);
  ASSERT_TRUE(WaitForMs(200));
  EXPECT_EQ(cdjog(0, 50), 1);
  const int start = cdgetposition_ms();
  ASSERT_TRUE(WaitForMs(start + 400));
  // Back at the start: beyond it lies only what played since the step (a busy machine may take
  // long between these calls), and a slice of sound.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(cdjog(0, 50), 0);
  const int held = cdgetposition_ms();
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - before);
  EXPECT_LT(held, start + 150 + since.count());
  EXPECT_EQ(cdjog(0, 0), 1);  // jog off
  EXPECT_EQ(cdjog(10000, 50), 1);  // starts anew
}

}  // namespace
}  // namespace kom
