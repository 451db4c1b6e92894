// The grab, encode and decode commands: the jobs they post for what the caller offers, the
// targets they choose (never an existing file), the record scene, and the run under the
// progress dialog against a scripted worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>
#include <tuple>

#include "command_fixture.h"
#include "commands/long_jobs.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/places/places.h"
#include "platform/files/text_file.h"

namespace {

namespace fs = std::filesystem;
using commandtest::FinishingWorker;

// Each test gets an empty folder of its own that also serves as the archive's working path, so a
// target name is free or taken exactly as the test's Touch calls decide.
class LongJobTest : public commandtest::CommandTest {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    folder_ = fs::temp_directory_path() / ("tg_long_jobs_" + std::to_string(::getpid()));
    // A run that was killed never reached TearDown, and its files would shift the chosen names,
    // say from Song000.mp3 to Song001.mp3; so the folder is emptied before it is made.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The player's rules and texts, the archive's working folder, a lister offering `answers`.
  void StartWith(const std::string& answers, const std::string& record = "Mp3",
                 bool withOptions = true) {
    // The raw text is broken in three places to splice in the record format, the working path,
    // which gets a closing slash here, and the lister's answers. Answers must therefore be whole
    // lines, each ended by a newline, as Track() builds them.
    Start(R"(
(PlayerCommand (PC_PlayerCommand
.Text.Progress.GrabMp3.Title = Grab MP3
.Text.Progress.GrabMp3.Text = tracks to MP3
.Text.Progress.GrabWav.Title = Grab WAV
.Text.Progress.GrabWav.Text = tracks to WAV
.Text.Progress.Encode.Title = Encode
.Text.Progress.Encode.Text = WAV to MP3
.Text.Progress.Decode.Title = Decode
.Text.Progress.Decode.Text = MP3 to WAV
.DragDrop.Grab.Allow = all
.DragDrop.Grab.Attribute.Default = Track
.DragDrop.Encode.Allow = all
.DragDrop.Encode.Attribute.Default = FullPath
.DragDrop.Decode.Allow = all
.DragDrop.Decode.Attribute.Default = FullPath
))
(Options (O_General
.Option.Record.Value = )" + record + R"(
.Option.Quality.Value = 128
.Option.GrabSpeed.Value = Normal
))
(ArchivTree (C_Archiv
.WorkingPath = )" + folder_.string() + R"(/
))
(Texte (T_Texte
.ProgressFinished.Text = done
.RecordAsWav.Text = as WAV
.RecordAsMp3.Text = as MP3
.GrabError11.Text = unreadable: %s
.JobError10.Text = not written: %s
.JobError11.Text = not read: %s
))
(ArchivLister (C_ArchivLister
)" + answers + R"(
))
)");
    // The option values stand in the text above in either case; passing false leaves out just the
    // making of the control, which is how a test gets a player without options.
    if (withOptions) Make("Options", "O_General");
    Make("ArchivLister", "C_ArchivLister");
    // Tests read the log with front() and back(), so entries from the setup must not stand before
    // those of the command.
    commandtest::Log().clear();
  }
  // The content is a single byte: what matters is that the name is taken. The full path is
  // returned for use as an item's FullPath.
  std::string Touch(const std::string& name) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << "x";
    return path.string();
  }
  // Builds the path without creating anything, so it serves for expected targets and for sources
  // that need not exist.
  std::string In(const std::string& name) const { return (folder_ / name).string(); }
  // Answers count from 0 but the track files from 1: Track(1, "AC/DC") answers as item 1 with
  // D:/Track02.cda. The zero before the number is fixed, so i has to stay below 9 for two-digit
  // names.
  static std::string Track(int i, const std::string& title, const std::string& type = "audio/cdda") {
    const std::string k = std::to_string(i);
    return ".Answers.MimeType." + k + " = " + type + "\n.Answers.Track." + k + " = D:/Track0" +
           std::to_string(i + 1) + ".cda\n.Answers.Text." + k + " = " + title + "\n";
  }

  fs::path folder_;
};

