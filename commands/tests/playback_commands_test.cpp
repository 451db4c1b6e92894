// The play commands against probe listers: what they post, show and send.
#include "commands/playback_commands.h"

#include "commands/job_posting.h"
#include "commands/tests/command_fixture.h"
#include "browsers/path_utils.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/files/text_file.h"

namespace {

using commandtest::CommandTest;
using commandtest::Log;
using Lines = std::vector<std::string>;

// C_ArchivLister: a file as its current item; C_Record: a CD track. O_General plays CDs
// through the drive.
constexpr const char* kSources = R"(
(Options (O_General (Option (CDPlay
.Value = Analog
))))
(ArchivLister (C_ArchivLister
.Items = 3
(Answers
.Count = 1
  (MimeType
  .0 = audio/mpeg
  )
  (FullPath
  .0 = /music/a b.mp3
  )
  (Text
  .0 = A B
  )
)
))
(ArchivLister (C_Record
(Answers
  (MimeType
  .0 = audio/cdda
  )
  (Track
  .0 = 5
  )
  (Text
  .0 = Track 5
  )
)
))
(ExplorerLister (C_ExplorerLister
.Items = 0
))
(PlaylistFileLister (C_PlaylistFileLister
.Items = 0
))
)";

// The explorer and playlist listers stand in the sources but are not made here. A test that needs
// one makes it itself and sets its Items, which decides whether it can take the focus.
class PlaybackTest : public CommandTest {
 protected:
  void SetUp() override {
    Start(kSources);
    Make("Options", "O_General");
    Make("ArchivLister", "C_ArchivLister");
    Make("ArchivLister", "C_Record");
    Log().clear();
  }
};

TEST_F(PlaybackTest, PlayPostsTheSourcesFileShowsItsTitleAndStartsTheVisualiser) {
  // Both flags start opposite to what Play should leave, so the checks at the end prove that Play
  // set them.
  player_->autoAdvance = false;
  commands::CdTrackPlaying = true;
  EXPECT_TRUE(Call("Play", "C_ArchivLister"));
  // The slot is compared as a whole: names and values alternate, separated by carriage returns,
  // between the two marks. The first job has number 0, and analog is 1 because the CDPlay option
  // reads exactly "Analog".
  EXPECT_EQ(JobSlot(), "#Anfang#\rAuftragsnummer\r0\rcommand\rplay\ranalog\r1\r"
                       "file000\r/music/a b.mp3\rloopmode\r0\r#Ende#");
  EXPECT_EQ(Log(), (Lines{"TO_Title.Text=A B", "A_WaveVisual.Visible=start"}));
  EXPECT_FALSE(commands::CdTrackPlaying);
  EXPECT_TRUE(commands::AnalogCdPlay);
  EXPECT_TRUE(player_->autoAdvance);
}

TEST_F(PlaybackTest, PlayOfACdTrackPostsTheTrackAndMarksIt) {
  EXPECT_TRUE(Call("Play", "C_Record"));
  // For an item of type audio/cdda the job carries the Track answer, here 5, where other items
  // give their FullPath.
  EXPECT_EQ(PostedJob().files[0], "5");
  EXPECT_TRUE(commands::CdTrackPlaying);
  // Playing a file afterwards must take the mark away again, or the file would be treated as a CD
  // track.
  EXPECT_TRUE(Call("Play", "C_ArchivLister"));
  EXPECT_FALSE(commands::CdTrackPlaying);
}

TEST_F(PlaybackTest, TheAnalogOptionIsComparedExactly) {
  // "analog" differs from the option's "Analog" in case alone and already counts as off.
  for (const char* option : {"analog", "Digital"}) {
    engine_->Find("O_General")->SetPath("Option.CDPlay.Value", option);
    EXPECT_TRUE(Call("Play", "C_ArchivLister"));
    EXPECT_EQ(PostedJob().analog, 0) << option;
    EXPECT_FALSE(commands::AnalogCdPlay) << option;
  }
}

