// The visualiser's picture commands: the option holding the user's pictures and the list shown
// in BM_PicList, with a scripted open dialog.
#include "commands/tests/command_fixture.h"
#include "platform/fakes/scripted_file_dialog.h"

namespace {

using commandtest::Log;

class PictureCommandsTest : public commandtest::CommandTest {
 protected:
  void SetUp() override {
    // A single dot is the option's value for "no pictures"; ResetPicture writes it back.
    Start("(Options (O_General\n.Option.AnimatorPictures.Value = .\n))\n");
    engine_->FindOrCreate("Options", "O_General");
    Log().clear();
  }
  std::string Pictures() {
    return engine_->Get("Options", "O_General", "Option.AnimatorPictures.Value");
  }
  // Searches the whole log, so a match from an earlier call counts too. A test that repeats a text
  // has to clear the log in between.
  bool Shown(const std::string& text) {
    return std::find(Log().begin(), Log().end(), "BM_PicList.SetText=" + text) != Log().end();
  }
  // Answers are queued before the calls and used up in order, one for each dialog.
  platform::ScriptedFileDialog dialog;
};

TEST_F(PictureCommandsTest, AddedPicturesGoIntoTheOptionAndTheList) {
  dialog.Answer("/home/u/Pictures/sunset.bmp");
  EXPECT_TRUE(Call("AddPicture"));
  EXPECT_EQ(Pictures(), "/home/u/Pictures/sunset.bmp|");
  EXPECT_TRUE(Shown("sunset.bmp"));
  ASSERT_EQ(dialog.Shown().size(), 1u);
  EXPECT_EQ(dialog.Shown()[0].kind, platform::FileDialogKind::OpenFile);
  EXPECT_EQ(dialog.Shown()[0].filterPattern, "*.bmp");
  // The doubled slash must reach the option as a single one. The next path shares its file name
  // with the first picture but not its folder, so it is kept as a separate entry.
  dialog.Answer("/pics//cat.bmp");
  dialog.Answer("/pics/sunset.bmp");
  EXPECT_TRUE(Call("AddPicture"));
  EXPECT_TRUE(Call("AddPicture"));
  EXPECT_EQ(Pictures(), "/home/u/Pictures/sunset.bmp|/pics/cat.bmp|/pics/sunset.bmp|");
  EXPECT_TRUE(Shown("sunset.bmp, cat.bmp, sunset.bmp"));
  // Once for each of the three calls: the button is released every time, not just after the first.
  EXPECT_TRUE(std::count(Log().begin(), Log().end(), "B_PicAdd.State=Passiv") == 3);
}

TEST_F(PictureCommandsTest, ACancelledDialogOnlyReleasesTheButton) {
  // No answer is queued, which the scripted dialog takes as a cancel.
  EXPECT_FALSE(Call("AddPicture"));
  EXPECT_EQ(Pictures(), ".");
  EXPECT_EQ(Log(), std::vector<std::string>{"B_PicAdd.State=Passiv"});
}

// An empty value has to count as "no pictures" like the dot, without leaving an empty part before
// the first path.
TEST_F(PictureCommandsTest, AnEmptyOptionTakesTheFirstPictureAsTheOnlyOne) {
  engine_->Set("Options", "O_General", "Option.AnimatorPictures.Value", "");
  dialog.Answer("/a.bmp");
  Call("AddPicture");
  EXPECT_EQ(Pictures(), "/a.bmp|");
}

TEST_F(PictureCommandsTest, ResetEmptiesTheOptionAndTheList) {
  dialog.Answer("/a.bmp");
  Call("AddPicture");
  EXPECT_TRUE(Call("ResetPicture"));
  EXPECT_EQ(Pictures(), ".");
  EXPECT_TRUE(Shown("-"));
}

TEST_F(PictureCommandsTest, TheListShowsFileNamesOfClosedParts) {
  struct Case {
    const char* value;
    const char* shown;
  } cases[] = {
      {".", "-"},
      {"", "-"},
      {"/x/a.bmp|", "a.bmp"},
      {"/x/a.bmp|/y/b.bmp|/z/c.bmp|", "a.bmp, b.bmp, c.bmp"},
      {"/x/a.bmp|/y/b.bmp", "a.bmp"},  // a last part without its "|" is not taken
  };
  for (const Case& c : cases) {
    // The first two cases both expect "-"; without clearing, the second would pass on the first
    // one's entry.
    Log().clear();
    EXPECT_TRUE(Call("ShowPictureList", c.value));
    EXPECT_TRUE(Shown(c.shown)) << c.value;
  }
}

}  // namespace
