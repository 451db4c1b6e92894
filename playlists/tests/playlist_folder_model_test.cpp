// The playlist folder model: where the playlist and working folders are, the items of folder
// mode and files mode, and opening a folder row.
#include "playlists/playlist_folder_model.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "platform/fakes/scripted_message_box.h"
#include "playlists/tests/playlist_fixture.h"

namespace {

using playlists::PlaylistFolderModel;
using playlists::PlaylistPlaces;
using playlists::test::PlaylistTest;

// Works on real folders below the scratch folder, which the base fixture has already made current,
// so the relative "Prog" and the absolute paths in places name the same spot. The model looks for
// its folders while it is being made. A test therefore arranges files, places and settings first
// and calls Make last.
class PlaylistFolderModelTest : public PlaylistTest {
 protected:
  PlaylistFolderModelTest() {
    // Wubo is left unmade, so its presence later shows that the model turned to the fallback.
    std::filesystem::create_directory("Prog");
    // The first path is musicFolder, where the playlist folder is tried first; the second is the
    // fallback.
    places = {folder.Path() + "/Prog", folder.Path() + "/Wubo"};
    Engine().Set("PlaylistTree", "C_Playlist", "Folder.Name.Text", "Playlists");
    Engine().Set("PlaylistTree", "C_Playlist", "Folder.Working.Text", "Work");
  }
  std::unique_ptr<PlaylistFolderModel> Make(bool folderMode) {
    return std::make_unique<PlaylistFolderModel>(folderMode, Engine(), places);
  }
  // Read from the engine and not from the model, because the model publishes its working folder on
  // the C_Playlist control.
  std::string WorkingPath() { return Engine().Get("PlaylistTree", "C_Playlist", "WorkingPath"); }
  // The attributes of the row, in the order they were set, as "Key=value" joined by blanks.
  static std::string RowAttributes(PlaylistFolderModel& model, int row) {
    // Seek moves the model's cursor and leaves it on the row, so callers can ask for ItemName or
    // ItemIcon right afterwards. EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE(model.Seek(row));
    std::string all;
    // Attributes and sub-rows are children of the same node. Sub-rows have numeric keys (row 2.1
    // is child "1" of row 2), so keys that start with a digit are left out. The cast keeps isdigit
    // defined for negative chars.
    for (const auto& child : model.Root().FindAddress(model.CursorAddress())->Children())
      if (!std::isdigit(static_cast<unsigned char>(child->key[0])))
        all += (all.empty() ? "" : " ") + child->key + "=" + child->value;
    return all;
  }

