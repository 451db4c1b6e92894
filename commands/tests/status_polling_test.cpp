// The status poll on the timer and the transport commands.
#include "commands/status_polling.h"

#include <functional>

#include "commands/job_posting.h"
#include "engine/window_proc.h"

#include "commands/tests/command_fixture.h"
#include "platform/fakes/scripted_message_box.h"

namespace {

using commandtest::CommandTest;
using commandtest::Log;
using Lines = std::vector<std::string>;

// The controls the poll drives, and a lister with a current item for NextSong.
constexpr const char* kPlayer = R"(
(Options (O_General (Option (CDPlay
.Value = Digital
))))
(Texte (T_Texte
.PlayError11.Text = cannot play %s
.PlayError12.Text = no sound output
))

(ArchivLister (C_ArchivLister
(Answers
.Count = 1
  (FullPath
  .0 = /music/next.mp3
  )
)
))
)";

class StatusPollTest : public CommandTest {
 protected:
  void SetUp() override {
    Start(kPlayer);
    Make("Options", "O_General");
    Make("ArchivLister", "C_ArchivLister");
    Make("MultiBitmap", "MBM_POSITION");
    Make("TextOutput", "TO_Time");
    Make("Button", "B_Play");
    ui::FocusName = "C_ArchivLister";
    Log().clear();
  }
};

TEST(PlayTimeText, MinutesAndSecondsZeroFilled) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "00:00"}, {65000, "01:05"}, {59999, "00:59"}, {6000000, "100:00"}, {-5, "00:00"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(commands::PlayTimeText(ms), text) << ms;
}

TEST_F(StatusPollTest, APlayStatusMovesTheSliderShowsTheTimeAndLightsPlay) {
  WriteStatus("play", 250, 65000, 3);
  EXPECT_TRUE(Tick());
  EXPECT_TRUE(commands::SongPlaying);
  EXPECT_EQ(commands::LastPlayProgress, 250);
  EXPECT_EQ(Log(), (Lines{"MBM_POSITION.StepTo=250", "TO_Time.Text=01:05",
                          "B_Play.State=Aktiv"}));
}

// While nothing plays the ticks rest; a job just posted must keep them going until the worker
// shows it, or the song would start unseen.
TEST_F(StatusPollTest, APostedJobKeepsThePollBusyUntilTheStatusCarriesItOrTheWaitEnds) {
  commands::JobNumber = 5;
  WriteStatus("stop", 0, 0, 4);
  Tick();
  EXPECT_FALSE(commands::StatusPollBusy());
  commands::PostCommandJob("stop");  // job 5
  Tick();
  EXPECT_TRUE(commands::StatusPollBusy());
  for (int tick = 0; tick < 10; ++tick) Tick();
  EXPECT_TRUE(commands::StatusPollBusy());
  WriteStatus("stop", 0, 0, 5);
  Tick();
  EXPECT_FALSE(commands::StatusPollBusy());
  commands::PostCommandJob("stop");  // job 6, which the worker never takes
  for (int tick = 0; tick < 250; ++tick) Tick();
  EXPECT_TRUE(commands::StatusPollBusy());
  Tick();
  EXPECT_FALSE(commands::StatusPollBusy());
}

// A song playing on its own keeps the poll busy, but not urgent: its status changes only every
// 200 ms, so the ticks may slow to that pace; a seek, a job dialog or a posted job may not.
TEST_F(StatusPollTest, ASongPlayingAloneIsBusyButNotUrgent) {
  WriteStatus("play", 250, 65000, 3);
  Tick();
  EXPECT_TRUE(commands::StatusPollBusy());
  EXPECT_FALSE(commands::StatusPollUrgent());
  commands::SeekPending = true;
  EXPECT_TRUE(commands::StatusPollUrgent());
  commands::SeekPending = false;
  commands::JobDialogActive = true;
  EXPECT_TRUE(commands::StatusPollUrgent());
  commands::JobDialogActive = false;
  commands::JobNumber = 10;
  commands::PostCommandJob("stop");  // job 10, not yet in the status
  Tick();
  EXPECT_TRUE(commands::StatusPollUrgent());
}

