// The explorer's items: drives by kind, music files of a folder, folders opened in place, and the
// tracks of audio CDs shown through "CDROM:" paths.
#include "browsers/explorer_model.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "browsers/tests/cd_image.h"
#include "platform/fakes/scratch_folder.h"

namespace {

using browsers::DirectoryEntry;
using browsers::ExplorerTreeModel;

DirectoryEntry DriveEntry(const std::string& name, int kind) { return {name, name, "", name, kind}; }

// Seeking moves the model's cursor and leaves it on the row, so calls such as ItemName() right
// after At() read the same row. A row that can't be reached gives a text with its number, which no
// expected value equals, instead of an empty string that could pass for a missing attribute.
std::string At(ExplorerTreeModel& model, int row, const std::string& key) {
  return model.Seek(row) ? model.GetAttribute(key) : "<no row " + std::to_string(row) + ">";
}

TEST(ExplorerTreeModel, DrivesAreNamedAndMarkedByKind) {
  ExplorerTreeModel model(true);
  // The entries found on this machine are replaced, and Fill() then builds the rows from the new
  // ones, so the result doesn't depend on the real drives.
  model.Listing().Entries = {DriveEntry("Q:", 1), DriveEntry("D:", 3), DriveEntry("E:", 2),
                             DriveEntry("F:", 4), DriveEntry("G:", 0)};
  model.Fill(model.Root(), 0, true);
  struct Row {
    std::string name, mime, icon, typ, drive;
  };
  // The kinds come in the order 1, 3, 2, 4, 0, so a row that took its settings from its position
  // instead of its kind would fail. Only the CD drive has a "Drive" value, and its name has
  // "Cdrom" in front of the letter.
  const std::vector<Row> rows = {
      {"(Q:)", "drive/fixed", "BM_DRIVE", "Fixed", ""},  // no volume Q: here, so no label
      {"Cdrom(D:)", "drive/cdrom.audio", "BM_CDROM", "Cdrom", "CDROM:D:"},
      {"(E:)", "drive/removeable", "BM_DRIVE", "Removable", ""},
      {"(F:)", "drive/network", "BM_NETWORK", "Network", ""},
      {"(G:)", "drive/unknown", "BM_NETWORK", "Unknown", ""},
  };
  ASSERT_EQ(model.Count(), 5);
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(At(model, r, "Name"), rows[r].name);
    EXPECT_EQ(model.ItemName(), rows[r].name);
    EXPECT_EQ(At(model, r, "MimeType"), rows[r].mime);
    EXPECT_EQ(At(model, r, "Icon"), rows[r].icon);
    EXPECT_EQ(At(model, r, "Typ"), rows[r].typ);
    EXPECT_EQ(At(model, r, "Drive"), rows[r].drive);
    EXPECT_EQ(At(model, r, "DriveName"), model.Listing().Entries[r].Text);
    EXPECT_EQ(At(model, r, "Browsable"), "y");
    EXPECT_EQ(At(model, r, "Open"), "y");
    EXPECT_EQ(At(model, r, "TreeNodeStatus"), "Plus");
    EXPECT_EQ(At(model, r, "TreeNodeIcon"), "BM_PLUS_EXPLORER");
    EXPECT_EQ(At(model, r, "Address"), std::to_string(r));
    EXPECT_EQ(At(model, r, "Level"), "0");
  }
  // ItemPath() takes an address and gives what SetFolder() can open: the "CDROM:" form for a CD
  // drive, the bare name for another drive. An address without a row gives an empty string.
  EXPECT_EQ(model.ItemPath("1"), "CDROM:D:");
  EXPECT_EQ(model.ItemPath("0"), "Q:");
  EXPECT_EQ(model.ItemPath("5"), "");
}

TEST(ExplorerTreeModel, FixedDriveCarriesItsVolumeLabel) {
  ExplorerTreeModel model(true);
  model.Listing().Entries = {DriveEntry("C:", 1)};
  model.Fill(model.Root(), 0, true);
  // The label differs between machines and may be empty, so the expected name is built from the
  // same reading.
  const std::string label = browsers::ReadVolumeLabel("C:");
  EXPECT_EQ(At(model, 0, "Name"), label + "(C:)");
  EXPECT_EQ(browsers::ReadVolumeLabel(""), "");
}

TEST(ExplorerTreeModel, NewModelsShowTheDrivesOrNothing) {
  // The flag chooses what gives rows: true shows drives and folders, false only files.
  ExplorerTreeModel tree(true), lister(false);
  EXPECT_EQ(tree.Count(), int(browsers::DirectoryListing().Entries.size()));
  EXPECT_EQ(tree.GetAttribute("Current"), "Drives");
  EXPECT_EQ(lister.Count(), 0);  // drives are no files
}

