// The burn and CD copy commands against probe listers and a worker played by a thread of the
// test: the jobs they post, the questions they ask, the errors they show afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "jobs/write_failures.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "commands/job_posting.h"
#include "commands/tests/command_fixture.h"
#include "engine/window_proc.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/cd/grab.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/files/text_file.h"
#include "platform/places/places.h"
#include "platform/fakes/eventually.h"

namespace {

using commandtest::CommandTest;
using commandtest::Log;
using platform::BoxAnswer;
namespace fs = std::filesystem;

// The playlist lister offers two songs, the archive tree one folder; burning is allowed from
// both, and the player's texts name the dialogs.
constexpr const char* kSources = R"(
(PlayerCommand (PC_PlayerCommand
  (DragDrop
    (Burn
      (Allow
      : C_PlaylistFileLister
      : C_Archiv
      )
    .Attribute.Default = FullPath
    )
    (ArchivSize
      (Allow
      : C_Archiv
      : C_PlaylistFileLister
      )
    .Attribute.Default = FullPath
    )
  )
  .Text.Progress.Burn.Title = Burn
  .Text.Progress.Burn.Text = Writing
  .Text.Progress.CDCopy.Title = Copy
  .Text.Progress.CDCopy.Text = Copying
))
(Options (O_General
.Option.WriterTyp.Value = Audio
.Option.WriteSpeed.Value = x4
.Option.GrabSpeed.Value = High
.Option.Playlist.Value = /lists/My Mix.m3u
))
(PlaylistFileLister (C_PlaylistFileLister
(Answers
.Count = 2
.FullPath.0 = /music/a.mp3
.FullPath.1 = /music/b.wav
)
))
(ArchivLister (C_Archiv
(Answers
.Count = 0
)
))
(Szene (S_Progress
.Typ = Szene
))
(Texte (T_Texte
.Typ = Texte
.BurnBox.Text = burn?
.BurnPlaylistEmpty.Text = empty list
.BurnArchivEmpty.Text = empty archive
.CDWriteError10.Text = writer failed
.CDWriteError11.Text = cannot prepare
.CDWriteError11Song.Text = cannot read %s
.CDCopyBox.Text = copy?
.CDCopyError10.Text = copy failed
.ArchivSize.Text = holds %s
.NameNotCarried.Text = refused%s
))
)";

// Each test calls a command on its own thread while worker_ plays the worker, because the call
// does not return before the job's dialog has closed. So the box answers and WorkerEnds have to be
// set up before Call. A ScriptedMessageBox declared inside a test takes over from boxes_ for as
// long as it lives.
class BurnCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    Start(kSources);
    Make("Options", "O_General");
    Make("PlaylistFileLister", "C_PlaylistFileLister");
    Make("ArchivLister", "C_Archiv");
    // The worker is only a thread here, so this hook has to report one as present.
    engine::Shell().workerPresent = [] { return true; };
    Log().clear();
  }
  // Destroying a std::thread that is still joinable ends the whole program, so tests that do not
  // join the worker themselves rely on this.
  void TearDown() override {
    if (worker_.joinable()) worker_.join();
  }
  // A worker that ends the next job with this error code once it is posted and its dialog,
  // which empties the status slot, is open. A minute is only a guard.
  void WorkerEnds(const std::string& word, int error) {
    // Read on the test's thread before the command runs. Read inside the new thread, it could
    // already be the number after the post, and the wait for a change would then last until the
    // guard.
    const int job = commands::JobNumber;
    worker_ = std::thread([word, error, job] {
      // Both conditions are needed: the changed number alone shows that the job is posted, but a
      // status written before the dialog opens would be wiped and the command would go on waiting.
      platform::fakes::Eventually(
          [job] { return commands::JobNumber != job && commands::JobDialogActive; },
          platform::fakes::kGuard, std::chrono::milliseconds(5));
      jobs::StatusRecord status;
      status.word = word;
      status.progress = error ? 300 : 1000;
      // The job goes out under the number JobNumber held before the post, so the old value is the
      // one that answers it.
      status.jobNumber = job;
      status.error = error;
      status.processId = "77";
      KomSetString(jobs::BuildStatusText(status).c_str(), kom::kStatusSlot);
    });
  }
  void SetOption(const std::string& name, const std::string& value) {
    engine_->Find("O_General")->SetPath("Option." + name + ".Value", value);
  }
  // The archive starts with Count 0, so a test that burns from it has to name a folder here first.
  // A second call replaces the first folder.
  void Archive(const std::string& folder) {
    engine::Control* archive = engine_->Find("C_Archiv");
    archive->SetPath("Answers.Count", "1");
    archive->SetPath("Answers.FullPath.0", folder);
  }
  // Holds what boxes_ showed; boxes taken by a test's own ScriptedMessageBox are missing from it.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_.Shown()) texts.push_back(box.text);
    return texts;
  }

  platform::ScriptedMessageBox boxes_;
  std::thread worker_;
};

