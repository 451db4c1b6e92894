// The playlist and archive-folder commands through the real PlayerCommand, with scripted
// dialogs and boxes and the real current playlist on files of a scratch folder.
#include <filesystem>
#include <fstream>

#include "commands/tests/command_fixture.h"
#include "engine/window_proc.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/scripted_file_dialog.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/fakes/test_fs_mount.h"
#include "platform/places/places.h"
#include "platform/files/text_file.h"
#include "playlists/current_playlist.h"
#include "playlists/playlist_files_model.h"

namespace {

namespace fs = std::filesystem;
using commandtest::Log;
using Lines = std::vector<std::string>;
using platform::BoxAnswer;
using playlists::CurrentPlaylist;

// Definitions the commands read while the tests run. Where a text is only %s the box shows the
// bare message, so a test can compare the whole box text with the reason itself. OverwritePlaylist
// puts the path into the question, which tells apart a question about list from one about
// list.m3u.
constexpr const char* kTexts = R"(
(PlayerCommand (PC_PlayerCommand (DragDrop (NewPlaylist
.Allow = all
))))
(Texte (T_Texte
  .DeletePlaylist.Text = save the playlist?
  .OverwritePlaylist.Text = replace %s?
  .FileOperationError.Text = %s
  .FileDialogError.Text = %s
  .ArchivPathDialog.Text = Choose the archive folder
))
)";

// Binary mode keeps the \r\n line ends, so the comparisons cover them too. A file that cannot be
// opened reads as an empty string, not as an error.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test starts with a modified two-song playlist whose saved file holds only the first song.
// That difference shows whether a command really wrote old.m3u or left it alone.
class PlaylistCommandsTest : public commandtest::CommandTest {
 protected:
  // The log is cleared last, so a test sees only what its own commands set.
  // ResetClearsOnlyWhatIsSavedOrGivenUp calls this again for each case, so it has to restore the
  // files, the entries, the name and the modified flag in full.
  void SetUp() override {
    Start(kTexts);
    // A changed playlist of two songs, last saved as old.m3u.
    platform::WriteFileAtomic(folder_ / "old.m3u", "/m/one.mp3\r\n");
    platform::WriteFileAtomic(folder_ / "temp.m3u", "/m/one.mp3\r\n/m/two.mp3\r\n");
    // The working file is temp.m3u while the playlist's name is old.m3u: edits live in the first,
    // and the second is what the save dialog proposes.
    CurrentPlaylist::WorkingFile().SetFileName(folder_ / "temp.m3u");
    CurrentPlaylist::WorkingFile().Load();
    CurrentPlaylist::State().Name = folder_ / "old.m3u";
    CurrentPlaylist::WorkingFile().Modified = true;
    Log().clear();
  }
  // Empty texts are skipped, so a list whose lines are all blank counts as cleared.
  static Lines Entries() {
    Lines entries;
    for (const auto& [number, text] : CurrentPlaylist::WorkingFile().Lines)
      if (!text.empty()) entries.push_back(text);
    return entries;
  }
  // SavePlaylist is also a property of the command object: after a save it holds the path written,
  // with the extension added, and it reads as empty when the save was cancelled, refused or
  // failed.
  std::string SavedPath() {
    return engine_->Get("PlayerCommand", "PC_PlayerCommand", "SavePlaylist");
  }

  platform::fakes::ScratchFolder folder_;
  platform::ScriptedMessageBox boxes_;
  platform::ScriptedFileDialog dialogs_;
};