// "Drives" is the place of the tree's top, never a folder of that name beside the program: the
// tree shows the drives again and the lister none, whatever the current folder holds.
TEST(ExplorerTreeModel, TheDrivesPlaceShowsTheDrivesNeverAFolderOfThatName) {
  // With the scratch folder as the current one, "Drives" would also be a valid relative path,
  // which is the mix-up this test rules out.
  platform::fakes::CurrentScratchFolder here;
  std::filesystem::create_directories(here / "Drives/Sub");
  std::ofstream(here / "Drives/song.mp3") << "x";
  std::ofstream(here / "top.mp3") << "x";
  for (bool folderMode : {true, false}) {
    SCOPED_TRACE(folderMode);
    ExplorerTreeModel model(folderMode);
    // The number of drives depends on the machine, so it is taken before the first SetFolder()
    // replaces the rows.
    const int drivesShown = model.Count();
    model.SetFolder(here.Path());
    ASSERT_EQ(model.Count(), 1);  // the folder Drives, or the song top.mp3
    EXPECT_TRUE(model.SetFolder("Drives"));
    EXPECT_EQ(model.GetAttribute("Current"), "Drives");
    EXPECT_EQ(model.Count(), folderMode ? drivesShown : 0);
    // The count alone can't settle it for the tree: the folder Drives holds one subfolder, so on a
    // machine with a single drive both readings would give one row. The type of the row tells them
    // apart.
    for (int row = 0; row < model.Count(); ++row)
      EXPECT_NE(At(model, row, "Typ"), "Folder") << "row " << row;
  }
}

class ExplorerFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders come first because opening a stream for "sub/x.mp3" doesn't create "sub".
    std::filesystem::create_directories(folder / "sub/inner");
    std::filesystem::create_directories(folder / "zeta");
    for (const char* name : {"a.MP3", "b.wav", "c.txt", "Track03.CDA", "sub/x.mp3"})
      std::ofstream(folder / name) << "x";
  }
  platform::fakes::ScratchFolder folder;
};

TEST_F(ExplorerFolder, FilesModeShowsOnlyMusicFiles) {
  ExplorerTreeModel model(false);
  EXPECT_TRUE(model.SetFolder(folder.Path()));
  EXPECT_EQ(model.GetAttribute("Current"), folder.Path());
  // Left out are "c.txt", which is no music file, the two folders, and "sub/x.mp3", which lies one
  // level down.
  ASSERT_EQ(model.Count(), 3);
  // The columns are name, extension, MIME type, icon and track. The extension is given in lower
  // case while the name keeps its own. Only the CD track file has a "Track" value, with its ending
  // turned to ".cda". The order ignores case as well: by plain byte order "Track03.CDA" would come
  // before "a.MP3".
  const std::vector<std::vector<std::string>> rows = {
      {"a.MP3", "mp3", "audio/mp3", "BM_MP3", ""},
      {"b.wav", "wav", "audio/wav", "BM_WAV", ""},
      {"Track03.CDA", "cda", "audio/cdda", "BM_CDDA", "Track03.cda"}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(At(model, r, "Address"), std::to_string(r));
    EXPECT_EQ(At(model, r, "Name"), rows[r][0]);
    EXPECT_EQ(At(model, r, "Extension"), rows[r][1]);
    EXPECT_EQ(At(model, r, "MimeType"), rows[r][2]);
    EXPECT_EQ(At(model, r, "Icon"), rows[r][3]);
    EXPECT_EQ(At(model, r, "Track"), rows[r][4]);
    EXPECT_EQ(At(model, r, "Typ"), "File");
    EXPECT_EQ(At(model, r, "FullPath"), folder / rows[r][0]);
    EXPECT_EQ(At(model, r, "Browsable"), "");
    EXPECT_EQ(At(model, r, "TreeNodeStatus"), "");
  }
}

TEST_F(ExplorerFolder, FolderModeOpensFoldersInPlace) {
  ExplorerTreeModel model(true);
  model.SetFolder(folder.Path());
  ASSERT_EQ(model.Count(), 2);  // sub and zeta; the files give no rows
  EXPECT_EQ(At(model, 0, "Name"), "sub");
  EXPECT_EQ(At(model, 0, "Extension"), "<dir>");
  EXPECT_EQ(At(model, 0, "MimeType"), "filesystem/folder");
  EXPECT_EQ(At(model, 0, "IconOpen"), "BM_FOLDER_OPEN");
  EXPECT_EQ(At(model, 0, "Browsable"), "y");
  // Row 1 is zeta. Opening sub puts "inner" in at row 1 and pushes zeta to row 2, so the selection
  // has to move along or it would end up on "inner".
  model.selection.Select(1);
  // Expand() works on the row at the cursor, so the row must be sought first.
  ASSERT_TRUE(model.Seek(0));
  model.Expand("TreeNodeStatus");
  ASSERT_EQ(model.Count(), 3);
  EXPECT_EQ(At(model, 0, "TreeNodeStatus"), "Minus");
  EXPECT_EQ(At(model, 0, "TreeNodeIcon"), "BM_MINUS_EXPLORER");
  // A child's address is its parent's address, a dot and its own index from zero.
  EXPECT_EQ(At(model, 1, "Address"), "0.0");
  EXPECT_EQ(At(model, 1, "Name"), "inner");
  EXPECT_EQ(model.Level(), 1);
  EXPECT_EQ(At(model, 2, "Name"), "zeta");
  EXPECT_TRUE(model.selection.IsSelected(2));  // the selection stayed on zeta
}

