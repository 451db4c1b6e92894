// Names that must survive every road the program carries them on: listed, trashed, deleted for
// good, copied, moved, renamed, kept in a playlist and kept as the archive folder. For each odd
// but legal name the right file is acted on, or the program refuses with a message; either way
// no other file of the scratch folder changes (a decoy "victim.mp3" waits beside the songs'
// folder for a name that would climb out of it).
#include <filesystem>
#include <fstream>
#include <map>

#include "browsers/directory_listing.h"
#include "commands/tests/command_fixture.h"
#include "engine/options.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/scripted_file_dialog.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/files/text_file.h"
#include "playlists/current_playlist.h"
#include "playlists/playlist_files_model.h"

namespace {

namespace fs = std::filesystem;
using commandtest::TypedTexts;
using Files = std::map<std::string, std::string>;  // path -> content, "<dir>" for a folder
using playlists::CurrentPlaylist;

struct OddName {
  const char* what;
  std::string name;
  bool lineBreak;  // a playlist, one song a line, cannot keep it
};

const OddName kNames[] = {
    {"spaces", " two  spaces .mp3", false},
    {"quotes", "\"double\" 'single'.mp3", false},
    {"backslash", "..\\victim.mp3", false},
    {"leading dash", "-rf.mp3", false},
    {"trailing line feed", "song.mp3\n", true},
    {"carriage return", "car\rriage.mp3", true},
    {"invalid UTF-8", "bad \xff\xfe.mp3", false},
    {"255 bytes", std::string(251, 'n') + ".mp3", false},
};

constexpr const char* kRules = R"(
(PlayerCommand (PC_PlayerCommand
  .Window = W_MainScreen
  .Text.RenameFile = File name
  (DragDrop
    (Delete
    .Allow = all
      (Attribute
      .Default = FullPath
      )
    )
    (Copy
    .Allow = all
      (Attribute
      .Default = FullPath
      )
    )
    (Move
    .Allow = all
      (Attribute
      .Default = FullPath
      )
    )
    (Rename
    .Allow = all
    )
    (AddToList
    .Allow = all
      (Attribute
      .Default = FullPath
      )
    )
  )
))
(Window (W_MainScreen
.Title = main
))
(ArchivLister (C_ArchivLister
.X = 0
))
(ExplorerLister (C_ExplorerLister
.X = 0
))
(ArchivTree (C_Archiv
.X = 0
))
(PlaylistTree (C_Playlist
.X = 0
))
(PlaylistFileLister (C_PlaylistFileLister
.X = 0
))
(PlaylistLister (C_PlaylistLister
.X = 0
))
(TextEdit (TE_TextEdit
.X = 0
))
(DragDrop (DND
.X = 0
))
(Button
  (B_SaveList
  .X = 0
  )
  (B_Browse
  .X = 0
  )
  (B_MusicFiles
  .X = 0
  )
)
(ButtonBar (BBAR_Outlook
.X = 0
))
(Bitmap
  (BM_Verzeichnis
  .X = 0
  )
  (BM_Playlist
  .X = 0
  )
)
(Texte (T_Texte
  .RenameError.Text = cannot rename %s
  .FileOperationError.Text = %s
  .FileDialogError.Text = %s
  .DeleteForGood.Text = delete %s for good?
  .ArchivPathDialog.Text = Choose the archive folder
))
)";