TEST_F(LongJobTest, GrabPassesOverOtherItemsAndNeverTargetsAnExistingFile) {
  // Item 0 is a folder and must drop out without leaving a gap in the job. The other three test
  // the naming: a slash in a title may not become a path separator, and two equal titles need two
  // targets.
  StartWith(".Answers.Count = 4\n" + Track(0, "Intro", "folder/archiv") + Track(1, "AC/DC") +
            Track(2, "Song") + Track(3, "Song"));
  // Takes the plain name, so the first "Song" has to move on to Song000.mp3. The second must also
  // avoid that one, although it was merely chosen by the same job, and gets Song001.mp3.
  Touch("Song.mp3");
  FinishingWorker worker("grab");
  EXPECT_TRUE(Call("Grab", "C_ArchivLister"));
  const jobs::JobRecord job = PostedJob();
  EXPECT_EQ(job.command, "grabmp3");
  // The 128 set as the Quality option travels in the job's speed field, not in its quality field.
  EXPECT_EQ(job.speed, 128);
  EXPECT_EQ(job.quality, 0);
  // A job's files alternate between source and target, so item n has its source at 2n and its
  // target at 2n + 1; an empty entry ends the list.
  const std::vector<std::string> expected = {
      "D:/Track02.cda", In("AC-DC.mp3"),   "D:/Track03.cda", In("Song000.mp3"),
      "D:/Track04.cda", In("Song001.mp3"), ""};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(job.files[i], expected[i]) << i;
  EXPECT_EQ(Logged("C_Archiv.Visible=").back(), "C_Archiv.Visible=reload.0");
  EXPECT_EQ(Logged("C_ArchivLister.Visible=").back(), "C_ArchivLister.Visible=reload.0");
  const auto visualiser = Logged("A_WaveVisual.Visible=");
  // Asserted rather than expected, because the next lines index both entries. The visualiser has
  // to pause once for the job and start once after it.
  ASSERT_EQ(visualiser.size(), 2u);
  EXPECT_EQ(visualiser[0], "A_WaveVisual.Visible=pause");
  EXPECT_EQ(visualiser[1], "A_WaveVisual.Visible=start");
  EXPECT_EQ(Logged("BM_DialTitl.SetText=").front(), "BM_DialTitl.SetText=Grab MP3");
}

TEST_F(LongJobTest, GrabWavOverridesTheOptionForOneJob) {
  // The record option is left at Mp3 here, so the grabwav command and the .wav target can come
  // from nothing but the command called.
  StartWith(".Answers.Count = 1\n" + Track(0, "One"));
  FinishingWorker worker("grab");
  EXPECT_TRUE(Call("GrabWav", "C_ArchivLister"));
  EXPECT_EQ(PostedJob().command, "grabwav");
  EXPECT_EQ(PostedJob().files[1], In("One.wav"));
  EXPECT_EQ(Logged("BM_DialTitl.SetText=").front(), "BM_DialTitl.SetText=Grab WAV");
  // The format asked for must be gone after the job, or the next plain Grab would still make WAV
  // files instead of following the option.
  EXPECT_TRUE(player_->presetFormat.empty());
}

TEST_F(LongJobTest, GrabWithoutTracksOrOptionsPostsNothing) {
  StartWith(".Answers.Count = 1\n" + Track(0, "Folder", "folder/archiv"));
  EXPECT_FALSE(Call("Grab", "C_ArchivLister"));
  // The slot may be empty or filled with blanks; both give npos here and both mean that no job was
  // posted.
  EXPECT_EQ(JobSlot().find_first_not_of(' '), std::string::npos);
  EXPECT_TRUE(Logged("S_Progress").empty());
  // The second half offers a proper track, so the missing options control is the one reason left
  // for the refusal.
  StartWith(".Answers.Count = 1\n" + Track(0, "One"), "Mp3", false);
  EXPECT_FALSE(Call("Grab", "C_ArchivLister"));
  EXPECT_EQ(JobSlot().find_first_not_of(' '), std::string::npos);
}