class ExplorerCd : public ::testing::Test {
 protected:
  // Members are set up in the order they are declared, and each one here needs those before it:
  // the images are written into the folder, the drives are made from both images, and the drive
  // name is looked up last. Changing the order would use a member before it exists.
  platform::fakes::ScratchFolder folder;
  std::string twelve = cdimage::Write(folder.Path(), "twelve", std::vector<cdimage::Track>(12, {75}));
  std::string single = cdimage::Write(folder.Path(), "single", {{300}});
  cdimage::Drives drives{{twelve, single}};
  std::string drive = cdimage::Drives::DriveOf(twelve);
};

TEST_F(ExplorerCd, CdromPathShowsTheDiscsTracks) {
  // A disc's tracks show in both modes, unlike the contents of a folder, where the tree leaves out
  // files and the lister leaves out folders.
  for (bool folderMode : {true, false}) {
    SCOPED_TRACE(folderMode);
    ExplorerTreeModel model(folderMode);
    model.SetFolder("CDROM:" + drive);
    // The "CDROM:" prefix only tells SetFolder() how to read the drive. "Current" and the track
    // paths carry the bare drive name.
    EXPECT_EQ(model.GetAttribute("Current"), drive);
    EXPECT_EQ(model.TrackDrive(), drive);
    ASSERT_EQ(model.Count(), 12);
    EXPECT_EQ(At(model, 0, "Name"), "Track01.cda");
    EXPECT_EQ(At(model, 0, "Text"), "Track01");
    EXPECT_EQ(At(model, 0, "FullPath"), drive + "/Track01.cda");
    // Rows count from zero and tracks from one, with two digits: row 11 is Track12, and address
    // "3" below is Track04.
    EXPECT_EQ(At(model, 11, "FullPath"), drive + "/Track12.cda");
    EXPECT_EQ(At(model, 11, "Track"), "Track12.cda");
    EXPECT_EQ(At(model, 11, "MimeType"), "audio/cdda");
    EXPECT_EQ(At(model, 11, "Icon"), "BM_CDDA");
    // A track says "n" here, where a music file in a folder has an empty value.
    EXPECT_EQ(At(model, 11, "Browsable"), "n");
    EXPECT_EQ(At(model, 11, "TreeNodeStatus"), "");
    EXPECT_EQ(model.ItemPath("3"), drive + "/Track04.cda");
    // "Current" has lost the prefix by now, so the reload must still know that a disc is shown and
    // not list the drive as a folder.
    model.Reload();
    EXPECT_EQ(model.Count(), 12);
  }
}

// The smallest disc must take the same way as the large one, both on opening and on reload.
TEST_F(ExplorerCd, AOneTrackDiscShowsItsTrack) {
  ExplorerTreeModel model(false);
  model.SetFolder("CDROM:" + cdimage::Drives::DriveOf(single));
  EXPECT_EQ(model.GetAttribute("Current"), cdimage::Drives::DriveOf(single));
  ASSERT_EQ(model.Count(), 1);
  EXPECT_EQ(At(model, 0, "FullPath"), cdimage::Drives::DriveOf(single) + "/Track01.cda");
  model.Reload();
  EXPECT_EQ(model.Count(), 1);
}

TEST_F(ExplorerCd, ReloadOfDrivesShowsTheDrivesAgain) {
  ExplorerTreeModel model(true);
  const int drivesShown = model.Count();
  model.SetFolder("CDROM:" + drive);
  ASSERT_EQ(model.Count(), 12);
  // Going from the disc to a plain folder must drop the tracks. Any left over would show as rows
  // here, since the tree gives none for files.
  model.SetFolder(folder.Path());
  EXPECT_EQ(model.Count(), 0);  // only files there
  model.SetFolder("Drives");    // the word the tree starts with
  // The reload comes after a disc and a folder have been shown, so it must go by the latest place
  // and bring back neither of them.
  model.Reload();
  EXPECT_EQ(model.Count(), drivesShown);
}

TEST(ExplorerTreeModel, TrackNamesAreNumberedFromOne) {
  ExplorerTreeModel model(false);
  // These are bare names without drive or ".cda", which the rows add for their full paths.
  model.MakeTrackNames("D:", 12);
  ASSERT_EQ(model.TrackNames().size(), 12u);
  EXPECT_EQ(model.TrackNames().front(), "Track01");
  EXPECT_EQ(model.TrackNames().back(), "Track12");
  // Each call replaces the names of the one before. A count of zero leaves no names but still sets
  // the drive.
  model.MakeTrackNames("E:", 0);
  EXPECT_TRUE(model.TrackNames().empty());
  EXPECT_EQ(model.TrackDrive(), "E:");
}

}  // namespace