TEST_F(PlaylistCommandsTest, SaveWritesTheChosenNameWithThePlaylistExtension) {
  // The extension is compared with its case, so list.M3U gets a second one, while a trailing dot
  // is not doubled. The first three names all end up as list.m3u, which is why the loop removes
  // the target before each save.
  const std::pair<const char*, const char*> cases[] = {
      {"list", "list.m3u"}, {"list.", "list.m3u"}, {"list.m3u", "list.m3u"},
      {"list.M3U", "list.M3U.m3u"}, {"list.txt", "list.txt.m3u"}};
  for (const auto& [typed, written] : cases) {
    SCOPED_TRACE(typed);
    fs::remove(folder_ / written);  // a name that exists is asked about first (below)
    dialogs_.Answer(folder_ / typed);
    EXPECT_TRUE(Call("SavePlaylist"));
    EXPECT_EQ(Read(folder_ / written), "/m/one.mp3\r\n/m/two.mp3\r\n");
    EXPECT_EQ(SavedPath(), folder_ / written);
    // From the second pass on the playlist is already unmodified, and SavePlaylist still has to
    // write the file that was just removed.
    EXPECT_FALSE(CurrentPlaylist::IsModified());
    EXPECT_EQ(CurrentPlaylist::Name(), folder_ / written);
  }
  // The dialog opened where the playlist was, proposing its name.
  const platform::FileDialogRequest& first = dialogs_.Shown().front();
  // Only the first request can propose old.m3u, since each save in the loop gives the playlist a
  // new name.
  EXPECT_EQ(first.kind, platform::FileDialogKind::SaveFile);
  EXPECT_EQ(first.initialFolder, folder_.Path());
  EXPECT_EQ(first.fileName, "old.m3u");
  EXPECT_EQ(first.filterPattern, "*.m3u");
  // The dot in the folder name must not be taken for the start of the file's extension.
  EXPECT_EQ(commands::WithPlaylistExtension("/a.b/list"), "/a.b/list.m3u");
}

// The dialog asked about "list"; the playlist goes to "list.m3u", which is asked about before
// it is replaced.
TEST_F(PlaylistCommandsTest, ANameTheExtensionMakesIsNotReplacedWithoutAsking) {
  platform::WriteFileAtomic(folder_ / "list.m3u", "/m/kept.mp3\r\n");
  dialogs_.Answer(folder_ / "list");
  boxes_.Answer(BoxAnswer::No);
  EXPECT_FALSE(Call("SavePlaylist"));
  EXPECT_EQ(Read(folder_ / "list.m3u"), "/m/kept.mp3\r\n");
  EXPECT_EQ(SavedPath(), "");
  // After a No the playlist still counts as modified, so the entries can still be saved by the
  // second attempt below.
  EXPECT_TRUE(CurrentPlaylist::IsModified());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "replace " + (folder_ / "list.m3u") + "?");

  dialogs_.Answer(folder_ / "list");
  boxes_.Answer(BoxAnswer::Yes);
  EXPECT_TRUE(Call("SavePlaylist"));
  EXPECT_EQ(Read(folder_ / "list.m3u"), "/m/one.mp3\r\n/m/two.mp3\r\n");
  EXPECT_EQ(SavedPath(), folder_ / "list.m3u");
}

// The save that did not happen: cancelled, or the file could not be written.
TEST_F(PlaylistCommandsTest, ASaveThatDidNotHappenLeavesNothingBehind) {
  // The folder missing is never created, so the second answer passes the dialog and fails only
  // when the file is written.
  for (const std::string& answer : {std::string(), folder_ / "missing/list.m3u"}) {
    SCOPED_TRACE(answer);
    dialogs_.Answer(answer);
    EXPECT_FALSE(Call("SavePlaylist"));
    EXPECT_EQ(SavedPath(), "");
    EXPECT_TRUE(CurrentPlaylist::IsModified());
    EXPECT_EQ(CurrentPlaylist::Name(), folder_ / "old.m3u");
    // The save button is released on both failing paths; otherwise it would stay lit after a
    // cancelled dialog.
    EXPECT_EQ(Logged("B_SaveList"), Lines{"B_SaveList.State=Passiv"});
    Log().clear();
  }
  // The working list has two songs, so the single line here proves that neither attempt fell back
  // to writing the old file.
  EXPECT_EQ(Read(folder_ / "old.m3u"), "/m/one.mp3\r\n");
  ASSERT_EQ(boxes_.Shown().size(), 1u);  // only the failed write says so
  EXPECT_EQ(boxes_.Shown()[0].text,
            folder_ / "missing/list.m3u" + ": the playlist could not be written");
}