TEST_F(StatusPollTest, AnUnchangedPlayStatusTouchesNothing) {
  WriteStatus("play", 250, 65000, 3);
  Tick();
  Log().clear();
  WriteStatus("play", 250, 66000, 3);
  EXPECT_FALSE(Tick());
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(commands::SongPlaying);
}

// The time shows whole seconds: progress within one second moves the slider alone, since each
// set of the time redraws it.
TEST_F(StatusPollTest, TheTimeIsSetOnlyWhenItsSecondChanges) {
  const struct {
    int32_t progress, ms;
  } polls[] = {{250, 65000}, {251, 65400}, {252, 65999}, {253, 66000}};
  for (const auto& poll : polls) {
    WriteStatus("play", poll.progress, poll.ms, 3);
    EXPECT_TRUE(Tick());
  }
  EXPECT_EQ(CommandTest::Logged("TO_Time"), (Lines{"TO_Time.Text=01:05", "TO_Time.Text=01:06"}));
  EXPECT_EQ(CommandTest::Logged("MBM_POSITION").size(), 4u);
}

TEST_F(StatusPollTest, TheEndOfASongAdvancesOncePerJob) {
  WriteStatus("play", 999, 1000, 0);
  Tick();
  EXPECT_TRUE(commands::SongPlaying);
  for (int tick = 0; tick < 3; ++tick) {
    WriteStatus("play", 1000, 2000 + tick, 0);  // the same job at 1000: only the first acts
    Tick();
    EXPECT_FALSE(commands::SongPlaying);
  }
  EXPECT_EQ(CommandTest::Logged("TO_Time"),
            (Lines{"TO_Time.Text=00:01", "TO_Time.Text=00:02"}));
  EXPECT_EQ(commands::JobNumber, 1);  // one play job for the next song
  EXPECT_EQ(PostedJob().files[0], "/music/next.mp3");
  EXPECT_EQ(player_->lastAdvancedJob, "0");
}

TEST_F(StatusPollTest, ANewJobThatEndsAtOnceStillAdvances) {
  WriteStatus("play", 1000, 0, 4);
  Tick();
  EXPECT_EQ(commands::JobNumber, 1);
  WriteStatus("play", 1000, 0, 5);  // the next file could not be played either
  Tick();
  EXPECT_EQ(commands::JobNumber, 2);
}

// The worker could not read the song it was given: a box names the file once, the title goes,
// and the list moves on to the next song.
TEST_F(StatusPollTest, ASongTheWorkerCannotPlayIsNamedAndSkipped) {
  Make("TextOutput", "TO_Title");
  platform::ScriptedMessageBox boxes;
  ASSERT_TRUE(Call("Play", "C_ArchivLister"));  // job 0: /music/next.mp3
  Log().clear();
  jobs::StatusRecord status;
  status.word = "play";
  status.progress = 1000;
  status.jobNumber = 0;
  status.error = 11;
  for (int tick = 0; tick < 3; ++tick) {
    status.statusNumber = tick;
    KomSetString(jobs::BuildStatusText(status).c_str(), kom::kStatusSlot);
    Tick();
  }
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "cannot play /music/next.mp3");
  EXPECT_EQ(CommandTest::Logged("TO_Title.Text="), (Lines{"TO_Title.Text= "}));
  EXPECT_FALSE(commands::SongPlaying);
  EXPECT_EQ(commands::JobNumber, 2);  // the next song was asked for once
}

// A box that runs a step of the user's while it stands, then answers OK.
class BoxWhile : public platform::ScriptedMessageBox {
 public:
  explicit BoxWhile(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}
  platform::BoxAnswer Show(const platform::MessageBoxRequest& request) override {
    ScriptedMessageBox::Show(request);
    if (meanwhile_) meanwhile_();
    return platform::BoxAnswer::Ok;
  }

 private:
  std::function<void()> meanwhile_;
};

// Writes a finished play status of `job` with its error code, as a fresh text on every call.
void WriteEnd(int job, int error) {
  static int statusNumber = 0;
  jobs::StatusRecord status;
  status.word = "play";
  status.progress = 1000;
  status.jobNumber = job;
  status.error = error;
  status.statusNumber = ++statusNumber;
  KomSetString(jobs::BuildStatusText(status).c_str(), kom::kStatusSlot);
}