TEST_F(BurnCommandsTest, APlaylistBurnsAsAnAudioCdTrackByTrack) {
  SetOption("WriterTyp", "cdrom");  // only "Cdrom" exactly means a data CD
  boxes_.Answer(BoxAnswer::Ok);
  WorkerEnds("write", 0);
  EXPECT_TRUE(Call("Burn", "C_PlaylistFileLister"));
  const jobs::JobRecord job = PostedJob();
  EXPECT_EQ(job.command, "write");
  // The number comes from the WriteSpeed option: "x4" gives 4.
  EXPECT_EQ(job.speed, 4);
  EXPECT_EQ(job.iso, 0);
  EXPECT_EQ(job.files[0], "/music/a.mp3");
  EXPECT_EQ(job.files[1], "/music/b.wav");
  EXPECT_EQ(Texts(), std::vector<std::string>{"burn?"});
  EXPECT_FALSE(Logged("A_WaveVisual.Visible=start").empty());
  EXPECT_FALSE(Logged("B_BurnList.State=Passiv").empty());
}

// WriterTyp is still Audio here and the Playlist option names a list, yet the job is a data CD
// labelled "MP3 CDROM": with the archive as source neither option counts. The job names one entry,
// the staging folder, in place of the songs, and its text carries dir as 1.
TEST_F(BurnCommandsTest, TheArchiveAlwaysBurnsADataCdOfTheStagingFolder) {
  platform::fakes::ScratchFolder music;
  fs::create_directories(music / "Rock");
  std::ofstream(music / "Rock/a.mp3") << "sound";
  Archive(music / "Rock");
  boxes_.Answer(BoxAnswer::Ok);
  WorkerEnds("write", 0);
  EXPECT_TRUE(Call("Burn", "C_Archiv"));
  const jobs::JobRecord job = PostedJob();
  EXPECT_EQ(job.iso, 1);
  EXPECT_EQ(job.volume, "MP3 CDROM");
  EXPECT_EQ(job.files[0], platform::Places::Get().BurnStagingFolder());
  EXPECT_EQ(job.files[1], "");
  EXPECT_NE(JobSlot().find("dir\r1\r"), std::string::npos);
  EXPECT_FALSE(fs::exists(job.files[0])) << "the staging folder goes after the burn";
}