// The probes of the command tests, but a real options control.
const engine::ClassRegistry& RegistryWithOptions() {
  static engine::ClassRegistry registry = [] {
    engine::ClassRegistry r;
    commandtest::RegisterPlayerAndProbes(r, "Options");
    engine::Options::Register(r);
    return r;
  }();
  return registry;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Files Snapshot(const std::string& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    files[entry.path().string()] = entry.is_directory() ? "<dir>" : Read(entry.path());
  return files;
}

std::string Trash() { return std::string(std::getenv("HOME")) + "/.local/share/Trash"; }

class FileNamesTest : public commandtest::CommandTest {
 protected:
  void SetUp() override { commands::ShiftKeyHeld = [] { return false; }; }
  void TearDown() override { commands::ShiftKeyHeld = [] { return false; }; }

  // A fresh scratch tree: root/src/<name> (the song), root/dst/, the decoy root/victim.mp3, and
  // an engine over it.
  void Prepare(const OddName& odd) {
    std::error_code ignored;
    fs::remove_all(root(), ignored);
    fs::remove_all(Trash(), ignored);
    fs::create_directories(root() + "/src");
    fs::create_directories(root() + "/dst");
    std::ofstream(root() + "/victim.mp3", std::ios::binary) << "decoy";
    std::ofstream(Song(odd), std::ios::binary) << "song";
    Start(kRules + OptionsSection(), RegistryWithOptions());
    boxesBefore_ = boxes_.Shown().size();
  }
  std::string root() const { return folder_ / "tree"; }
  std::string Song(const OddName& odd) const { return root() + "/src/" + odd.name; }
  std::string OptionsSection() const {
    return "(Options (O_General\n.File = " + (folder_ / "general.opt") +
           "\n(Option\n (ArchivePath\n .Value = .\n .Typ = Path\n )\n (Animation\n"
           " .Value = On\n .Typ = OnOff\n )\n)))\n";
  }
  size_t NewBoxes() const { return boxes_.Shown().size() - boxesBefore_; }
  // The scratch tree holds just the expected files, and no message was shown.
  void ExpectQuietly(const Files& expected) const {
    EXPECT_EQ(Snapshot(root()), expected);
    EXPECT_EQ(NewBoxes(), 0u);
  }

  platform::fakes::ScratchFolder folder_;
  platform::ScriptedMessageBox boxes_;
  platform::ScriptedFileDialog dialogs_;
  size_t boxesBefore_ = 0;
};

TEST_F(FileNamesTest, TheArchiveListingNamesEachFileWhole) {
  for (const OddName& odd : kNames) {
    SCOPED_TRACE(odd.what);
    Prepare(odd);
    browsers::DirectoryListing listing;
    listing.ListFolder(root() + "/src");
    ASSERT_EQ(listing.Entries.size(), 1u);
    EXPECT_EQ(listing.Entries[0].Name, odd.name);
    EXPECT_EQ(listing.Entries[0].FullPath, Song(odd));
  }
}

TEST_F(FileNamesTest, DeleteToTheTrashTakesThatFileOnly) {
  for (const OddName& odd : kNames) {
    SCOPED_TRACE(odd.what);
    Prepare(odd);
    Files expected = Snapshot(root());
    expected.erase(Song(odd));
    Items("ArchivLister", "C_ArchivLister", "FullPath", {Song(odd)});
    EXPECT_TRUE(Call("Delete", "C_ArchivLister"));
    ExpectQuietly(expected);
    size_t trashed = 0;
    for (const auto& entry : fs::directory_iterator(Trash() + "/files"))
      trashed += Read(entry.path()) == "song" ? 1 : 0;
    EXPECT_EQ(trashed, 1u);
  }
}

TEST_F(FileNamesTest, DeleteForGoodTakesThatFileOnly) {
  commands::ShiftKeyHeld = [] { return true; };
  for (const OddName& odd : kNames) {
    SCOPED_TRACE(odd.what);
    Prepare(odd);
    Files expected = Snapshot(root());
    expected.erase(Song(odd));
    Items("ArchivLister", "C_ArchivLister", "FullPath", {Song(odd)});
    boxes_.Answer(platform::BoxAnswer::Yes);
    EXPECT_TRUE(Call("Delete", "C_ArchivLister"));
    EXPECT_EQ(Snapshot(root()), expected);
    ASSERT_EQ(NewBoxes(), 1u);  // the question, naming the file whole
    EXPECT_EQ(boxes_.Shown().back().text, "delete " + Song(odd) + " for good?");
  }
}

TEST_F(FileNamesTest, CopyAndMoveCarryTheNameWhole) {
  for (bool move : {false, true}) {
    for (const OddName& odd : kNames) {
      SCOPED_TRACE(std::string(odd.what) + (move ? ", moved" : ", copied"));
      Prepare(odd);
      Files expected = Snapshot(root());
      expected[root() + "/dst/" + odd.name] = "song";
      if (move) {
        expected.erase(Song(odd));
        Items("PlaylistTree", "C_Playlist", "FullPath", {Song(odd)});
        engine_->Set("PlaylistTree", "C_Playlist", "CommandTarget", root() + "/dst");
        Drop("PlaylistTree", "C_Playlist", "PlaylistTree", "C_Playlist");
        EXPECT_TRUE(Call("Move", "DND"));
      } else {
        Items("ExplorerLister", "C_ExplorerLister", "FullPath", {Song(odd)});
        Answer("ArchivTree", "C_Archiv", "FullPath", root() + "/dst");
        Drop("ExplorerLister", "C_ExplorerLister", "ArchivTree", "C_Archiv");
        EXPECT_TRUE(Call("Copy", "DND"));
      }
      ExpectQuietly(expected);
    }
  }
}

TEST_F(FileNamesTest, RenameActsOnThatFileAndKeepsItsExtension) {
  for (const OddName& odd : kNames) {
    SCOPED_TRACE(odd.what);
    Prepare(odd);
    const size_t dot = odd.name.rfind('.');
    const std::string extension = odd.name.substr(dot + 1);
    Files expected = Snapshot(root());
    expected.erase(Song(odd));
    expected[root() + "/src/renamed." + extension] = "song";
    for (const auto& [query, answer] : std::map<std::string, std::string>{
             {"Y.0", "34"},
             {"X.0", "20"},
             {"FullPath.0", Song(odd)},
             {"Name.0", odd.name},
             {"Text.0", odd.name.substr(0, dot)},
             {"Typ.0", "File"},
             {"Extension.0", extension}})
      Answer("ArchivLister", "C_ArchivLister", query, answer);
    TypedTexts() = {"renamed"};
    EXPECT_TRUE(Call("Rename", "C_ArchivLister"));
    ExpectQuietly(expected);
  }
}

// Added to the playlist, saved and read back, the entry names the very file; a name that a
// playlist line cannot hold is refused with a message.
TEST_F(FileNamesTest, APlaylistSavedAndLoadedNamesTheSameFile) {
  for (const OddName& odd : kNames) {
    SCOPED_TRACE(odd.what);
    Prepare(odd);
    const Files untouched = Snapshot(root());
    const std::string work = folder_ / "work";
    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(work);
    platform::WriteFileAtomic(work + "/temp.m3u", "");
    CurrentPlaylist::WorkingFile().SetFileName(work + "/temp.m3u");
    CurrentPlaylist::WorkingFile().Load();
    Items("ArchivLister", "C_ArchivLister", "FullPath", {Song(odd)});
    EXPECT_TRUE(Call("AddToList", "C_ArchivLister"));
    if (odd.lineBreak) {
      EXPECT_EQ(NewBoxes(), 1u);
      EXPECT_EQ(Read(work + "/temp.m3u"), "");
    } else {
      dialogs_.Answer(work + "/mine.m3u");
      EXPECT_TRUE(Call("SavePlaylist"));
      EXPECT_EQ(Read(work + "/mine.m3u"), Song(odd) + "\r\n");
      // Opened again from the playlist page, its row names the very file.
      CurrentPlaylist::Clear(*engine_);
      // The page keeps its working playlist in the current folder, as the program does.
      const fs::path before = fs::current_path();
      fs::current_path(work);
      {
        playlists::PlaylistFilesModel model(*engine_, 'n');
        model.LoadPlaylist(work + "/mine.m3u");
        EXPECT_TRUE(model.Seek(0));
        EXPECT_EQ(model.GetAttribute("FullPath"), Song(odd));
      }
      fs::current_path(before);
      EXPECT_EQ(NewBoxes(), 0u);
    }
    EXPECT_EQ(Snapshot(root()), untouched);
  }
}

// Chosen as the archive folder, the name is kept in the options file and comes back whole in
// the next run, setting no other option.
TEST_F(FileNamesTest, TheArchiveFolderComesBackWholeFromTheOptionsFile) {
  for (const OddName& odd : kNames) {
    SCOPED_TRACE(odd.what);
    Prepare(odd);
    const std::string chosen = root() + "/" + odd.name;
    fs::create_directories(chosen);
    Files expected = Snapshot(root());
    expected[chosen + "/Working"] = "<dir>";
    std::error_code ignored;
    fs::remove(folder_ / "general.opt", ignored);
    dialogs_.Answer(chosen);
    EXPECT_TRUE(Call("SetArchiv"));
    EXPECT_EQ(Snapshot(root()), expected);

    Start(kRules + OptionsSection(), RegistryWithOptions());
    Make("Options", "O_General");
    EXPECT_EQ(engine_->Get("Options", "O_General", "Option.ArchivePath.Value"), chosen);
    EXPECT_EQ(engine_->Get("Options", "O_General", "Option.Animation.Value"), "On");
  }
}

}  // namespace
