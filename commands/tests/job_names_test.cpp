// Odd but legal file names through every command that hands a file to the worker: the worker's
// own readers (job text, burn list) get back exactly the file the user chose, or nothing is
// posted and a message names the file. The user's folder is left as it was either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "browsers/path_utils.h"
#include "commands/job_posting.h"
#include "commands/tests/command_fixture.h"
#include "jobs/burn_list.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/places/places.h"
#include "platform/files/text_file.h"

namespace {

namespace fs = std::filesystem;
using commandtest::FinishingWorker;
using platform::BoxAnswer;

constexpr const char* kDatabase = R"(
(PlayerCommand (PC_PlayerCommand
.DragDrop.Grab.Allow = all
.DragDrop.Grab.Attribute.Default = Track
.DragDrop.Encode.Allow = all
.DragDrop.Encode.Attribute.Default = FullPath
.DragDrop.Decode.Allow = all
.DragDrop.Decode.Attribute.Default = FullPath
.DragDrop.Burn.Allow = all
.DragDrop.Burn.Attribute.Default = FullPath
))
(Options (O_General
.Option.Record.Value = Mp3
.Option.Quality.Value = 128
.Option.GrabSpeed.Value = Normal
.Option.WriteSpeed.Value = x4
.Option.WriterTyp.Value = Audio
.Option.CDPlay.Value = Digital
.Option.Playlist.Value = .
))
(Szene (S_Progress
.Typ = Szene
))
(Texte (T_Texte
.Typ = Texte
.BurnBox.Text = burn?
.NameNotCarried.Text = refused %s
.CDWriteError11.Text = cannot prepare
))
)";

struct Name {
  const char* label;
  std::string folder;  // a sub-folder the file lies in, or empty
  std::string stem;    // the file's name before its extension
};

// The longest stem has 251 bytes, so a four-byte extension such as .mp3 brings the name to 255.
// The two rows with a line break are the ones that can be refused.
const Name kNames[] = {
    {"spaces", "", " a  b "},
    {"quotes", "", "it's \"q\""},
    {"backslash", "", "..\\up\\x"},
    {"leading dash", "", "-rf"},
    {"trailing line feed", "Evil\n", "song"},
    {"carriage return", "", "a\rb"},
    {"invalid UTF-8", "", "\xff\xfe\xc3"},
    {"255 bytes", "", std::string(251, 'n')},
};

// The kind picks both what is offered and what is expected; the two data CD kinds run the same
// BurnIso command and differ in the control they are started from.
enum class Kind { Play, Grab, Encode, Decode, BurnAudio, BurnIsoPlaylist, BurnIsoArchive };

struct Command {
  Kind kind;
  const char* label;
  const char* command;
  const char* source;     // the control the command asks for its items
  const char* extension;  // of the file the user chose
  const char* word;       // the status word of its job
};

const Command kCommands[] = {
    {Kind::Play, "play", "Play", "C_ArchivLister", ".mp3", "play"},
    {Kind::Grab, "grab", "Grab", "C_ArchivLister", "", "grab"},
    {Kind::Encode, "encode", "Encode", "C_ArchivLister", ".wav", "encode"},
    {Kind::Decode, "decode", "Decode", "C_ArchivLister", ".mp3", "decode"},
    {Kind::BurnAudio, "audio CD", "BurnAudio", "C_PlaylistFileLister", ".mp3", "write"},
    {Kind::BurnIsoPlaylist, "data CD of a playlist", "BurnIso", "C_PlaylistFileLister", ".wav",
     "write"},
    {Kind::BurnIsoArchive, "data CD of an archive folder", "BurnIso", "C_Archiv", ".mp3", "write"},
};

// These kinds hand their files over in the burn list, so they alone refuse a line feed as well as
// a carriage return.
bool IsDataCd(Kind kind) { return kind == Kind::BurnIsoPlaylist || kind == Kind::BurnIsoArchive; }

// Every file below the folder with its bytes.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> files;
  // Only regular files are recorded, so a folder that comes or goes is not noticed. The map sorts
  // by path, which keeps the comparison independent of the order the iterator returns.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().string()] = *platform::ReadFile(entry.path());
  return files;
}

class JobNamesTest : public commandtest::CommandTest {
 protected:
  void SetUp() override {
    Start(kDatabase);
    const std::pair<const char*, const char*> controls[] = {
        {"Options", "O_General"},
        {"ArchivTree", "C_Archiv"},
        {"ArchivLister", "C_ArchivLister"},
        {"PlaylistFileLister", "C_PlaylistFileLister"}};
    for (const auto& [type, name] : controls) Make(type, name);
  }
  // The one item the command's source offers.
  void Offer(const Command& c, const std::string& path, const std::string& title) {
    engine::Control* source = engine_->Find(c.source);
    source->SetPath("Answers.Count", "1");
    // A burn of the archive gets the folder instead of the file, so the command has to find the
    // oddly named file by itself.
    source->SetPath("Answers.FullPath.0",
                    c.kind == Kind::BurnIsoArchive ? archive_.Path() : path);
    source->SetPath("Answers.MimeType.0", c.kind == Kind::Grab ? "audio/cdda" : "audio/mpeg");
    source->SetPath("Answers.Track.0", "D:/Track01.cda");
    source->SetPath("Answers.Text.0", title);
    engine_->Find("C_Archiv")->SetPath("WorkingPath", archive_.Path() + "/");
  }
  // A missing list reads as empty, so a refusal may either leave no list or leave an empty one.
  static std::string BurnList() {
    return platform::ReadFile(platform::Places::Get().StateFolder() + "/burnfertig.tmp")
        .value_or("");
  }