// A song that could not be prepared is named when it cannot be read (here: it is not there).
TEST_F(BurnCommandsTest, WorkerErrorsShowTheirMessageAfterTheDialog) {
  // Code 10 gives the writer's message straight away. Code 11 makes the command look at the songs,
  // and the first one that cannot be read is put in place of %s. Code 0 adds no box after the
  // question.
  const std::pair<int, std::vector<std::string>> cases[] = {
      {10, {"burn?", "writer failed"}}, {11, {"burn?", "cannot read /music/a.mp3"}}, {0, {"burn?"}}};
  for (const auto& [code, texts] : cases) {
    // New boxes for each round, so that each list of texts starts again at "burn?".
    platform::ScriptedMessageBox boxes;
    boxes.Answer(BoxAnswer::Ok);
    WorkerEnds("write", code);
    EXPECT_TRUE(Call("BurnAudio", "C_PlaylistFileLister"));
    // WorkerEnds assigns a new thread to worker_ in the next round, and assigning over a joinable
    // std::thread ends the program.
    worker_.join();
    std::vector<std::string> shown;
    for (const auto& box : boxes.Shown()) shown.push_back(box.text);
    EXPECT_EQ(shown, texts) << code;
  }
}

// A box that also takes its place in the probes' log, so that its order against the sets shows.
class LoggedBoxes : public platform::ScriptedMessageBox {
 public:
  // The entry is written before the answer is given, so it stands ahead of whatever the command
  // does with that answer.
  BoxAnswer Show(const platform::MessageBoxRequest& request) override {
    Log().push_back("box " + request.text);
    return ScriptedMessageBox::Show(request);
  }
};

// Where in the log `entry` first stands; the log's size when it is missing.
size_t PlaceOf(const std::string& entry) {
  // Entries are compared whole. A missing entry gets the highest place, so a check that it comes
  // before a found one fails as it should.
  const auto& log = Log();
  return static_cast<size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
}

// At a burn's or copy's end the button goes back and the worker's failure is said while the
// visualiser still rests; it starts again only after that.
TEST_F(BurnCommandsTest, TheResultIsShownBeforeTheVisualiserStartsAgain) {
  platform::fakes::ScratchFolder music;
  fs::create_directories(music / "Rock");
  std::ofstream(music / "Rock/a.mp3") << "sound";
  Archive(music / "Rock");
  struct Case {
    const char* command;
    const char* caller;
    const char* word;
    const char* button;
    const char* failure;
  };
  // The two burns share a button and a message, while the copy has its own of both. CDCopy gets a
  // caller that names no control, since it takes no items from one.
  const Case cases[] = {
      {"BurnAudio", "C_PlaylistFileLister", "write", "B_BurnList", "writer failed"},
      {"BurnIso", "C_Archiv", "write", "B_BurnList", "writer failed"},
      {"CDCopy", "anything", "cdcopy", "B_CDCopy", "copy failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    LoggedBoxes boxes;
    boxes.Answer(BoxAnswer::Ok);
    WorkerEnds(c.word, 10);
    // PlaceOf finds the first match, so entries left by the previous round would otherwise answer
    // for this one.
    Log().clear();
    EXPECT_TRUE(Call(c.command, c.caller));
    worker_.join();
    const size_t closed = PlaceOf("S_Progress.Visible=false");
    const size_t button = PlaceOf(std::string(c.button) + ".State=Passiv");
    const size_t failure = PlaceOf(std::string("box ") + c.failure);
    const size_t started = PlaceOf("A_WaveVisual.Visible=start");
    // This has to come first: a missing start would get the log's size as its place, and the
    // comparisons below would then pass for the entries that are there.
    ASSERT_LT(started, Log().size()) << "the visualiser was not started again";
    EXPECT_LT(closed, button);
    EXPECT_LT(button, started);
    EXPECT_LT(failure, started);
  }
}

// The first burn leaves error 10 behind in the status. The second one asks its question, refuses
// the name and posts no job, so that old error must not be taken for its result. No worker is set
// up for the second call, as there is no job to end.
TEST_F(BurnCommandsTest, ARefusedNameShowsNoErrorLeftByAnEarlierBurn) {
  boxes_.Answer(BoxAnswer::Ok);
  WorkerEnds("write", 10);
  EXPECT_TRUE(Call("BurnAudio", "C_PlaylistFileLister"));
  worker_.join();
  // A carriage return counts as a line break too; the message shows it as "[line break]".
  engine_->Find("C_PlaylistFileLister")->SetPath("Answers.FullPath.1", "/music/b\r.wav");
  platform::ScriptedMessageBox boxes;
  boxes.Answer(BoxAnswer::Ok);
  EXPECT_TRUE(Call("BurnAudio", "C_PlaylistFileLister"));
  std::vector<std::string> shown;
  for (const auto& box : boxes.Shown()) shown.push_back(box.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"burn?", "refused\n/music/b[line break].wav"}));
  EXPECT_EQ(JobSlot().find("#Anfang#"), std::string::npos);
}

