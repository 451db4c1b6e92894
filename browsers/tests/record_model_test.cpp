// The record source: the first CD drive that holds an audio CD, opened into unchecked tracks.
#include "browsers/record_model.h"

#include <gtest/gtest.h>

#include "browsers/tests/cd_image.h"
#include "platform/fakes/scratch_folder.h"

namespace {

using browsers::RecordTreeModel;

// Leaves the cursor on the row it read, and the tests use this: after one call to it they read
// further attributes of the same row straight from the model. A missing row gives a text that
// names it, so the failure message shows which one was asked for.
std::string At(RecordTreeModel& model, int row, const std::string& key) {
  return model.Seek(row) ? model.GetAttribute(key) : "<no row " + std::to_string(row) + ">";
}

// Members are set up in the order they are declared, so the folder must come before the images
// written into it, and the images before the drives that list them.
class RecordDrives : public ::testing::Test {
 protected:
  platform::fakes::ScratchFolder folder;
  std::string empty = folder / "nothing.cue";  // a drive without a readable disc
  // The false on the first track sets this image apart from the others. A drive holding it is
  // passed over, although a second track follows.
  std::string data = cdimage::Write(folder.Path(), "data", {{150, false}, {150}});
  std::string single = cdimage::Write(folder.Path(), "single", {{300}});
  std::string twelve = cdimage::Write(folder.Path(), "twelve", std::vector<cdimage::Track>(12, {75}));
  std::string two = cdimage::Write(folder.Path(), "two", {{75}, {75}});
  // The order is the test: the first two drives must be skipped, the third is the one taken, and
  // the last two hold audio CDs that must not appear.
  cdimage::Drives drives{{empty, data, twelve, single, two}};
  std::string drive = cdimage::Drives::DriveOf(twelve);
};

TEST_F(RecordDrives, ShowsOnlyTheFirstAudioCdDriveClosed) {
  RecordTreeModel model;
  // The row is there straight after construction, without a call to First or Seek.
  ASSERT_EQ(model.Count(), 1);
  EXPECT_EQ(At(model, 0, "Address"), "0");
  EXPECT_EQ(model.ItemName(), "Cdrom(" + drive + ")");
  EXPECT_EQ(model.GetAttribute("Drive"), "CDROM:" + drive);
  EXPECT_EQ(model.GetAttribute("DriveName"), drive);
  EXPECT_EQ(model.GetAttribute("MimeType"), "drive/cdrom.audio");
  EXPECT_EQ(model.GetAttribute("Typ"), "Cdrom");
  EXPECT_EQ(model.GetAttribute("TreeNodeStatus"), "Plus");
  EXPECT_EQ(model.GetAttribute("TreeNodeIcon"), "BM_PLUS_EXPLORER");
  EXPECT_EQ(model.ItemIcon(), "BM_CDROM");
  EXPECT_EQ(model.Level(), 0);
  EXPECT_EQ(model.Cd().Contents.NumberOfTracks, 12);  // the taken disc's table was read
  EXPECT_EQ(model.GetAttribute("Current"), "Drives");
}

TEST_F(RecordDrives, OpeningTheDriveAddsItsTracksUnchecked) {
  RecordTreeModel model;
  ASSERT_TRUE(model.Seek(0));
  // Expand works on the row under the cursor, which is why the drive row is sought first.
  model.Expand("TreeNodeStatus");
  ASSERT_EQ(model.Count(), 13);
  EXPECT_EQ(At(model, 0, "TreeNodeStatus"), "Minus");
  EXPECT_EQ(At(model, 0, "TreeNodeIcon"), "BM_MINUS_EXPLORER");
  // Row r holds track r, but addresses count from 0 below the drive: row 12 is "Track12.cda" at
  // address "0.11".
  for (int r = 1; r <= 12; ++r) {
    SCOPED_TRACE(r);
    char track[16];
    std::snprintf(track, sizeof track, "Track%02d.cda", r);
    EXPECT_EQ(At(model, r, "Address"), "0." + std::to_string(r - 1));
    EXPECT_EQ(model.Level(), 1);
    EXPECT_EQ(model.ItemName(), track);
    EXPECT_EQ(model.GetAttribute("Track"), track);
    EXPECT_EQ(model.GetAttribute("TreeNodeStatus"), "Unchecked");
    EXPECT_EQ(model.GetAttribute("TreeNodeIcon"), "BM_UNCHECKED");
    EXPECT_EQ(model.GetAttribute("MimeType"), "audio/cdda");
    EXPECT_EQ(model.GetAttribute("Progress"), "10");
    EXPECT_EQ(model.GetAttribute("FullPath"), drive + "/" + track);
  }
}

TEST_F(RecordDrives, RefreshClosesTheDriveAndDropsTheChecks) {
  RecordTreeModel model;
  model.Seek(0);
  model.Expand("TreeNodeStatus");
  model.Seek(3);
  model.SetAttribute("TreeNodeStatus", "Checked");
  // The tracks are thrown away with their ticks, not just hidden, so opening the drive again
  // builds them afresh and row 3 comes back unchecked.
  model.Refresh();
  ASSERT_EQ(model.Count(), 1);
  EXPECT_EQ(At(model, 0, "TreeNodeStatus"), "Plus");
  EXPECT_EQ(model.GetAttribute("Current"), "Drives");
  model.Seek(0);
  model.Expand("TreeNodeStatus");
  EXPECT_EQ(At(model, 3, "TreeNodeStatus"), "Unchecked");
}

TEST_F(RecordDrives, ExpandAtTheEndOrWithAnotherKeyChangesNothing) {
  RecordTreeModel model;
  // With one row, row 1 is the place after the last. Seek goes there and returns false, so Expand
  // finds no row to open.
  model.Seek(1);  // the end
  model.Expand("TreeNodeStatus");
  model.Seek(0);
  model.Expand("Open");
  EXPECT_EQ(model.Count(), 1);
  EXPECT_EQ(At(model, 0, "TreeNodeStatus"), "Plus");
}

// Marking goes over all rows at once: selected ones get ShowOpen and the rest ShowClosed,
// whichever row the cursor is on, as long as it is on one.
TEST_F(RecordDrives, ShowStatusMarksTheSelectedRows) {
  RecordTreeModel model;
  model.Seek(0);
  model.Expand("TreeNodeStatus");
  model.selection.Select(2);
  model.Expand("ShowStatus");
  EXPECT_EQ(At(model, 2, "ShowStatus"), "ShowOpen");
  EXPECT_EQ(At(model, 1, "ShowStatus"), "ShowClosed");
  EXPECT_EQ(At(model, 0, "ShowStatus"), "ShowClosed");

  // With the cursor at the end the marks stay as they are, whatever is selected now.
  model.selection.Clear();
  model.selection.Select(1);
  model.Seek(model.Count());
  ASSERT_TRUE(model.AtEnd());
  model.Expand("ShowStatus");
  EXPECT_EQ(At(model, 2, "ShowStatus"), "ShowOpen");
  EXPECT_EQ(At(model, 1, "ShowStatus"), "ShowClosed");
}

TEST(RecordTreeModel, NoAudioCdGivesNoRowsUntilOneIsThere) {
  platform::fakes::ScratchFolder folder;
  std::string data = cdimage::Write(folder.Path(), "data", {{150, false}, {150}});
  std::string later = folder / "later.cue";
  cdimage::Drives drives({data, later});
  RecordTreeModel model;
  EXPECT_EQ(model.Count(), 0);
  EXPECT_FALSE(model.Seek(0));
  // A disc that arrives shows at the next walk from the top, without a CD event.
  cdimage::Write(folder.Path(), "later", {{75}, {75}, {75}});
  // An empty model looks at the drives again on each walk from the top, which is how the new disc
  // is found.
  model.First();
  ASSERT_EQ(model.Count(), 1);
  EXPECT_EQ(model.GetAttribute("DriveName"), cdimage::Drives::DriveOf(later));
}

TEST(RecordTreeModel, AOneTrackCdIsShownAndOpensToItsTrack) {
  platform::fakes::ScratchFolder folder;
  std::string data = cdimage::Write(folder.Path(), "data", {{150, false}, {150}});
  std::string single = cdimage::Write(folder.Path(), "single", {{300}});
  cdimage::Drives drives({data, single});
  RecordTreeModel model;
  ASSERT_EQ(model.Count(), 1);
  EXPECT_EQ(model.GetAttribute("DriveName"), cdimage::Drives::DriveOf(single));
  // No Seek is needed: the cursor already stands on the drive row, as the read above shows.
  model.Expand("TreeNodeStatus");
  ASSERT_EQ(model.Count(), 2);
  EXPECT_EQ(At(model, 1, "Track"), "Track01.cda");
  EXPECT_EQ(model.GetAttribute("TreeNodeStatus"), "Unchecked");
}

// The extension is matched without regard to case and shown in lower case, while the rest of the
// name keeps its own: "TRACK01.CDA" becomes "TRACK01.cda". Addresses number the rows taken, not
// the entries listed, so the fourth entry gets address "1".
TEST(RecordTreeModel, TakesOnlyCdaFilesFromAListedRoot) {
  // Without drives the model starts with no rows, so those counted below come only from the
  // listing set by hand.
  cdimage::Drives none({});
  RecordTreeModel model;
  model.Listing().Entries = {{"Music", "Music", "<dir>", "/x/Music", browsers::kKindFolder},
                             {"TRACK01.CDA", "TRACK01", "CDA", "/x/TRACK01.CDA", browsers::kKindFile},
                             {"cover.jpg", "cover", "jpg", "/x/cover.jpg", browsers::kKindFile},
                             {"Track02.cda", "Track02", "cda", "/x/Track02.cda", browsers::kKindFile}};
  model.Fill(model.Root(), 0, true);
  ASSERT_EQ(model.Count(), 2);
  EXPECT_EQ(At(model, 0, "Extension"), "cda");
  EXPECT_EQ(At(model, 0, "Track"), "TRACK01.cda");
  EXPECT_EQ(At(model, 1, "Address"), "1");
  EXPECT_EQ(At(model, 1, "Track"), "Track02.cda");
}

}  // namespace