// Stop ends playing however its status and the last song's failure cross: the failed song's
// status arriving after the Stop, or Stop pressed while that song's box stands.
TEST_F(StatusPollTest, StopEndsPlayingWhateverTheOrderOfItsStatusAndAFailure) {
  for (const bool duringBox : {false, true}) {
    SCOPED_TRACE(duringBox);
    Start(kPlayer);
    Make("Options", "O_General");
    Make("ArchivLister", "C_ArchivLister");
    ui::FocusName = "C_ArchivLister";
    BoxWhile boxes([&] { if (duringBox) Call("Stop"); });
    ASSERT_TRUE(Call("Play", "C_ArchivLister"));  // job 0
    if (!duringBox) Call("Stop");                  // job 1
    WriteEnd(0, 11);
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_EQ(boxes.Shown().size(), duringBox ? 1u : 0u);
    EXPECT_EQ(commands::JobNumber, 2);  // nothing after the stop
    EXPECT_EQ(PostedJob().command, "stop");
  }
}

// Without a sound output one box says so, without naming the song; the title and the slider's
// start stay, no next song is asked for, and the next play tries again with one box.
TEST_F(StatusPollTest, WithoutASoundOutputOneBoxAndNoNextSong) {
  Make("TextOutput", "TO_Title");
  platform::ScriptedMessageBox boxes;
  for (int play = 0; play < 2; ++play) {
    ASSERT_TRUE(Call("Play", "C_ArchivLister"));
    Log().clear();
    for (int tick = 0; tick < 3; ++tick) {
      WriteEnd(play, 12);
      Tick();
    }
    ASSERT_EQ(boxes.Shown().size(), size_t(play + 1));
    EXPECT_EQ(boxes.Shown().back().text, "no sound output");
    EXPECT_EQ(CommandTest::Logged("MBM_POSITION"), (Lines{"MBM_POSITION.StepTo=0"}));
    EXPECT_EQ(CommandTest::Logged("TO_Title"), Lines{});
    EXPECT_EQ(commands::JobNumber, play + 1);  // only the plays asked for
  }
}

// With Loop on, a list whose songs all fail is gone round once: each song is named once, and
// playing stops instead of starting the round again. A song that sounds starts the count anew.
TEST_F(StatusPollTest, ALoopedListOfUnplayableSongsStopsAfterOneRound) {
  Make("Button", "B_Loop").Set("State", "Aktiv");
  Make("ArchivLister", "C_ArchivLister").Set("Items", "2");
  platform::ScriptedMessageBox boxes;
  ASSERT_TRUE(Call("Play", "C_ArchivLister"));  // job 0
  WriteStatus("play", 500, 1000, 0);              // it sounds
  Tick();
  WriteEnd(0, 0);
  Tick();  // job 1
  for (int job = 1; job <= 2; ++job) {
    for (int tick = 0; tick < 3; ++tick) {
      WriteEnd(job, 11);
      Tick();
    }
  }
  EXPECT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(commands::JobNumber, 3);  // no job after the second failure
  EXPECT_FALSE(player_->autoAdvance);
}

TEST_F(StatusPollTest, WithoutAutoAdvanceTheEndPlaysNothing) {
  player_->autoAdvance = false;
  WriteStatus("play", 1000, 0, 4);
  Tick();
  EXPECT_EQ(commands::JobNumber, 0);
  EXPECT_EQ(player_->lastAdvancedJob, "");
}

TEST_F(StatusPollTest, AnotherWordClearsPlayingAndDimsPlayUnlessTheMouseIsOver) {
  const std::pair<const char*, Lines> cases[] = {
      {"Aktiv", {"B_Play.State=Passiv"}},
      {"RollOver", {}},
      {"Passiv", {}},  // already dim: not set again, so nothing is repainted
  };
  for (const auto& [state, logged] : cases) {
    commands::SongPlaying = true;
    engine_->Set("Button", "B_Play", "State", state);
    Log().clear();
    WriteStatus("grab", 500, 0, 1);
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(commands::SongPlaying) << state;
    EXPECT_EQ(Log(), logged) << state;
  }
}