// When every song can be read, the worker's failure lay elsewhere: its own message stands.
TEST_F(BurnCommandsTest, AFailureWithEveryFileReadableKeepsTheGeneralMessage) {
  platform::fakes::ScratchFolder music;
  // The files have to be real WAV files, header and sound: 176400 bytes are one second of 44100 Hz
  // stereo at 16 bits.
  for (const char* name : {"a.wav", "b.wav"}) {
    std::ofstream wav(music / name, std::ios::binary);
    wav << platform::CdWavHeader(176400) << std::string(176400, '\0');
  }
  // Both answers have to be replaced. With one of the /music paths left in, that missing file
  // would be named instead.
  engine_->Find("C_PlaylistFileLister")->SetPath("Answers.FullPath.0", music / "a.wav");
  engine_->Find("C_PlaylistFileLister")->SetPath("Answers.FullPath.1", music / "b.wav");
  platform::ScriptedMessageBox boxes;
  boxes.Answer(BoxAnswer::Ok);
  WorkerEnds("write", 11);
  EXPECT_TRUE(Call("BurnAudio", "C_PlaylistFileLister"));
  worker_.join();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, "cannot prepare");
}

// A data CD that failed on a song the worker could not read names that song with the reason;
// the list of an earlier job names nothing.
TEST_F(BurnCommandsTest, ADataCdNamesTheSongTheWorkerCouldNotRead) {
  platform::fakes::ScratchFolder music;
  fs::create_directories(music / "Rock");
  std::ofstream(music / "Rock/a.mp3") << "sound";
  const std::string failures = platform::Places::Get().StateFolder() + "/" + jobs::kWriteFailuresName;
  const std::pair<int, std::string> cases[] = {{1, "cannot read " + music / "Rock/a.mp3 (Input/output error)"},
                                               {0, "cannot prepare"}};
  for (const auto& [sameJob, text] : cases) {
    Archive(music / "Rock");
    platform::ScriptedMessageBox boxes;
    boxes.Answer(BoxAnswer::Ok);
    // With JobNumber at 7 the coming job is number 7: sameJob 1 writes the list for 7, which is
    // used, and sameJob 0 writes it for 8, which is passed over.
    const std::int32_t job = commands::JobNumber + 1 - sameJob;
    // Starting from an empty list replaces the file of the round before, so its entry for another
    // job cannot help this one.
    ASSERT_TRUE(platform::WriteFileAtomic(
        failures, jobs::AddWriteFailure("", job, {music / "Rock/a.mp3", "Input/output error"})));
    WorkerEnds("write", 11);
    EXPECT_TRUE(Call("Burn", "C_Archiv"));
    worker_.join();
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, text);
  }
}

// The three ways out differ in their result: an empty playlist and an empty archive show a message
// and return true, a cancelled question returns false. No worker is set up, as none of the calls
// may post a job.
TEST_F(BurnCommandsTest, NothingIsPostedWithoutItemsOrAfterCancel) {
  engine_->Find("C_PlaylistFileLister")->SetPath("Answers.Count", "0");
  const std::string before = JobSlot();
  EXPECT_TRUE(Call("BurnAudio", "C_PlaylistFileLister"));
  EXPECT_EQ(Texts(), std::vector<std::string>{"empty list"}) << "no question first";
  EXPECT_EQ(JobSlot(), before);

  EXPECT_TRUE(Call("BurnIso", "C_Archiv")) << "an empty archive is no failure";
  EXPECT_EQ(Texts().back(), "empty archive");

  engine_->Find("C_PlaylistFileLister")->SetPath("Answers.Count", "2");
  boxes_.Answer(BoxAnswer::Cancel);
  EXPECT_FALSE(Call("BurnAudio", "C_PlaylistFileLister"));
  EXPECT_EQ(JobSlot().find("#Anfang#"), std::string::npos);
}