// One row of the reset test. An unmodified playlist brings no question, hence BoxAnswer::None in
// the first row. The row with Yes and no dialog answer is the one that matters most: the user
// wanted to save, nothing was saved, so the list must stay.
struct ResetCase {
  bool modified;
  BoxAnswer answer;
  std::string dialog;  // the save dialog's answer, when it opens
  bool cleared;
};

TEST_F(PlaylistCommandsTest, ResetClearsOnlyWhatIsSavedOrGivenUp) {
  const ResetCase cases[] = {
      {false, BoxAnswer::None, "", true},  {true, BoxAnswer::Cancel, "", false},
      {true, BoxAnswer::No, "", true},     {true, BoxAnswer::Yes, "", false},
      {true, BoxAnswer::Yes, "saved", true}};
  for (const ResetCase& test : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(test.answer)) + test.dialog);
    // An earlier case may have emptied the playlist or renamed it by saving, so every case starts
    // from the fixture's state again.
    SetUp();
    // A fresh dialog for each case makes Shown() count this case alone, and an answer that was not
    // used goes away with it.
    platform::ScriptedFileDialog dialogs;
    CurrentPlaylist::WorkingFile().Modified = test.modified;
    if (test.modified) boxes_.Answer(test.answer);
    // The dialog field only says whether a name is chosen; the path is saved.m3u whatever its
    // text.
    dialogs.Answer(test.dialog.empty() ? "" : folder_ / "saved.m3u");
    // NewPlaylist returns true even when the list is kept, so the outcome has to be read from the
    // entries.
    EXPECT_TRUE(Call("NewPlaylist", "B_NewList"));
    EXPECT_EQ(Entries().empty(), test.cleared);
    EXPECT_EQ(Logged("B_NewList"), Lines{"B_NewList.State=Passiv"});
    if (test.answer == BoxAnswer::Yes && !test.dialog.empty())
      EXPECT_EQ(Read(folder_ / "saved.m3u"), "/m/one.mp3\r\n/m/two.mp3\r\n");
    EXPECT_EQ(dialogs.Shown().size(), test.answer == BoxAnswer::Yes ? 1u : 0u);
  }
}

// Answering No leaves the modified flag set, which is why the second call asks again. Only the
// save that follows Yes ends the questions.
TEST_F(PlaylistCommandsTest, CheckSaveOffersToSaveAndNeverClears) {
  boxes_.Answer(BoxAnswer::No);
  EXPECT_TRUE(Call("CheckSavePlaylist", "true"));
  EXPECT_EQ(Read(folder_ / "old.m3u"), "/m/one.mp3\r\n");
  EXPECT_TRUE(dialogs_.Shown().empty());
  boxes_.Answer(BoxAnswer::Yes);
  dialogs_.Answer(folder_ / "old.m3u");
  EXPECT_TRUE(Call("CheckSavePlaylist", "true"));
  EXPECT_EQ(Read(folder_ / "old.m3u"), "/m/one.mp3\r\n/m/two.mp3\r\n");
  EXPECT_EQ(Entries().size(), 2u);
  // Unchanged now: no question at all.
  EXPECT_TRUE(Call("CheckSavePlaylist", "true"));
  // The two boxes are the two save questions. Choosing old.m3u by its full name in the dialog
  // brings no further box about replacing it.
  EXPECT_EQ(boxes_.Shown().size(), 2u);
}

