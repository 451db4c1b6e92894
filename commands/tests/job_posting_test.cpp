// Job posting: blanks first, then the number, then the text; the shared value rules.
#include "commands/job_posting.h"

#include "commands/tests/command_fixture.h"

namespace {

using commandtest::CommandTest;

class JobPostingTest : public CommandTest {
 protected:
  void SetUp() override { Start(); }
};

// The second post replaces the first text in the slot rather than following it. JobNumber holds
// the number the next post will take, hence 2 after the posts 0 and 1.
TEST_F(JobPostingTest, NumbersCountEveryPostFromZeroAndTheTextEndsWithoutCr) {
  commands::PostCommandJob("stop");
  EXPECT_EQ(JobSlot(), "#Anfang#\rAuftragsnummer\r0\rcommand\rstop\r#Ende#");
  commands::PostCommandJob("ende");
  EXPECT_EQ(JobSlot(), "#Anfang#\rAuftragsnummer\r1\rcommand\rende\r#Ende#");
  EXPECT_EQ(commands::JobNumber, 2);
}

// Constructing the post blanks the slot and takes number 0. Added fields stay in the post until
// Write, and its destructor writes nothing either, so the next job is number 1 and 0 is never seen
// in the slot.
TEST_F(JobPostingTest, AnUnwrittenPostLeavesTheBlanksAndUsesItsNumber) {
  {
    commands::JobPost post;
    EXPECT_EQ(post.Number(), 0);
    post.Text().Add("command", "play");
    EXPECT_EQ(JobSlot(), std::string(commands::kJobBlanks, ' '));
  }
  EXPECT_EQ(JobSlot(), std::string(commands::kJobBlanks, ' '));
  commands::PostCommandJob("stop");
  EXPECT_EQ(PostedJob().number, 1);
}

TEST_F(JobPostingTest, TheStartBlanksAreFewer) {
  commands::BlankJobSlot(commands::kStartBlanks);
  EXPECT_EQ(JobSlot(), std::string(1000, ' '));
}

TEST(JobValues, FollowTheOptionTextsExactly) {
  struct Case {
    std::string (*rule)(std::string_view);
    const char* option;
    const char* value;
  };
  // Matching is exact and case counts: "analog" gives 0. Each rule has its own fallback for other
  // texts: QualityValue gives 1 for an empty option, while WriteSpeedValue gives 0 for "x8", the
  // same as for "x1".
  const Case cases[] = {
      {commands::AnalogValue, "Analog", "1"},      {commands::AnalogValue, "analog", "0"},
      {commands::AnalogValue, "", "0"},            {commands::QualityValue, "Normal", "0"},
      {commands::QualityValue, "Fast", "1"},       {commands::QualityValue, "", "1"},
      {commands::WriteSpeedValue, "x1", "0"},      {commands::WriteSpeedValue, "x2", "2"},
      {commands::WriteSpeedValue, "x4", "4"},      {commands::WriteSpeedValue, "Maximum", "99"},
      {commands::WriteSpeedValue, "x8", "0"},      {commands::CopyIsoValue, "Cdrom", "1"},
      {commands::CopyIsoValue, "Audio", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rule(c.option), c.value) << c.option;
}

}  // namespace