// The slot is compared as raw text because the order of the keys is part of what is tested:
// command stands directly before the end mark.
TEST_F(BurnCommandsTest, CdCopyPostsItsKeysWithTheCommandLast) {
  boxes_.Answer(BoxAnswer::Ok);
  WorkerEnds("cdcopy", 10);
  EXPECT_TRUE(Call("CDCopy", "anything"));
  const std::string slot = JobSlot();
  EXPECT_NE(slot.find("speed\r4\rquality\r1\riso\r0\rcommand\rcdcopy\r#Ende#"), std::string::npos)
      << slot;
  EXPECT_EQ(Texts(), (std::vector<std::string>{"copy?", "copy failed"}));
  EXPECT_FALSE(Logged("B_CDCopy.State=Passiv").empty());
}

// The format is matched by exact case. "Cdrom" switches both buttons and the option, while "CDROM"
// still returns true but touches neither.
TEST_F(BurnCommandsTest, SetWriterFormatLightsItsButtonAndStoresTheOption) {
  EXPECT_TRUE(Call("SetWriterFormat", "Cdrom"));
  EXPECT_EQ(Logged("B_"), (std::vector<std::string>{"B_Audio.State=Passiv",
                                                                  "B_CDRom.State=Aktiv"}));
  EXPECT_EQ(engine_->Get("Options", "O_General", "Option.WriterTyp.Value"), "Cdrom");
  Log().clear();
  EXPECT_TRUE(Call("SetWriterFormat", "CDROM"));
  EXPECT_TRUE(Logged("B_").empty());
  EXPECT_EQ(engine_->Get("Options", "O_General", "Option.WriterTyp.Value"), "Cdrom");
}

TEST_F(BurnCommandsTest, ArchivSizeShowsWholeMegabytesOfTheArchiveOnly) {
  platform::fakes::ScratchFolder music;
  // 3.5 MB, so that cutting (3) and rounding (4) give different texts. The 2 MB picture would make
  // it 5 if it were counted.
  std::ofstream(music / "a.mp3") << std::string(3 * 1048576 + 524288, 'x');
  std::ofstream(music / "cover.jpg") << std::string(2 * 1048576, 'x');
  Archive(music.Path());
  EXPECT_TRUE(Call("ArchivSize", "C_Archiv"));
  // The playlist is in the Allow list and has two items, yet the size shown for it is 0 MB.
  EXPECT_TRUE(Call("ArchivSize", "C_PlaylistFileLister"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"holds 3 MB", "holds 0 MB"}));
}

// The label is the file name between the last slash and the dot. A path without a dot, or with
// nothing before it, gives the fallback, and so does any source here other than the playlist.
TEST(BurnVolumeLabel, ThePlaylistsNameUpperCasedOrMp3Cdrom) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"C_PlaylistFileLister", "/lists/My Mix.m3u", "MY MIX"},
      {"C_PlaylistFileLister", ".", "MP3 CDROM"},
      {"C_PlaylistFileLister", "", "MP3 CDROM"},
      {"C_PlaylistFileLister", "/lists/nodot", "MP3 CDROM"},
      {"C_Archiv", "/lists/My Mix.m3u", "MP3 CDROM"},
  };
  for (const auto& [source, option, label] : cases)
    EXPECT_EQ(commands::BurnVolumeLabel(source, option), label) << option;
}

}  // namespace