// The tracks the worker could not make are named by the files they were to become.
TEST_F(LongJobTest, AReadFailureTheWorkerReportsIsShownNamingTheTracks) {
  // Three tracks put their targets at files[1], files[3] and files[5].
  StartWith(".Answers.Count = 3\n" + Track(0, "One") + Track(1, "Two") + Track(2, "Three"));
  platform::ScriptedMessageBox boxes;
  // The worker ends with error 11 after making files[3], the target of "Two". The command finds
  // the other two targets missing and names them in the text GrabError11.Text, without their
  // folder.
  FinishingWorker worker("grab", 11, [](const jobs::JobRecord& job) {
    std::ofstream(job.files[3]) << "a whole track";
  });
  EXPECT_TRUE(Call("Grab", "C_ArchivLister"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "unreadable: One.mp3, Three.mp3");
}

// An encode or decode that ended with an error names the files that were not made: by the
// output that could not be written, with the reason the worker was given, or by the source
// that could not be read, with its reason; a job with both kinds shows a box for each.
TEST_F(LongJobTest, AConversionNamesTheFilesTheWorkerCouldNotMake) {
  // The sources are touched first because their full paths go into the lister's answers.
  const std::string a = Touch("a.wav"), b = Touch("b.wav"), c = Touch("c.wav");
  StartWith(".Answers.Count = 3\n.Answers.FullPath.0 = " + a + "\n.Answers.FullPath.1 = " + b +
            "\n.Answers.FullPath.2 = " + c + "\n");
  // One line of the failure list is a reason, a tab, the path and a newline. The path is the
  // target for a file that could not be written and the source for one that could not be read.
  const std::string fullA = "No space left on device\t" + In("a.mp3") + "\n";
  const std::string unreadC = "Input/output error\t" + c + "\n";
  struct Case {
    int error;
    std::string listed;
    std::vector<std::string> boxes;
  };
  // b.mp3 is made in each case and so never named. In the first, a is listed with its reason while
  // c is missing but unlisted, so c joins the box of the job's own error, 10, without a reason.
  // With a and c both listed, the path decides the box, the unwritten ones coming first. With
  // error 0 the list is not shown at all.
  const Case cases[] = {
      {10, fullA, {"not written: a.mp3 (No space left on device), c.mp3"}},
      {11, "", {"not read: a.wav, c.wav"}},
      {11, unreadC, {"not read: a.wav, c.wav (Input/output error)"}},
      {10, fullA + unreadC,
       {"not written: a.mp3 (No space left on device)", "not read: c.wav (Input/output error)"}},
      {0, fullA, {}},
  };
  for (const Case& test : cases) {
    // Without this the b.mp3 of the case before would still be there, and Encode would choose
    // b000.mp3 as the target while the worker writes b.mp3.
    for (const char* made : {"a.mp3", "b.mp3", "c.mp3"}) fs::remove(In(made));
    platform::ScriptedMessageBox boxes;
    FinishingWorker worker("encode", test.error, [&](const jobs::JobRecord& job) {
      std::ofstream(In("b.mp3")) << "whole";
      const std::string list = platform::Places::Get().StateFolder() + "/write-failures";
      // The list opens with the number of the job it belongs to; the failures follow from the
      // second line on.
      platform::WriteFileAtomic(list, std::to_string(job.number) + "\n" + test.listed);
    });
    // The call answers true even for a job that ended with an error; the boxes alone tell the
    // user.
    EXPECT_TRUE(Call("Encode", "C_ArchivLister"));
    std::vector<std::string> shown;
    for (const auto& box : boxes.Shown()) shown.push_back(box.text);
    EXPECT_EQ(shown, test.boxes) << test.error << " " << test.listed;
  }
}

TEST(NameList, ALongListShowsItsFirstNamesAndTheCountOfTheRest) {
  EXPECT_EQ(commands::NameList({}), "");
  EXPECT_EQ(commands::NameList({"a"}), "a");
  std::vector<std::string> ten;
  for (char c = 'a'; c < 'a' + 10; ++c) ten.push_back(std::string(1, c));
  // Ten names, a to j: the first eight are written out, and the remaining 10 - 8 = 2 appear as a
  // count.
  EXPECT_EQ(commands::NameList(ten), "a, b, c, d, e, f, g, h (+2)");
}

TEST_F(LongJobTest, RecordOpensTheSceneWithTheFormatAndFolder) {
  // Recording starts from no item, so the lister gets no answers, and the call below names no
  // source. The Wav option selects RecordAsWav.Text for the format label.
  StartWith("", "Wav");
  EXPECT_TRUE(Call("Record"));
  EXPECT_EQ(Logged("S_Record.Visible=").front(), "S_Record.Visible=true");
  EXPECT_EQ(Logged("BM_Aufnahmeformat.SetText=").front(), "BM_Aufnahmeformat.SetText=as WAV");
  // The folder is shown just as WorkingPath holds it, with its closing slash.
  EXPECT_EQ(Logged("BM_VerzeichnisRecord.SetText=").front(),
            "BM_VerzeichnisRecord.SetText=" + folder_.string() + "/");
  EXPECT_EQ(Logged("C_Record.Visible=").front(), "C_Record.Visible=enable");
  EXPECT_EQ(Logged("LV_Record.Visible=").front(), "LV_Record.Visible=screenupdate");
}

TEST_F(LongJobTest, EncodeTakesWavItemsAndPutsEachMp3BesideItsSource) {
  const std::string a = Touch("a.WAV"), b = Touch("b.mp3");
  Touch("a.mp3");
  StartWith(".Answers.Count = 4\n.Answers.FullPath.0 = " + a + "\n.Answers.FullPath.1 = " + b +
            "\n.Answers.FullPath.2 = " + In("x:y.two.wav") + "\n.Answers.FullPath.3 = loose.wav\n");
  FinishingWorker worker("encode");
  EXPECT_TRUE(Call("Encode", "C_ArchivLister"));
  const jobs::JobRecord job = PostedJob();
  EXPECT_EQ(job.command, "encode");
  EXPECT_EQ(job.speed, 128);
  // In the target's name the colon becomes an underscore and just the last extension is exchanged,
  // so "x:y.two.wav" gives "x_y.two.mp3"; its source path stays unchanged. A source without a
  // folder gets a target without one. Neither of these two sources exists, and both are still
  // posted.
  const std::vector<std::string> expected = {a, In("a000.mp3"), In("x:y.two.wav"),
                                             In("x_y.two.mp3"), "loose.wav", "loose.mp3", ""};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(job.files[i], expected[i]) << i;
  EXPECT_EQ(Logged("C_ArchivLister.Visible=").back(), "C_ArchivLister.Visible=reload.0");
}

// After an encoding the files settle half a second before the visualiser starts again and the
// caller lists them; a decoding waits for nothing. The order is the same for both.
TEST_F(LongJobTest, AnEncodingSettlesBeforeTheVisualiserStartsAndTheCallerReloads) {
  using std::chrono::milliseconds;
  // The times are lower bounds. For Decode, 0 ms asks no more than that the visualiser does not
  // start before the progress window is hidden.
  const struct {
    const char* command;
    const char* word;
    const char* file;
    milliseconds atLeast;
  } cases[] = {{"Encode", "encode", "a.wav", milliseconds(500)},
               {"Decode", "decode", "a.mp3", milliseconds(0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    StartWith(".Answers.Count = 1\n.Answers.FullPath.0 = " + Touch(c.file) + "\n");
    FinishingWorker worker(c.word);
    EXPECT_TRUE(Call(c.command, "C_ArchivLister"));
    const std::vector<std::string> order = {"S_Progress.Visible=false", "A_WaveVisual.Visible=start",
                                            "C_ArchivLister.Visible=reload.0"};
    // Other entries may lie between these three, so the log is reduced to them before the order is
    // compared; a missing or repeated entry fails as well.
    std::vector<std::string> seen;
    for (const std::string& entry : commandtest::Log())
      if (std::find(order.begin(), order.end(), entry) != order.end()) seen.push_back(entry);
    EXPECT_EQ(seen, order);
    auto& at = commandtest::LastLoggedAt();
    EXPECT_GE(at["A_WaveVisual.Visible=start"] - at["S_Progress.Visible=false"], c.atLeast);
  }
}

// c.wav is no source for a decode and drops out, so the list ends after one pair. Unlike Encode,
// Decode leaves the colon in the target's name; since x:y.wav is taken, it becomes x:y000.wav.
TEST_F(LongJobTest, DecodeKeepsTheBaseNameAndNeverReplacesAWav) {
  const std::string a = Touch("x:y.mp3");
  Touch("x:y.wav");
  StartWith(".Answers.Count = 2\n.Answers.FullPath.0 = " + a + "\n.Answers.FullPath.1 = " +
            In("c.wav") + "\n");
  FinishingWorker worker("decode");
  EXPECT_TRUE(Call("Decode", "C_ArchivLister"));
  const jobs::JobRecord job = PostedJob();
  EXPECT_EQ(job.command, "decode");
  EXPECT_EQ(job.files[0], a);
  EXPECT_EQ(job.files[1], In("x:y000.wav"));
  EXPECT_EQ(job.files[2], "");
}

// An MP3 chosen for Encode, or a WAV for Decode: no job, and a message says why.
TEST_F(LongJobTest, AConversionWithNothingToConvertPostsNothingAndSaysWhy) {
  for (const auto& [command, file, text] :
       {std::tuple{"Encode", "song.mp3", "only WAV"}, std::tuple{"Decode", "song.wav", "only MP3"}}) {
    SCOPED_TRACE(command);
    StartWith(".Answers.Count = 1\n.Answers.FullPath.0 = " + In(file) + "\n");
    // StartWith's texts hold neither of these messages, so they are set after it, on the engine it
    // has just started.
    engine_->Set("Texte", "T_Texte", "EncodeNothing.Text", "only WAV");
    engine_->Set("Texte", "T_Texte", "DecodeNothing.Text", "only MP3");
    platform::ScriptedMessageBox boxes;
    const int before = commands::JobNumber;
    // True here, although nothing was posted: unlike a Grab without tracks, which answers false,
    // the conversion has told the user the reason.
    EXPECT_TRUE(Call(command, "C_ArchivLister"));
    EXPECT_EQ(JobSlot().find_first_not_of(' '), std::string::npos);
    // The job number is used up even though the slot stays blank, so numbers may have gaps.
    EXPECT_EQ(commands::JobNumber, before + 1);
    EXPECT_TRUE(Logged("S_Progress").empty());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, text);
  }
}

}  // namespace