  platform::fakes::ScratchFolder archive_;
};

// Each command meets each name on one engine, 7 by 8 rounds, so slot, log, boxes and folder are
// reset in every round. A failed ASSERT leaves the whole test and skips the rounds after it.
TEST_F(JobNamesTest, EveryNameIsCarriedWholeOrRefusedWithAMessage) {
  for (const Command& c : kCommands) {
    for (const Name& n : kNames) {
      SCOPED_TRACE(std::string(c.label) + ", " + n.label);
      fs::create_directories(archive_ / n.folder);
      const std::string path = archive_ / (n.folder + n.stem + c.extension);
      // A grab reads a CD track, so there is no user's file to create.
      if (c.kind != Kind::Grab) std::ofstream(path) << "the user's " << n.label;
      const auto before = Tree(archive_.Path());
      const std::string title = n.folder + n.stem;  // a grab's name comes from the track title
      Offer(c, path, title);
      // Without this, the job of the round before would still stand in the slot and a refusal
      // would look like a post.
      KomSetString("", kom::kJobSlot);
      platform::ScriptedMessageBox boxes;
      boxes.Answer(BoxAnswer::Ok);  // a burn's question
      commandtest::Log().clear();
      {
        // The inner block ends the worker's lifetime before the slot and the boxes are examined.
        FinishingWorker worker(c.word);
        Call(c.command, c.source);
      }
      const std::string carried = c.kind == Kind::Grab ? title : path;
      std::vector<std::string> refusals;
      for (const auto& box : boxes.Shown())
        if (box.text.starts_with("refused ")) refusals.push_back(box.text);

      // A carriage return separates the fields of the job text, so no command can carry one. A
      // line feed fits in that text: "Evil\nsong.mp3" goes onto an audio CD but is refused for a
      // data CD.
      const bool lineBreak = carried.find('\r') != std::string::npos ||
                             (IsDataCd(c.kind) && carried.find('\n') != std::string::npos);
      if (lineBreak) {
        ASSERT_EQ(refusals.size(), 1u);
        std::string shown = carried;
        // Each break is replaced in turn until none is found; the mark must not contain a break
        // itself, or the loop would not end.
        for (std::size_t at; (at = shown.find_first_of("\r\n")) != std::string::npos;)
          shown.replace(at, 1, commands::kLineBreakMark);
        // The message puts a line feed of its own before the name, which is why only the carriage
        // return can be ruled out for the whole text below.
        EXPECT_TRUE(refusals[0].starts_with("refused \n")) << refusals[0];
        EXPECT_NE(refusals[0].find(shown), std::string::npos) << "the name, its breaks shown";
        EXPECT_EQ(refusals[0].find('\r'), std::string::npos);
        EXPECT_EQ(JobSlot().find("#Anfang#"), std::string::npos) << "nothing is posted";
        EXPECT_TRUE(Logged("S_Progress").empty());
        for (const std::string& line : commandtest::Log())
          EXPECT_EQ(line.find(".Visible=reload"), std::string::npos) << "nothing made to list";
        // Earlier names in the table were burned successfully, so this also shows that their list
        // does not outlive a refusal.
        if (IsDataCd(c.kind)) {
          EXPECT_EQ(BurnList(), "");
        }
      } else {
        EXPECT_EQ(refusals, std::vector<std::string>{});
        const jobs::JobRecord job = PostedJob();
        const std::string folder = archive_ / n.folder;
        switch (c.kind) {
          case Kind::Play:
          case Kind::BurnAudio:
            EXPECT_EQ(job.files[0], path);
            break;
          case Kind::Grab:
            // The second file is the job's target. Grab and encode build its name through
            // TitleToFileName, while decode keeps the stem byte for byte.
            EXPECT_EQ(job.files[1], archive_ / (browsers::TitleToFileName(title) + ".mp3"));
            break;
          case Kind::Encode:
            EXPECT_EQ(job.files[0], path);
            EXPECT_EQ(job.files[1], folder + browsers::TitleToFileName(n.stem) + ".mp3");
            break;
          case Kind::Decode:
            EXPECT_EQ(job.files[0], path);
            EXPECT_EQ(job.files[1], folder + n.stem + ".wav");
            break;
          case Kind::BurnIsoPlaylist:
          case Kind::BurnIsoArchive: {
            // The list is parsed with the worker's own reader, so a name damaged in writing or in
            // reading shows up as a different source.
            const auto pairs = jobs::ReadBurnList(BurnList());
            ASSERT_TRUE(pairs);
            ASSERT_EQ(pairs->size(), 1u);
            EXPECT_EQ(pairs->front().source, path);
            EXPECT_EQ(job.files[0], platform::Places::Get().BurnStagingFolder());
            const auto below = jobs::PathBelow(job.files[0], pairs->front().target);
            ASSERT_TRUE(below) << pairs->front().target;
            // Only the last part of the target is compared; the folders between it and the staging
            // folder are left open.
            EXPECT_EQ(below->back(), commands::BurnTargetName(n.stem + c.extension));
            break;
          }
        }
      }
      EXPECT_EQ(Tree(archive_.Path()), before) << "no file of the user's changes";
      // A burn of the archive takes in the whole folder, so a file left from this round would
      // break the next one's expected single pair.
      fs::remove_all(archive_.Path());
      fs::create_directories(archive_.Path());
    }
  }
}

}  // namespace
