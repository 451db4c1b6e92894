// The file-system model: drives at first, then the items of an opened drive or folder, with the
// settings of each kind and the MIME type of each file extension.
#include <gtest/gtest.h>

#include "browsers/file_system_model.h"
#include "browsers/tests/temp_folder.h"

namespace {

using browsertest::TempFolder;

TEST(FileSystemModel, StartsWithTheDrivesAndNoCurrentFolder) {
  browsers::FileSystemModel model;
  // The drives have no folder of their own, so "Current" is empty here until a drive or folder is
  // opened.
  EXPECT_EQ(model.GetAttribute("Current"), "");
  ASSERT_GE(model.Count(), 1);
  // The number of drives depends on the machine, so the loop checks what holds for each of them,
  // and only row 0 is pinned to C:.
  for (int row = 0; row < model.Count(); ++row) {
    ASSERT_TRUE(model.Seek(row));
    EXPECT_EQ(model.GetAttribute("Address"), std::to_string(row));
    EXPECT_EQ(model.GetAttribute("Open"), "y");
    EXPECT_EQ(model.GetAttribute("Browsable"), "y");
    EXPECT_EQ(model.GetAttribute("Status"), "Closed");
    EXPECT_EQ(model.GetAttribute("Level"), "0");
  }
  ASSERT_TRUE(model.Seek(0));
  EXPECT_EQ(model.ItemName(), "C:");
  EXPECT_EQ(model.GetAttribute("MimeType"), "drive/fixed");
  EXPECT_EQ(model.GetAttribute("Typ"), "Fixed");
  EXPECT_EQ(model.ItemIcon(), "BM_DRIVE");
}

TEST(FileSystemModel, DriveKindsGiveTheirSettings) {
  using platform::VolumeKind;
  browsers::FileSystemModel model;
  // The given volumes stand in for those of the machine, one of each kind. The CD drive has no
  // mount path and must still get its row.
  model.Listing().ListDrivesFrom({{'C', "/", VolumeKind::Fixed, "", "", ""},
                                  {'D', "", VolumeKind::CdRom, "", "", ""},
                                  {'E', "/m", VolumeKind::Removable, "", "", ""},
                                  {'F', "/n", VolumeKind::Network, "", "", ""}});
  // Changing the listing doesn't touch the rows already built, so they have to be filled again.
  model.Fill(model.Root(), 0, true);
  struct Row {
    const char* mime;
    const char* icon;
    const char* typ;
  } rows[] = {{"drive/fixed", "BM_DRIVE", "Fixed"},
              {"drive/cdrom.audio", "BM_CDROM", "Cdrom"},
              {"drive/removeable", "BM_DRIVE", "Removable"},
              {"drive/network", "BM_NETWORK", "Network"}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(model.Seek(i));
    EXPECT_EQ(model.GetAttribute("MimeType"), rows[i].mime);
    EXPECT_EQ(model.ItemIcon(), rows[i].icon);
    EXPECT_EQ(model.GetAttribute("Typ"), rows[i].typ);
    // A drive has no separate icon for its open state, unlike a folder.
    EXPECT_EQ(model.GetAttribute("IconOpen"), "");
  }
}

TEST(FileSystemModel, FileExtensionsGiveMimeTypesWithoutRegardToCase) {
  struct Case {
    // An extension outside the known ones, such as "jpg", and an empty one both fall back to
    // "audio/wav", so this type alone doesn't prove that a file is a wave file.
    const char* extension;
    const char* mime;
  } cases[] = {{"mp3", "audio/mp3"},  {"MP3", "audio/mp3"},        {"mpeg", "audio/mp3"},
               {"wav", "audio/wav"},  {"WAV", "audio/wav"},        {"cda", "audio/cdda"},
               {"m3u", "application/text"}, {"TXT", "application/text"},
               {"txt", "application/text"}, {"BAT", "application/text"},
               {"jpg", "audio/wav"},  {"", "audio/wav"}};
  for (const Case& c : cases) EXPECT_EQ(browsers::FileMimeType(c.extension), c.mime) << c.extension;
}

TEST(FileSystemModel, OpeningAFolderReplacesEveryItem) {
  TempFolder temp;
  temp.Folder("Sub");
  temp.File("b.mp3");
  temp.File("a.TXT");
  browsers::FileSystemModel model;
  ASSERT_TRUE(model.SetFolder(temp.Path()));
  EXPECT_EQ(model.GetAttribute("Current"), temp.Path());
  // Three plain addresses mean that the drives are gone and not kept above the new items. The
  // folder comes first, then the files by name: Sub, a.TXT, b.mp3.
  ASSERT_EQ(model.Visible(), (std::vector<std::string>{"0", "1", "2"}));

  ASSERT_TRUE(model.Seek(0));
  EXPECT_EQ(model.ItemName(), "Sub");
  EXPECT_EQ(model.GetAttribute("Typ"), "Folder");
  EXPECT_EQ(model.GetAttribute("IconOpen"), "BM_FOLDER_OPEN");
  EXPECT_EQ(model.ItemIcon(), "BM_FOLDER");
  // The icon is worked out from the status when it is asked for, so setting "Status" to "Open" is
  // enough to change it.
  model.SetAttribute("Status", "Open");
  EXPECT_EQ(model.ItemIcon(), "BM_FOLDER_OPEN");

  ASSERT_TRUE(model.Seek(2));
  EXPECT_EQ(model.ItemName(), "b.mp3");
  // "Name" drops the extension that ItemName() keeps, while "Value" and "FullPath" both hold the
  // whole path.
  EXPECT_EQ(model.GetAttribute("Name"), "b");
  EXPECT_EQ(model.GetAttribute("Value"), temp / "b.mp3");
  EXPECT_EQ(model.GetAttribute("FullPath"), temp / "b.mp3");
  EXPECT_EQ(model.GetAttribute("MimeType"), "audio/mp3");
  EXPECT_EQ(model.ItemIcon(), "BM_FILE");
  // An attribute that was never set reads as an empty string, so callers can't tell it from one
  // set to nothing.
  for (const char* absent : {"Open", "IconOpen", "Browsable"})
    EXPECT_EQ(model.GetAttribute(absent), "") << absent;

  // OpenItem() opens the item at the cursor, which still stands on b.mp3.
  ASSERT_TRUE(model.Seek(0));
  ASSERT_TRUE(model.OpenItem());
  EXPECT_EQ(model.GetAttribute("Current"), temp / "Sub");
  // Sub is empty. Opening it still succeeds, and none of the old items may remain.
  EXPECT_EQ(model.Count(), 0);
}

TEST(FileSystemModel, OpeningADriveListsItsRoot) {
  browsers::FileSystemModel model;
  ASSERT_TRUE(model.Seek(0));
  ASSERT_TRUE(model.OpenItem());
  // "Current" keeps the drive's name, but the items below it have real paths from the root:
  // "/tmp", without a drive letter or a doubled slash.
  EXPECT_EQ(model.GetAttribute("Current"), "C:");
  bool sawTmp = false;
  // The root's contents differ between machines, so the test looks for one folder by name instead
  // of checking rows.
  for (model.First(); !model.AtEnd(); model.Next())
    if (model.ItemName() == "tmp") sawTmp = model.GetAttribute("FullPath") == "/tmp";
  EXPECT_TRUE(sawTmp);
}

}  // namespace