  PlaylistPlaces places;
};

TEST_F(PlaylistFolderModelTest, MakesThePlaylistAndWorkingFolders) {
  const std::string playlists = folder.Path() + "/Prog/Playlists";
  const std::string work = playlists + "/Work";
  auto tree = Make(true);
  EXPECT_TRUE(std::filesystem::is_directory(work));
  EXPECT_EQ(tree->PlaylistFolder(), playlists);
  EXPECT_EQ(tree->WorkingFolder(), work);
  EXPECT_EQ(WorkingPath(), work);
  // "Current" depends on the mode: the playlist folder in folder mode, the working folder in files
  // mode.
  EXPECT_EQ(tree->GetAttribute("Current"), playlists);
  auto lister = Make(false);
  EXPECT_EQ(lister->GetAttribute("Current"), work);
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Wubo"));
}

TEST_F(PlaylistFolderModelTest, FallsBackWhenNoFolderCanBeMade) {
  // A file where the program folder should be: nothing can be made below it, and the user is
  // told which folder, and why.
  places.musicFolder = folder.Write("NotAFolder", "");
  // The first %s takes the folder that could not be made, the second the system's reason. The text
  // must be in place before Make, since the message appears while the model is being made.
  Engine().FindOrCreate("Texte", "T_Texte").SetPath("NewFolderError.Text", "cannot make %s: %s");
  platform::ScriptedMessageBox boxes;
  auto tree = Make(true);
  // One message is expected, although a working folder has to be found as well.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "cannot make " + places.musicFolder + "/Playlists: Not a directory");
  const std::string fallback = folder.Path() + "/Wubo";
  EXPECT_TRUE(std::filesystem::is_directory(fallback));
  EXPECT_EQ(tree->PlaylistFolder(), fallback);
  EXPECT_EQ(tree->WorkingFolder(), fallback + "/Work") << "the working folder is sought inside";
  EXPECT_EQ(tree->GetAttribute("Current"), fallback);
  EXPECT_EQ(WorkingPath(), fallback + "/Work");

  // When the fallback cannot hold the working folder either, it serves for both.
  std::filesystem::remove_all(fallback);
  // Write makes Wubo again and puts a plain file named Work in it, so no directory of that name
  // can be made. The old Wubo had to go first because Work was a directory there.
  folder.Write("Wubo/Work", "");
  auto again = Make(false);
  EXPECT_EQ(again->GetAttribute("Current"), fallback);
  EXPECT_EQ(WorkingPath(), fallback);
}

TEST_F(PlaylistFolderModelTest, FilesModeListsThePlaylistFiles) {
  const std::string work = folder.Path() + "/Prog/Playlists/Work";
  folder.Write("Prog/Playlists/Work/Party.M3U", "a.mp3\r\n");
  folder.Write("Prog/Playlists/Work/notes.txt", "");
  // Neither the sub-folder nor notes.txt may become a row, which leaves a count of 1.
  std::filesystem::create_directories(work + "/Sub");
  auto lister = Make(false);
  ASSERT_EQ(lister->Count(), 1);
  // The extension is matched and stored in lower case, while Value and FullPath keep the spelling
  // on disk: Party.M3U gives Extension=m3u and Name=Party.
  EXPECT_EQ(RowAttributes(*lister, 0),
            "Address=0 Extension=m3u Name=Party Value=" + work +
                "/Party.M3U Typ=File Icon=BM_MUSIC_PLAYLIST MimeType=text/m3u FullPath=" + work +
                "/Party.M3U Status=Closed ShowStatus=ShowClosed Level=0");
  EXPECT_EQ(lister->ItemName(), "Party");
  EXPECT_EQ(lister->ItemIcon(), "BM_MUSIC_PLAYLIST");
}

// The playlist folder itself comes first, so the playlists saved right in it can be listed;
// its folders follow, closed.
TEST_F(PlaylistFolderModelTest, FolderModeListsThePlaylistFolderThenItsFoldersClosed) {
  const std::string root = folder.Path() + "/Prog/Playlists";
  // The dot checks that a folder name is not split like a file name: Name stays Pop.Classics and
  // Extension is <dir>.
  std::filesystem::create_directories(root + "/Pop.Classics");
  std::filesystem::create_directories(root + "/Rock");
  folder.Write("Prog/Playlists/top.m3u", "");
  auto tree = Make(true);
  // The working folder is a sub-folder too.
  ASSERT_EQ(tree->Count(), 4);
  // Unlike the folder rows below it, this row has neither Open nor TreeNodeStatus, and its icon is
  // the one without a box.
  EXPECT_EQ(RowAttributes(*tree, 0),
            "Address=0 Extension=<dir> Name=Playlists Value=" + root +
                " Typ=PlaylistFolder MimeType=filesystem/folder Icon=BM_FOLDER_PLAYLIST "
                "IconOpen=BM_FOLDER_OPEN_PLAYLIST FullPath=" + root +
                " Browsable=y TreeNodeIcon=BM_NOBOX_PLAYLIST Status=Closed ShowStatus=ShowClosed "
                "Level=0");
  EXPECT_EQ(tree->FullPathOf("0"), root);
  EXPECT_EQ(RowAttributes(*tree, 1),
            "Address=1 Extension=<dir> Name=Pop.Classics Value=" + root +
                "/Pop.Classics Typ=Folder MimeType=filesystem/folder Icon=BM_FOLDER_PLAYLIST "
                "IconOpen=BM_FOLDER_OPEN_PLAYLIST Open=y FullPath=" + root +
                "/Pop.Classics Browsable=y TreeNodeStatus=Plus TreeNodeIcon=BM_PLUS_PLAYLIST "
                "Status=Closed ShowStatus=ShowClosed Level=0");
  // Rows 2 and 3 are the remaining folders, Rock and Work. With nothing opened, a row's address
  // equals its number.
  for (int row = 2; row < 4; ++row) {
    ASSERT_TRUE(tree->Seek(row));
    EXPECT_EQ(tree->CursorAddress(), std::to_string(row));
    EXPECT_EQ(tree->GetAttribute("TreeNodeStatus"), "Plus");
    EXPECT_EQ(tree->GetAttribute("Typ"), "Folder");
  }
  ASSERT_TRUE(tree->Seek(1));
  EXPECT_EQ(tree->ItemIcon(), "BM_FOLDER_PLAYLIST");
  // ItemIcon follows the ShowStatus of the cursor's row, switching from Icon to IconOpen.
  tree->SetAttribute("ShowStatus", "ShowOpen");
  EXPECT_EQ(tree->ItemIcon(), "BM_FOLDER_OPEN_PLAYLIST");

  // The first row does not open: its folders are there already.
  ASSERT_TRUE(tree->Seek(0));
  tree->Expand("TreeNodeStatus");
  EXPECT_EQ(tree->Count(), 4);
  // A tree sent to another folder shows that folder's folders alone.
  tree->SetFolder(root + "/Rock");
  // Rock has no sub-folders and gets no row of its own, hence 0. Going back to the playlist folder
  // restores its own row plus three folders, hence 4.
  EXPECT_EQ(tree->Count(), 0);
  tree->SetFolder(root);
  EXPECT_EQ(tree->Count(), 4);
}

TEST_F(PlaylistFolderModelTest, OpeningAFolderRowInsertsItsSubFolders) {
  const std::string root = folder.Path() + "/Prog/Playlists";
  for (const char* sub : {"/Alpha", "/Beta/A", "/Beta/B"})
    std::filesystem::create_directories(root + sub);
  // A playlist inside Beta must not add a row in folder mode: opening Beta gives 4 + 2 = 6 rows,
  // not 7.
  folder.Write("Prog/Playlists/Beta/list.m3u", "");
  auto tree = Make(true);
  ASSERT_EQ(tree->Count(), 4);  // Playlists, Alpha, Beta, Work
  ASSERT_TRUE(tree->SeekIndexText("2"));
  tree->Expand("TreeNodeStatus");
  ASSERT_EQ(tree->Count(), 6);
  // Address, name and level of rows 2 to 4. Sub-rows extend their parent's address by a dot and an
  // index, and the level counts the dots: 2.1 is at level 1.
  const char* expected[][3] = {{"2", "Beta", "0"}, {"2.0", "A", "1"}, {"2.1", "B", "1"}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(tree->Seek(2 + i));
    EXPECT_EQ(tree->CursorAddress(), expected[i][0]);
    EXPECT_EQ(tree->ItemName(), expected[i][1]);
    EXPECT_EQ(tree->GetAttribute("Level"), expected[i][2]);
  }
  ASSERT_TRUE(tree->Seek(2));
  EXPECT_EQ(tree->GetAttribute("TreeNodeIcon"), "BM_MINUS_PLAYLIST");
  ASSERT_TRUE(tree->Seek(3));
  EXPECT_EQ(tree->GetAttribute("FullPath"), root + "/Beta/A");
}

TEST_F(PlaylistFolderModelTest, AnEmptyFolderNameUsesTheParentFolder) {
  for (const char* setting : {"Folder.Name.Text", "Folder.Working.Text"})
    Engine().MainDatabase().Find(std::string("PlaylistTree.C_Playlist.") + setting)->value = "";
  auto tree = Make(true);
  // The empty name is still joined with a slash, giving "Prog/". The empty working name then
  // leaves that path as it is, without a second slash.
  EXPECT_EQ(tree->PlaylistFolder(), folder.Path() + "/Prog/");
  EXPECT_EQ(WorkingPath(), folder.Path() + "/Prog/");
}

}  // namespace