// Loading another playlist over a changed one, through the real save command: answering Yes
// and then not saving (cancelled, or the write failed) must keep the user's entries.
TEST_F(PlaylistCommandsTest, LoadingAnotherListKeepsAChangedOneThatWasNotSaved) {
  platform::WriteFileAtomic(folder_ / "other.m3u", "/m/three.mp3\r\n");
  // The page keeps its working playlist in the current folder, as the program does.
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process, so it is changed only while the model is
  // constructed and then put back for the other tests.
  fs::current_path(folder_.Path());
  playlists::PlaylistFilesModel model(*engine_, 'n');
  fs::current_path(before);
  // The working file is set again by its full path, since a relative name would now point into the
  // restored folder. Loading it brings back the two songs the loop expects.
  CurrentPlaylist::WorkingFile().SetFileName(folder_ / "temp.m3u");
  CurrentPlaylist::WorkingFile().Load();
  for (const std::string& answer : {std::string(), folder_ / "missing/x.m3u"}) {
    SCOPED_TRACE(answer);
    CurrentPlaylist::WorkingFile().Modified = true;
    boxes_.Answer(BoxAnswer::Yes);
    dialogs_.Answer(answer);
    model.LoadPlaylist(folder_ / "other.m3u");
    EXPECT_EQ(Entries(), (Lines{"/m/one.mp3", "/m/two.mp3"}));
    EXPECT_TRUE(CurrentPlaylist::IsModified());
    // The entries in memory are not enough: the working file on disk must not have taken over
    // other.m3u either.
    EXPECT_EQ(Read(folder_ / "temp.m3u"), "/m/one.mp3\r\n/m/two.mp3\r\n");
  }
  boxes_.Answer(BoxAnswer::Yes);
  dialogs_.Answer(folder_ / "kept.m3u");
  model.LoadPlaylist(folder_ / "other.m3u");
  EXPECT_EQ(Read(folder_ / "kept.m3u"), "/m/one.mp3\r\n/m/two.mp3\r\n");
  EXPECT_EQ(Entries(), (Lines{"/m/three.mp3"}));
}

// The extension is matched without regard to case, and the accepted files are appended after the
// existing entries in the order they were dropped. Five dropped files cause a single reload of the
// lister.
TEST_F(PlaylistCommandsTest, DroppedMusicFilesAreAddedAndOthersIgnored) {
  engine::DroppedFiles = {"/d/a.MP3", "/d/noextension", "/d/picture.bmp", "/d/b.wav",
                          "D:/Track01.cda"};
  base::commandevent drop("filedrop");
  player_->HandleEvent(drop);
  EXPECT_EQ(Entries(), (Lines{"/m/one.mp3", "/m/two.mp3", "/d/a.MP3", "/d/b.wav",
                              "D:/Track01.cda"}));
  EXPECT_EQ(Log(), Lines{"C_PlaylistFileLister.Visible=reload.0"});
}

TEST_F(PlaylistCommandsTest, SetArchivMovesTheArchiveAndRemembersIt) {
  fs::create_directories(folder_ / "Music");
  dialogs_.Answer(folder_ / "Music");
  EXPECT_TRUE(Call("SetArchiv"));
  EXPECT_TRUE(fs::is_directory(folder_ / "Music/Working"));
  const std::string music = folder_ / "Music";
  // The whole log is compared, so the order counts: the option has its new path before
  // O_General.Save, and the archive is browsed and listed last.
  EXPECT_EQ(Log(), (Lines{"C_Archiv.WorkingPath=" + music + "/Working",
                          "O_General.Option.ArchivePath.Value=" + music, "O_General.Save=true",
                          "BM_Verzeichnis.SetText=" + music, "B_Browse.State=Passiv",
                          "B_MusicFiles.State=Archiv", "BBAR_Outlook.Active=1",
                          "C_Archiv.Browse=" + music, "C_ArchivLister.Fill=" + music}));
  EXPECT_EQ(dialogs_.Shown()[0].kind, platform::FileDialogKind::ChooseFolder);
  EXPECT_EQ(dialogs_.Shown()[0].title, "Choose the archive folder");
}