TEST_F(StatusPollTest, AShortStatusKeepsPlayingAndOnlyRefreshesPlay) {
  commands::SongPlaying = true;
  KomSetString("#Anfang#\rStatus\rplay\r#Ende#", kom::kStatusSlot);
  EXPECT_TRUE(Tick());
  EXPECT_TRUE(commands::SongPlaying);
  EXPECT_EQ(Log(), (Lines{"B_Play.State=Aktiv"}));
  Log().clear();
  EXPECT_TRUE(Tick());
  EXPECT_EQ(Log(), Lines{}) << "a lit play button is not set again on every tick";
}

TEST_F(StatusPollTest, WhileSeekingTheSliderStaysButTheTimeMoves) {
  commands::SeekPending = true;
  WriteStatus("play", 400, 3000, 2);
  Tick();
  EXPECT_EQ(Log(), (Lines{"TO_Time.Text=00:03", "B_Play.State=Aktiv"}));
}

TEST_F(StatusPollTest, MissingControlsArePassedOver) {
  Start(kPlayer);
  WriteStatus("play", 300, 3000, 2);
  EXPECT_TRUE(Tick());
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(engine_->Find("MBM_POSITION"), nullptr);
}

TEST_F(StatusPollTest, AFileDropReloadsThePlaylistButDoesNotPoll) {
  WriteStatus("play", 300, 3000, 2);
  engine::DroppedFiles.clear();
  base::commandevent drop("filedrop");
  EXPECT_TRUE(player_->HandleEvent(drop));
  EXPECT_EQ(Log(), (Lines{"C_PlaylistFileLister.Visible=reload.0"}));
}

TEST_F(StatusPollTest, StopPausesTheVisualiserCancelEndsTheDialog) {
  EXPECT_TRUE(Call("Stop", "true"));
  EXPECT_EQ(JobSlot(), "#Anfang#\rAuftragsnummer\r0\rcommand\rstop\r#Ende#");
  EXPECT_EQ(Log(), (Lines{"A_WaveVisual.Visible=pause"}));
  Log().clear();
  EXPECT_TRUE(Call("Cancel"));
  EXPECT_EQ(PostedJob().command, "stop");
  EXPECT_EQ(PostedJob().number, 1);
  EXPECT_TRUE(player_->dialogDone);
  EXPECT_TRUE(Log().empty());
}

TEST_F(StatusPollTest, SeekWhileIdleStartsTheFocusedItemFirst) {
  EXPECT_TRUE(Call("Seek", "420"));
  EXPECT_EQ(PostedJob().files[0], "/music/next.mp3");
  EXPECT_EQ(KomGetVar(kom::kVarSeek), 420);
  EXPECT_TRUE(commands::SeekPending);
  commands::SongPlaying = true;
  EXPECT_TRUE(Call("Seek", "10"));
  EXPECT_EQ(commands::JobNumber, 1);
  EXPECT_EQ(KomGetVar(kom::kVarSeek), 10);
}

TEST_F(StatusPollTest, PitchAndJogWriteTheirChannelVariables) {
  struct Case {
    const char* command;
    const char* value;
    int variable;
    int32_t written;
  };
  const Case cases[] = {
      {"SetPitch", "22050", kom::kVarPitch, 44100},
      {"SetPitch", "0", kom::kVarPitch, 22050},
      {"SetPitch", "2147483647", kom::kVarPitch, 2147483647},
      {"SetJog", "66150", kom::kVarJog, 0},
      {"SetJog", "100", kom::kVarJog, -66050},
      {"SetJog", "-2147483648", kom::kVarJog, -2147483647 - 1},
      {"ResetJog", "", kom::kVarJog, 88888},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Call(c.command, c.value)) << c.command << " " << c.value;
    EXPECT_EQ(KomGetVar(c.variable), c.written) << c.command << " " << c.value;
  }
}

TEST_F(StatusPollTest, JogIsRefusedDuringACdTrack) {
  KomSetVar(kom::kVarJog, 5);
  commands::CdTrackPlaying = true;
  EXPECT_FALSE(Call("SetJog", "0"));
  EXPECT_EQ(KomGetVar(kom::kVarJog), 5);
}

TEST_F(StatusPollTest, SetVolumeSetsTheMixer) {
  // The mixer keeps its own steps: a value comes back within one of what was set.
  for (int32_t volume : {1234, 20000}) {
    EXPECT_TRUE(Call("SetVolume", std::to_string(volume)));
    EXPECT_NEAR(GetVol(), volume, 1);
  }
}

