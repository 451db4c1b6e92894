/*
 * Checks the panel whose named buttons write sample jobs as framed text into a shared slot, and
 * which reads a status text back from another slot. The fixture joins a panel to a fake slot
 * store, a hand-driven clock and a string stream, so tests press a button and then inspect the
 * slot. Some texts are compared literally, others parsed back into a job record. The status
 * display runs only once the panel is started, the clock advanced and the loop pumped.
 */
#include "zazodur/test_panel.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "jobs/job_texts.h"
#include "zazodur/tests/fake_kom.h"

namespace zazodur {
namespace {

TEST(TestPanel, SamplePathsMoveIntoTheSampleFolder) {
  // A drive prefix gives way to the folder and backslashes turn into slashes; an empty folder
  // becomes ".", and values without a drive stay unchanged.
  const struct { const char* value; const char* folder; const char* moved; } cases[] = {
      {"c:\\test1.mp3", "/s", "/s/test1.mp3"},
      {"g:\\test.mp3", "/s", "/s/test.mp3"},
      {"c:\\Wubo\\Neu", "/s", "/s/Wubo/Neu"},
      {"d:\\track001a.mp3", "", "./track001a.mp3"},
      {"Track01.cda", "/s", "Track01.cda"},
      {"128", "/s", "128"},
      {"mp3 CDROM", "/s", "mp3 CDROM"},
  };
  for (const auto& c : cases) EXPECT_EQ(SampleValue(c.folder, c.value), c.moved) << c.value;
}

class PanelTest : public ::testing::Test {
 protected:
  platform::ManualClock clock_;
  platform::FormLoop loop_{clock_};
  testing::FakeKom kom_;
  std::ostringstream out_;
  // Declared last because its constructor takes the members above, which are initialized in
  // declaration order.
  TestPanel panel_{kom_, loop_, "/samples", out_};
};

TEST_F(PanelTest, ButtonsPostTheirSampleJobs) {
  ASSERT_TRUE(panel_.Press("play1"));
  EXPECT_EQ(kom_.slots[kJobSlot],
            "#Anfang#\rAuftragsnummer\r111\rspeed\r45\rcommand\rplay\rfile000\r/samples/test.mp3\r"
            "pitch\r44100\rloopmode\r0\r#Ende#");
  EXPECT_EQ(kom_.Count("SoundPitch 44100"), 1);

  ASSERT_TRUE(panel_.Press("ISO_Burn"));
  jobs::JobRecord job;
  EXPECT_TRUE(jobs::ApplyJobText(kom_.slots[kJobSlot], job));
  EXPECT_EQ(job.command, "write");  // "Command" counts like "command"
  EXPECT_EQ(job.iso, 1);
  EXPECT_EQ(job.volume, "mp3 CDROM");
  EXPECT_EQ(job.files[0], "/samples/Wubo/Neu");

  ASSERT_TRUE(panel_.Press("play2"));
  EXPECT_TRUE(jobs::ApplyJobText(kom_.slots[kJobSlot], job));
  EXPECT_EQ(job.files[0], "track03.cda");
  EXPECT_EQ(job.analog, 0);

  EXPECT_FALSE(panel_.Press("Play3"));
}

TEST_F(PanelTest, EveryButtonPostsAFramedJob) {
  for (const SampleJob& sample : SampleJobs()) {
    // Stops at a refused press, since the slot could still hold the previous button's job.
    ASSERT_TRUE(panel_.Press(sample.button)) << sample.button;
    EXPECT_TRUE(jobs::IsFramedJobText(kom_.slots[kJobSlot])) << sample.button;
  }
}

TEST_F(PanelTest, RandomNumberedButtonsPostANewJobEachTime) {
  std::set<std::string> texts;
  for (int i = 0; i < 5; ++i) {
    panel_.Press("CDCopy");
    texts.insert(kom_.slots[kJobSlot]);
    jobs::JobRecord job;
    jobs::ApplyJobText(kom_.slots[kJobSlot], job);
    EXPECT_GE(job.number, 0);
    EXPECT_LE(job.number, 10000);
  }
  // Random numbers may repeat, so two distinct texts among five presses are enough.
  EXPECT_GT(texts.size(), 1u);
  panel_.Press("Stop");
  std::string first = kom_.slots[kJobSlot];
  panel_.Press("Stop");
  EXPECT_EQ(kom_.slots[kJobSlot], first);
}

TEST_F(PanelTest, StatusIsShownOnlyWhenComplete) {
  const struct { std::string slot; std::string shown; } cases[] = {
      {"#Anfang#\rStatus\rplay\r#Ende#", "#Anfang#\rStatus\rplay\r#Ende#"},
      {"#Anfang#\rStatus\rplay\r", ""},
      {"?", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    kom_.slots[kStatusSlot] = c.slot;
    EXPECT_EQ(panel_.ReadStatusSlot(), c.shown) << c.slot;
  }
  panel_.Start();
  kom_.slots[kStatusSlot] = "#Anfang#\rStatus\rstop\r#Ende#";
  clock_.Advance(TestPanel::kStatusInterval);
  loop_.PumpOnce();
  // The carriage returns between fields are printed as spaces.
  EXPECT_NE(out_.str().find("Status: #Anfang# Status stop #Ende#"), std::string::npos) << out_.str();
}

}  // namespace
}  // namespace zazodur