TEST_F(PlaybackTest, PlayWithoutSourceOrItemPostsNothing) {
  EXPECT_FALSE(Call("Play", "C_Nobody"));
  EXPECT_FALSE(Call("Play", "C_ExplorerLister"));  // lives, but answers no item
  // Both refusals come before a job is begun: the slot is truly empty, not blanked, and no number
  // is used.
  EXPECT_EQ(JobSlot(), "");
  EXPECT_EQ(commands::JobNumber, 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(PlaybackTest, PlayFromASourceThatIsNotAllowedPostsNothing) {
  // The general entry is emptied first, so that the single entry below is the whole list of
  // allowed sources.
  player_->SetPath("DragDrop.Play.Allow", "");
  player_->SetPath("DragDrop.Play.Allow.0", "C_Record");
  EXPECT_FALSE(Call("Play", "C_ArchivLister"));
  EXPECT_EQ(JobSlot(), "");
  EXPECT_TRUE(Call("Play", "C_Record"));
}

// The same listers without the option set.
class PlaybackWithoutOptionsTest : public CommandTest {
 protected:
  void SetUp() override {
    const std::string sources = kSources;
    // The options stand first in the sources, so cutting at the first "(ArchivLister" drops just
    // them.
    Start(sources.substr(sources.find("(ArchivLister")));
    Make("ArchivLister", "C_ArchivLister");
    Log().clear();
  }
};

// Without options Play fails late: the title is already shown, the number already used and the
// slot already blanked, but no job is written and the visualiser is not started.
TEST_F(PlaybackWithoutOptionsTest, PlayLeavesTheBlanksAndTheTitle) {
  EXPECT_FALSE(Call("Play", "C_ArchivLister"));
  EXPECT_EQ(JobSlot(), std::string(commands::kJobBlanks, ' '));
  EXPECT_EQ(Log(), (Lines{"TO_Title.Text=A B"}));
  EXPECT_EQ(commands::JobNumber, 1);
}

TEST_F(PlaybackTest, PlaySingleLeavesAutoAdvanceOffPlayListTurnsItOn) {
  EXPECT_TRUE(Call("PlaySingle", "C_ArchivLister"));
  EXPECT_FALSE(player_->autoAdvance);
  EXPECT_TRUE(Call("PlayList", "C_ArchivLister"));
  EXPECT_TRUE(player_->autoAdvance);
  // The lister has no item, so the play fails, yet auto-advance has already gone from true to
  // false: the flag is set whether or not a job follows.
  EXPECT_FALSE(Call("PlaySingle", "C_ExplorerLister"));
  EXPECT_FALSE(player_->autoAdvance);
}

TEST_F(PlaybackTest, PlayShellShowsTheFolderAndPostsThePathAsGiven) {
  const std::string folder = platform::fakes::UseTemporaryPlaces();
  const std::string song = folder + "/song.mp3";
  ASSERT_TRUE(platform::WriteFileAtomic(song, "x"));
  // PlayShell should leave both flags alone, unlike Play, which sets them; the values set here
  // must still hold at the end.
  commands::AnalogCdPlay = false;
  player_->autoAdvance = false;
  // The doubled slash tells the two uses of the path apart: the job gets it as given, while the
  // explorer lister is filled with the canonical folder.
  const std::string given = folder + "//song.mp3";
  EXPECT_TRUE(Call("PlayShell", given));
  // There is no analog entry in this job, where one posted by Play has it.
  EXPECT_EQ(JobSlot(), "#Anfang#\rAuftragsnummer\r0\rcommand\rplay\rfile000\r" + given +
                           "\rloopmode\r0\r#Ende#");
  const std::string canonical = browsers::CanonicalPath(folder);
  EXPECT_EQ(Log(), (Lines{"BBAR_Outlook.Active=0", "C_ExplorerLister.Fill=" + canonical,
                          "TO_Title.Text=song",
                          "A_WaveVisual.Visible=start"}));
  EXPECT_FALSE(commands::AnalogCdPlay);
  EXPECT_FALSE(player_->autoAdvance);
}

TEST_F(PlaybackTest, PlayShellOfAMissingFilePostsItAllTheSame) {
  EXPECT_TRUE(Call("PlayShell", "/no/such/file.mp3"));
  EXPECT_EQ(PostedJob().files[0], "/no/such/file.mp3");
  // The lister is not filled and no title is shown for a file that is not there, but the job and
  // the visualiser start go ahead.
  EXPECT_EQ(Log(), (Lines{"A_WaveVisual.Visible=start"}));
}

TEST_F(PlaybackTest, PlaySongFocusesAListerWithItemsAndPlaysIt) {
  // The focused lister has no items, so PlaySong has to look for another and finds the archive
  // lister, which has a current item.
  ui::FocusName = "C_ExplorerLister";  // empty
  EXPECT_TRUE(Call("PlaySong", "true"));
  EXPECT_EQ(ui::FocusName, "C_ArchivLister");
  EXPECT_EQ(PostedJob().files[0], "/music/a b.mp3");
}

TEST_F(PlaybackTest, PlaySongHandsShiftSpaceToAFocusedControlThatIsNoLister) {
  Make("Button", "B_Other");
  // With the archive lister disabled and the others not made, no lister can take over, and the key
  // goes to whatever has the focus.
  Make("ArchivLister", "C_ArchivLister").enabled = false;  // no lister takes the focus
  ui::FocusName = "B_Other";
  EXPECT_TRUE(Call("PlaySong"));
  EXPECT_EQ(CommandTest::Logged("B_Other key"), (Lines{"B_Other key 14/5"}));
}

TEST_F(PlaybackTest, FocusPlayingListerPrefersTheFocusedListerWithACurrentItem) {
  ui::FocusName = "C_ArchivLister";
  // False here means that nothing had to change: the focused lister already has a current item.
  // The same answer comes when no lister fits at all, so a caller cannot tell the two apart by the
  // result.
  EXPECT_FALSE(commands::PlayerCommand::FocusPlayingLister(*player_));
  EXPECT_TRUE(Log().empty());
}

TEST_F(PlaybackTest, FocusPlayingListerSelectsTheFirstItemOfAFocusedListerWithoutCurrent) {
  // Four items but no answers: the lister can be played from, but nothing in it is current yet.
  Make("ExplorerLister", "C_ExplorerLister").Set("Items", "4");
  ui::FocusName = "C_ExplorerLister";
  Log().clear();
  EXPECT_TRUE(commands::PlayerCommand::FocusPlayingLister(*player_));
  EXPECT_EQ(Log(), (Lines{"C_ExplorerLister.Visible=Model.Size",
                          "W_MainScreen.SetFokus=C_ExplorerLister", "C_ExplorerLister key 5/0"}));
}

// Neither the focused explorer lister nor the playlist lister has items, so the search goes on to
// the archive lister, the one with a current item.
TEST_F(PlaybackTest, FocusPlayingListerMovesFromAnEmptyListerToOneWithACurrentItem) {
  Make("PlaylistFileLister", "C_PlaylistFileLister").Set("Items", "0");
  Make("ExplorerLister", "C_ExplorerLister");
  ui::FocusName = "C_ExplorerLister";
  EXPECT_TRUE(commands::PlayerCommand::FocusPlayingLister(*player_));
  EXPECT_EQ(ui::FocusName, "C_ArchivLister");
}

TEST_F(PlaybackTest, FocusPlayingListerPassesOverDisabledAndEmptyListers) {
  Make("ArchivLister", "C_ArchivLister").enabled = false;
  Make("ExplorerLister", "C_ExplorerLister");
  EXPECT_FALSE(commands::PlayerCommand::FocusPlayingLister(*player_));
  EXPECT_EQ(ui::FocusName, "");
}

TEST_F(PlaybackTest, NextSongStepsRightAndPlays) {
  ui::FocusName = "C_ArchivLister";
  EXPECT_TRUE(Call("NextSong", "true"));
  // Two keys in order: the first moves the selection on, the second makes the lister play it. The
  // job count below shows that one play came of it.
  EXPECT_EQ(CommandTest::Logged("C_ArchivLister key"),
            (Lines{"C_ArchivLister key 2/0", "C_ArchivLister key 14/5"}));
  EXPECT_EQ(CommandTest::Logged("B_"), (Lines{"B_Back.State=Passiv", "B_Forward.State=Passiv"}));
  EXPECT_EQ(commands::JobNumber, 1);
}

TEST_F(PlaybackTest, AButtonsPlaySongAndNextSongPlayWithTheListerAsTheSource) {
  // Play is allowed from the archive lister only; the calls come through buttons' functions.
  player_->SetPath("DragDrop.Play.Allow", "");
  // Neither button is on the list of allowed sources. A job is posted only if the play runs with
  // the lister as its caller instead of the button.
  player_->SetPath("DragDrop.Play.Allow.00000001", "C_ArchivLister");
  ui::FocusName = "C_ArchivLister";
  int jobs = commands::JobNumber;
  for (const char* command : {"PlaySong", "NextSong"}) {
    engine::Control& button = Make("Button", command == std::string("PlaySong") ? "B_Play" : "B_Forward");
    button.CallReference(std::string("PlayerCommand.PC_PlayerCommand.") + command, "true");
    EXPECT_EQ(commands::JobNumber, ++jobs) << command << " posted no Play";
    // The caller is exchanged just for the play; left in place, it would pass for the source of a
    // later command.
    EXPECT_EQ(player_->GetPath("Caller.Name"), "") << "the caller was not put back";
  }
}

TEST_F(PlaybackTest, NextSongAtTheEndWrapsOnlyWhenLoopIsActive) {
  struct Case {
    const char* loop;
    Lines keys;
    bool advance;
    int jobs;
  };
  const Case cases[] = {
      {"Aktiv", {"C_ArchivLister key 5/0", "C_ArchivLister key 14/5"}, true, 1},
      {"Passiv", {}, false, 0},
      {"RollOver", {}, false, 0},
  };
  for (const Case& c : cases) {
    // Runs the setup again so that each case starts from job number 0; otherwise the job of the
    // "Aktiv" case would still count in the two after it.
    SetUp();
    Make("ArchivLister", "C_ArchivLister").Set("AtEnd", "true");
    engine_->Set("Button", "B_Loop", "State", c.loop);
    ui::FocusName = "C_ArchivLister";
    Log().clear();
    // True in all three cases, even where nothing is played: reaching the end is no failure.
    // Without the loop, auto-advance is switched off as well.
    EXPECT_TRUE(Call("NextSong", "true"));
    EXPECT_EQ(CommandTest::Logged("C_ArchivLister key"), c.keys) << c.loop;
    EXPECT_EQ(player_->autoAdvance, c.advance) << c.loop;
    EXPECT_EQ(commands::JobNumber, c.jobs) << c.loop;
  }
}

// The lister has items but no current one, so key 5/0 first selects its first item. Stepping on
// from there would skip that song, so no key 2/0 may follow.
TEST_F(PlaybackTest, NextSongPlaysAChosenFirstItemWithoutMovingOn) {
  Make("PlaylistFileLister", "C_PlaylistFileLister").Set("Items", "2");
  ui::FocusName = "C_PlaylistFileLister";
  Log().clear();
  EXPECT_TRUE(Call("NextSong", "true"));
  EXPECT_EQ(CommandTest::Logged("C_PlaylistFileLister key"),
            (Lines{"C_PlaylistFileLister key 5/0", "C_PlaylistFileLister key 14/5"}));
}

TEST_F(PlaybackTest, PrevSongStepsLeftAndKeepsAutoAdvance) {
  // Being at the end must not matter when going back: no wrap and no stop, just one step and a
  // play.
  Make("ArchivLister", "C_ArchivLister").Set("AtEnd", "true");
  player_->autoAdvance = false;
  ui::FocusName = "C_ArchivLister";
  EXPECT_TRUE(Call("PrevSong"));
  EXPECT_EQ(CommandTest::Logged("C_ArchivLister key"),
            (Lines{"C_ArchivLister key 1/0", "C_ArchivLister key 14/5"}));
  EXPECT_TRUE(player_->autoAdvance);  // the Play it caused set it
}

TEST_F(PlaybackTest, NextAndPrevWithoutAListerInFocusOnlyDimTheButtons) {
  Make("ArchivLister", "C_ArchivLister").enabled = false;
  for (const char* command : {"NextSong", "PrevSong"}) {
    ui::FocusName = "B_Other";
    Log().clear();
    // The buttons are released before a lister is looked for, so they do not stay pressed when the
    // command fails.
    EXPECT_FALSE(Call(command)) << command;
    EXPECT_EQ(Log(), (Lines{"B_Back.State=Passiv", "B_Forward.State=Passiv"})) << command;
  }
  EXPECT_EQ(commands::JobNumber, 0);
}

TEST_F(PlaybackTest, SendEventToControlAnswersForMissingAndHandlerlessControls) {
  base::keydownevent key;
  // A missing control answers true, a control without a key handler false. The result therefore
  // does not say that a key was delivered.
  EXPECT_TRUE(commands::SendEventToControl(*engine_, "C_Missing", key));
  EXPECT_FALSE(commands::SendEventToControl(*engine_, "PC_PlayerCommand", key));
  key.keyCode = 6;
  EXPECT_TRUE(commands::SendEventToControl(*engine_, "C_Record", key));
  EXPECT_EQ(Log(), (Lines{"C_Record key 6/0"}));
}

TEST_F(PlaybackTest, LoopShowsItsErrorBox) {
  platform::ScriptedMessageBox boxes;
  EXPECT_TRUE(Call("Loop", "Aktiv"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const platform::MessageBoxRequest& box = boxes.Shown()[0];
  EXPECT_EQ(box.caption, "Systemfehler im Windows 98 Subsystem - Neandertaler");
  EXPECT_EQ(box.icon, platform::BoxIcon::Error);
  EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
  // A fragment is enough here; it covers the blank line between the two parts of the message.
  EXPECT_NE(box.text.find("kurzfristig deaktiviert\n\nProblembehebung : Subsystem l"),
            std::string::npos);
}

}  // namespace