TEST_F(StatusPollTest, SwitchAnimationOnlyTakesOnExactly) {
  struct Case {
    const char* value;
    bool playing;
    bool enabled;
    Lines logged;
  };
  const Case cases[] = {
      {"On", true, true, {"A_WaveVisual.Visible=start"}},
      {"On", false, true, {}},
      {"on", true, false, {"A_WaveVisual.Visible=pause"}},
      {"Off", false, false, {"A_WaveVisual.Visible=pause"}},
  };
  for (const Case& c : cases) {
    commands::SongPlaying = c.playing;
    commands::VisualiserEnabled = !c.enabled;
    Log().clear();
    EXPECT_TRUE(Call("SwitchAnimation", c.value));
    EXPECT_EQ(commands::VisualiserEnabled, c.enabled) << c.value;
    EXPECT_EQ(Log(), c.logged) << c.value;
  }
}

// A status that keeps changing, or one nobody waits on, never counts as stalled; one that stands
// while the program waits does once the limit has passed, counted from when the waiting began,
// and is said once: only a movement arms the watch again.
// A worker whose status stands but whose read and written bytes move, or that waits for the
// disk (a long sync on a slow stick), is working and is never stalled.
TEST(WorkerStallWatchTest, OnlyAWorkerStandingStillWhileAwaitedForTheWholeLimitIsStalled) {
  using commands::WorkerStallWatch;
  constexpr int64_t kLimit = WorkerStallWatch::kStalledMs;
  struct Look {
    const char* text;
    bool owed;
    int64_t at;
    bool stalled;
    uint64_t io = 0;
    bool disk = false;
    bool known = true;  // the worker's process was looked at
  };
  const struct {
    const char* what;
    std::vector<Look> looks;
  } cases[] = {
      {"moving while awaited", {{"a", true, 0, false}, {"b", true, kLimit, false}, {"c", true, 2 * kLimit, false}}},
      {"standing while nobody waits", {{"a", false, 0, false}, {"a", false, 2 * kLimit, false}}},
      {"standing while awaited", {{"a", true, 0, false}, {"a", true, kLimit - 1, false}, {"a", true, kLimit, true},
                                  {"a", true, kLimit + 2000, false}, {"a", true, 3 * kLimit, false}}},
      {"waiting began later", {{"a", false, 0, false}, {"a", true, kLimit, false}, {"a", true, 2 * kLimit - 1, false},
                               {"a", true, 2 * kLimit, true}}},
      {"moved again", {{"a", true, 0, false}, {"a", true, kLimit, true}, {"b", true, kLimit + 1, false},
                       {"b", true, 2 * kLimit, false}, {"b", true, 2 * kLimit + 1, true}}},
      {"reading slowly", {{"a", true, 0, false, 100}, {"a", true, kLimit, false, 200},
                          {"a", true, 2 * kLimit, false, 300}, {"a", true, 3 * kLimit, true, 300}}},
      {"in a long sync", {{"a", true, 0, false, 5, true}, {"a", true, kLimit, false, 5, true},
                          {"a", true, 2 * kLimit, false, 5, true}, {"a", true, 3 * kLimit - 1, false, 5},
                          {"a", true, 3 * kLimit, true, 5}}},
      {"first looked at once standing", {{"a", true, 0, false, 0, false, false},
                                         {"a", true, kLimit, true, 500}}},
  };
  for (const auto& c : cases) {
    WorkerStallWatch watch;
    for (const Look& look : c.looks) {
      const platform::ProcessActivity activity{look.known, look.io, look.disk};
      EXPECT_EQ(watch.Stalled(look.text, activity, look.owed, look.at), look.stalled)
          << c.what << " at " << look.at;
    }
  }
}

// A moving status says the worker lives: its process is looked at only while the text stands,
// so a playing song, whose status changes at every write, costs no look at the process.
TEST(WorkerStallWatchTest, TheWorkerIsLookedAtOnlyWhileItsStatusStands) {
  commands::WorkerStallWatch watch;
  EXPECT_FALSE(watch.Standing("a"));
  watch.Stalled("a", {}, true, 0);
  EXPECT_TRUE(watch.Standing("a"));
  EXPECT_FALSE(watch.Standing("b"));
}

}  // namespace
