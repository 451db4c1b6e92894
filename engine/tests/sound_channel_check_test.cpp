// The start-up check of the sound channel: every way the channel cannot be opened ends in one
// error box whose words come from the texts file and name the channel's file (and its owner,
// when another user holds it); an open channel shows nothing.
#include "engine/sound_channel_check.h"

#include <gtest/gtest.h>

#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace engine {
namespace {

using Kind = platform::JoinProblem::Kind;

TEST(SoundChannelCheck, ABoxNamesTheFileAndItsOwner) {
  enginetest::ScratchFolder folder;
  folder.Write("texte.txt",
               "$HEADER_SOUND_CHANNEL\r\nSound channel\r\n"
               "$TEXT_SOUND_CHANNEL_TAKEN\r\n%s belongs to %s. Nothing started.\r\n"
               "$TEXT_SOUND_CHANNEL_CHANGED\r\n%s was changed.\r\n"
               "$TEXT_SOUND_CHANNEL_FAILED\r\n%s failed: %s.\r\n");
  const std::string file = "/dev/shm/ZRT_KOMXM-1000";
  const struct {
    platform::JoinProblem problem;
    std::string text;
  } cases[] = {
      // one sentence a line: a box does not wrap its text
      {{Kind::TakenByAnotherUser, file, "nobody", ""}, file + " belongs to nobody.\nNothing started."},
      {{Kind::ChangedFromOutside, file, "me", ""}, file + " was changed."},
      {{Kind::CannotMake, file, "", "No space left on device"},
       file + " failed: No space left on device."},
  };
  for (const auto& c : cases) {
    platform::ScriptedMessageBox boxes;
    EXPECT_FALSE(ConfirmChannelOpen(c.problem));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Sound channel");
    EXPECT_EQ(boxes.Shown()[0].text, c.text);
    EXPECT_EQ(boxes.Shown()[0].icon, platform::BoxIcon::Error);
  }
}

TEST(SoundChannelCheck, AnOpenChannelShowsNothing) {
  platform::ScriptedMessageBox boxes;
  EXPECT_TRUE(ConfirmChannelOpen({}));
  EXPECT_TRUE(boxes.Shown().empty());
}

// A texts file without the key still gives a box that says which text is missing.
TEST(SoundChannelCheck, AMissingTextIsNamed) {
  enginetest::ScratchFolder folder;
  folder.Write("texte.txt", "$OTHER\r\nother\r\n");
  platform::ScriptedMessageBox boxes;
  EXPECT_FALSE(ConfirmChannelOpen({Kind::TakenByAnotherUser, "/dev/shm/x", "nobody", ""}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "text < $TEXT_SOUND_CHANNEL_TAKEN > missing");
}

}  // namespace
}  // namespace engine