TEST_F(PlaylistCommandsTest, SetArchivFallsBackWhereNoWorkingFolderCanBeMade) {
  // A plain file stands where the archive folder should be, so no Working folder can be created
  // below it. The command still succeeds, with the working path set to the fallback folder.
  platform::WriteFileAtomic(folder_ / "notafolder", "x");
  dialogs_.Answer(folder_ / "notafolder");
  EXPECT_TRUE(Call("SetArchiv"));
  EXPECT_EQ(Logged("C_Archiv.WorkingPath"),
            Lines{"C_Archiv.WorkingPath=" + platform::Places::Get().FallbackFolder()});
  EXPECT_TRUE(fs::is_directory(platform::Places::Get().FallbackFolder()));
}

TEST_F(PlaylistCommandsTest, ADialogThatCannotOpenSaysWhyAndCancels) {
  dialogs_.AnswerUnavailable("no zenity here");
  EXPECT_FALSE(Call("SetArchiv"));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "no zenity here");
  // The released button is the only entry, so no path or option of the archive was touched.
  EXPECT_EQ(Log(), Lines{"B_Browse.State=Passiv"});
}

// The disks users keep music on (tools/test_fs): a playlist saved onto a FAT stick, a network
// share or a plain disk, new and then over itself, holds the list under its name and nothing
// else is left there.
class PlaylistSaveOnDiskTest : public PlaylistCommandsTest,
                               public ::testing::WithParamInterface<platform::fakes::TestDisk> {};

TEST_P(PlaylistSaveOnDiskTest, SavedNewAndOverItselfTheListIsWholeUnderItsName) {
  platform::fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, folder_.Path(), GetParam().options);
  // A machine that cannot provide the mount skips the test, while a mount that was tried and
  // failed is an error.
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const std::string list = disk.Path() + "/list.m3u";
  dialogs_.Answer(list);
  EXPECT_TRUE(Call("SavePlaylist"));
  EXPECT_EQ(Read(list), "/m/one.mp3\r\n/m/two.mp3\r\n");

  // Saved over, it keeps its mode (others read it: a media server), where the disk keeps modes.
  const bool modes = !GetParam().options.noChmod;
  // The mode is set by hand so that the check after the second save does not depend on what the
  // first save gave the file.
  if (modes) fs::permissions(list, fs::perms(0644), fs::perm_options::replace);
  // The lines are numbered from 0, so index 2 adds a third song after the two from the fixture.
  CurrentPlaylist::WorkingFile().Lines[2] = "/m/three.mp3";
  CurrentPlaylist::WorkingFile().Modified = true;
  dialogs_.Answer(list);
  boxes_.Answer(BoxAnswer::Yes);  // replace it?
  EXPECT_TRUE(Call("SavePlaylist"));
  EXPECT_EQ(Read(list), "/m/one.mp3\r\n/m/two.mp3\r\n/m/three.mp3\r\n");
  EXPECT_EQ(SavedPath(), list);
  EXPECT_FALSE(CurrentPlaylist::IsModified());
  if (modes) EXPECT_EQ(platform::fakes::ModeText(list), "0644") << "the list lost its mode";
  // The first box may be the question about replacing the list; each further one is reported with
  // its text, which names the reason when a disk refuses the save.
  for (size_t i = 1; i < boxes_.Shown().size(); ++i)
    ADD_FAILURE() << boxes_.Shown()[i].caption << ": " << boxes_.Shown()[i].text;
  // Listing the folder catches a temporary file left beside the playlist, which reading the list
  // alone would not show.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(disk.Path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, Lines{"list.m3u"});
}

// The disk's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Disks, PlaylistSaveOnDiskTest,
                         ::testing::ValuesIn(platform::fakes::kTestDisks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
