// The archive model: where the archive and its working folder are, and the items of both modes.
#include <gtest/gtest.h>

#include <filesystem>

#include "browsers/archive_model.h"
#include "browsers/tests/archive_fixture.h"
#include "platform/fakes/scripted_message_box.h"

namespace {

using browsertest::ArchiveFixture;
using browsertest::TempFolder;
namespace fs = std::filesystem;

// Both an option that was never set and the value "." count as no choice. The archive then goes
// below the program folder, and the path found is written back to the option.
TEST(ArchiveModel, WithoutAChosenFolderTheArchiveIsMadeInTheProgramFolder) {
  for (const char* chosen : {"", "."}) {
    ArchiveFixture f;
    f.temp.Folder("Prog");
    f.Folders("Archive", "Work");
    // For the empty case the option is not touched at all, so the model meets it unset.
    if (*chosen) f.engine.Set("Options", "O_General", "Option.ArchivePath.Value", chosen);
    browsers::ArchivTreeModel model(true, f.engine, f.Places());
    EXPECT_EQ(model.ArchiveFolder(), f.temp / "Prog/Archive");
    EXPECT_EQ(f.Option(), f.temp / "Prog/Archive");
    EXPECT_EQ(f.WorkingPath(), f.temp / "Prog/Archive/Work");
    EXPECT_TRUE(fs::is_directory(f.temp / "Prog/Archive/Work"));
    // The listing starts in the archive itself, not in the working folder below it.
    EXPECT_EQ(model.GetAttribute("Current"), f.temp / "Prog/Archive");
  }
}

TEST(ArchiveModel, AChosenFolderIsUsedNormalisedAndNotWrittenBack) {
  ArchiveFixture f;
  f.temp.Folder("Music");
  f.Folders("Archive", "Work");
  // The option must keep this exact spelling, while the model's own folder has its slashes
  // collapsed and keeps the one at the end. The working path is still joined with a single slash.
  const std::string chosen = f.temp / "/Music/";
  f.engine.Set("Options", "O_General", "Option.ArchivePath.Value", chosen);
  browsers::ArchivTreeModel model(false, f.engine, f.Places());
  EXPECT_EQ(model.ArchiveFolder(), f.temp.Path() + "/Music/");
  EXPECT_EQ(f.Option(), chosen);
  EXPECT_EQ(f.WorkingPath(), f.temp / "Music/Work");
}

TEST(ArchiveModel, FoldersThatCannotBeMadeFallBackToTheFixedFolder) {
  ArchiveFixture f;
  f.Folders("Archive", "Work");
  // The program folder is missing, so its archive (one level only) cannot be made; the user is
  // told which folder, and why.
  f.engine.FindOrCreate("Texte", "T_Texte").SetPath("NewFolderError.Text", "cannot make %s: %s");
  // Must exist before the model, because the constructor is what shows the message.
  platform::ScriptedMessageBox boxes;
  browsers::ArchivTreeModel model(true, f.engine, f.Places());
  // Stops the test here if no box appeared, since the next line reads the first one.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The "/" binds tighter than the "+", so the reason is part of the text joined to the folder,
  // and the whole is then put after "cannot make ".
  EXPECT_EQ(boxes.Shown()[0].text, "cannot make " + f.temp / "Prog/Archive: No such file or directory");
  EXPECT_EQ(model.ArchiveFolder(), f.temp / "Wubo");
  // Unlike a folder the user chose, the fallback is stored in the option, and the working folder
  // is made below it.
  EXPECT_EQ(f.Option(), f.temp / "Wubo");
  EXPECT_EQ(f.WorkingPath(), f.temp / "Wubo/Work");
  EXPECT_TRUE(fs::is_directory(f.temp / "Wubo/Work"));
}

// A music folder with three music files, a picture and a sub-folder.
struct MusicFolder : ArchiveFixture {
  // The upper-case "MP3" checks that extensions match in any case. The working folder's name is
  // left empty, as these tests look at the items alone.
  MusicFolder() {
    temp.Folder("Prog/Archive/Sub");
    for (const char* name : {"Song.MP3", "take.wav", "Track01.cda", "cover.jpg"})
      temp.File(std::string("Prog/Archive/") + name);
    Folders("Archive", "");
  }
};

TEST(ArchiveModel, FilesModeShowsTheMusicFilesOnly) {
  MusicFolder f;
  browsers::ArchivTreeModel model(false, f.engine, f.Places());
  // The picture and the sub-folder are left out, which leaves three of the five entries.
  ASSERT_EQ(model.Count(), 3);
  struct Row {
    const char* name;
    const char* extension;
    const char* icon;
    const char* mime;
  } rows[] = {{"Song.MP3", "mp3", "BM_MP3", "audio/mp3"},
              {"take.wav", "wav", "BM_WAV", "audio/wav"},
              {"Track01.cda", "cda", "BM_CDDA", "audio/cdda"}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(model.Seek(i));
    EXPECT_EQ(model.ItemName(), rows[i].name);
    EXPECT_EQ(model.GetAttribute("Address"), std::to_string(i));
    EXPECT_EQ(model.GetAttribute("Extension"), rows[i].extension);
    EXPECT_EQ(model.ItemIcon(), rows[i].icon);
    EXPECT_EQ(model.GetAttribute("MimeType"), rows[i].mime);
    EXPECT_EQ(model.GetAttribute("Typ"), "File");
    EXPECT_EQ(model.GetAttribute("FullPath"), f.temp / ("Prog/Archive/" + std::string(rows[i].name)));
    // Files have no tree-node box and cannot be browsed into, so both attributes stay empty.
    EXPECT_EQ(model.GetAttribute("TreeNodeStatus"), "");
    EXPECT_EQ(model.GetAttribute("Browsable"), "");
  }
  // The loop left the cursor on the last row, so it has to go back before the text without
  // extension is read.
  ASSERT_TRUE(model.Seek(0));
  EXPECT_EQ(model.GetAttribute("Text"), "Song");
}

TEST(ArchiveModel, FolderModeShowsTheSubFoldersClosed) {
  MusicFolder f;
  browsers::ArchivTreeModel model(true, f.engine, f.Places());
  // The four files beside "Sub" give no rows in folder mode.
  ASSERT_EQ(model.Count(), 1);
  ASSERT_TRUE(model.Seek(0));
  EXPECT_EQ(model.ItemName(), "Sub");
  EXPECT_EQ(model.GetAttribute("Extension"), "<dir>");
  EXPECT_EQ(model.GetAttribute("TreeNodeStatus"), "Plus");
  EXPECT_EQ(model.GetAttribute("TreeNodeIcon"), "BM_PLUS_ARCHIV");
  EXPECT_EQ(model.GetAttribute("Icon"), "BM_FOLDER_ARCHIV");
  EXPECT_EQ(model.GetAttribute("MimeType"), "filesystem/folder");
  EXPECT_EQ(model.GetAttribute("Typ"), "Folder");
  EXPECT_EQ(model.GetAttribute("Browsable"), "y");
  EXPECT_EQ(model.GetAttribute("Level"), "0");
  // The open icon only while the row shows open.
  EXPECT_EQ(model.ItemIcon(), "BM_FOLDER_ARCHIV");
  model.SetAttribute("ShowStatus", "ShowOpen");
  EXPECT_EQ(model.ItemIcon(), "BM_FOLDER_OPEN_ARCHIV");
}

TEST(ArchiveModel, OpeningAFolderCountsItsChildItemsEachTime) {
  ArchiveFixture f;
  // The folder names equal their row numbers, so the names, addresses and rows used below are easy
  // to match: folder "1" is row 1, and its children get the addresses "1.0" and "1.1".
  f.temp.Folder("Prog/Archive/0");
  f.temp.Folder("Prog/Archive/1/A");
  f.temp.Folder("Prog/Archive/1/B");
  f.Folders("Archive", "");
  browsers::ArchivTreeModel model(true, f.engine, f.Places());
  ASSERT_TRUE(model.Seek(1));
  ASSERT_EQ(model.ItemName(), "1");
  model.Expand("TreeNodeStatus");
  ASSERT_EQ(model.Visible(), (std::vector<std::string>{"0", "1", "1.0", "1.1"}));
  ASSERT_TRUE(model.Seek(2));
  EXPECT_EQ(model.Level(), 1);
  EXPECT_EQ(model.GetAttribute("Level"), "1");
  // Row 2 was the child "A", so the cursor returns to the folder before its Count is read and it
  // is closed.
  ASSERT_TRUE(model.Seek(1));
  EXPECT_EQ(model.GetAttribute("Count"), "2");
  model.Collapse("TreeNodeStatus");
  model.Expand("TreeNodeStatus");
  // The attribute adds up over openings, 2 and then 2 more, while Count() below gives the rows
  // shown: two folders and two children. That the two numbers are equal is chance.
  EXPECT_EQ(model.GetAttribute("Count"), "4");
  EXPECT_EQ(model.Count(), 4);
}

}  // namespace
