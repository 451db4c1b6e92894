// The shared row operations and the folder navigation, on an archive tree over a scratch folder:
// cursor and seeking, opening and closing folder rows with the selection following its items,
// refreshing, and normalising a selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "browsers/archive_model.h"
#include "browsers/tests/archive_fixture.h"

namespace {

using Rows = std::vector<std::string>;

// Five top-level folders A..E (rows 0..4): A holds two, B one with three below it, C three,
// D two of which the second holds one.
struct FolderTree : browsertest::ArchiveFixture {
  // The folders are made before the model, which reads its top level when it is built. Naming the
  // deepest folder of a branch is enough, as the ones above it are created along with it.
  FolderTree() {
    for (const char* path : {"A/a0", "A/a1", "B/b0/deep0", "B/b0/deep1", "B/b0/deep2", "C/c0",
                             "C/c1", "C/c2", "D/d0", "D/d1/x", "E"})
      temp.Folder(std::string("Prog/Archive/") + path);
    Folders("Archive", "");
    model = std::make_unique<browsers::ArchivTreeModel>(true, engine, Places());
  }
  // The address must be visible, so an outer folder has to be opened before one inside it. A
  // failed ASSERT leaves only this helper and the calling test goes on.
  void Open(const std::string& address) {
    ASSERT_TRUE(model->SeekAddress(address)) << address;
    model->Expand("TreeNodeStatus");
  }
  void Close(const std::string& address) {
    ASSERT_TRUE(model->SeekAddress(address)) << address;
    model->Collapse("TreeNodeStatus");
  }
  // The numbers are positions among the visible rows, not addresses, so what they point at changes
  // when a folder above them is opened or closed.
  void Select(std::initializer_list<int> rows) {
    model->selection.Clear();
    for (int row : rows) model->selection.Select(row);
  }
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (int n = 0; n < model->selection.Count(); ++n) rows.push_back(model->selection.At(n));
    return rows;
  }
  std::unique_ptr<browsers::ArchivTreeModel> model;
};

TEST(TreeModelOps, SeekStopsAtTheEndAndRefusesRowsBeyondIt) {
  FolderTree t;
  ASSERT_EQ(t.model->Count(), 5);
  ASSERT_TRUE(t.model->Seek(2));
  EXPECT_FALSE(t.model->Seek(6));   // beyond the end: cursor unmoved
  EXPECT_EQ(t.model->ItemName(), "C");
  EXPECT_FALSE(t.model->Seek(-1));
  EXPECT_EQ(t.model->ItemName(), "C");
  // Five rows have the indices 0 to 4. Seeking 5 moves the cursor to the end and still answers
  // false, so false alone doesn't tell whether the cursor moved.
  EXPECT_FALSE(t.model->Seek(5));   // the end itself
  EXPECT_TRUE(t.model->AtEnd());
}

// Text without a number counts as 0 and finds A, and whatever follows the digits is ignored, so
// "2x" finds C.
TEST(TreeModelOps, SeekIndexTextReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    bool found;
    const char* name;  // the row at the cursor afterwards
  } cases[] = {{"", true, "A"},  {"abc", true, "A"}, {"2x", true, "C"}, {" 3", true, "D"},
               {"+4", true, "E"}, {"-1", false, "B"}, {"99", false, "B"}};
  FolderTree t;
  for (const Case& c : cases) {
    // Each case starts on B, so a refused index shows as B and can't be confused with text read as
    // 0, which gives A.
    ASSERT_TRUE(t.model->Seek(1));
    EXPECT_EQ(t.model->SeekIndexText(c.text), c.found) << c.text;
    EXPECT_EQ(t.model->ItemName(), c.name) << c.text;
  }
}

TEST(TreeModelOps, SeekAddressMatchesWholeVisibleAddressesOnly) {
  FolderTree t;
  EXPECT_TRUE(t.model->SeekAddress("3"));
  EXPECT_EQ(t.model->ItemName(), "D");
  // A search without a match leaves the cursor at the end, not where it was as Seek() does for a
  // row out of range. The cursor must be sought again before the row is used.
  EXPECT_FALSE(t.model->SeekAddress("2.1"));  // inside a closed folder
  EXPECT_TRUE(t.model->AtEnd());
  EXPECT_FALSE(t.model->SeekAddress("3."));
}

TEST(TreeModelOps, AtTheEndOnlyCurrentAnswers) {
  FolderTree t;
  t.model->Seek(5);
  ASSERT_TRUE(t.model->AtEnd());
  EXPECT_EQ(t.model->ItemName(), "");
  EXPECT_EQ(t.model->ItemIcon(), "");
  EXPECT_EQ(t.model->GetAttribute("Name"), "");
  EXPECT_EQ(t.model->Level(), 0);
  // "Current" belongs to the whole model and not to an item, so it needs no row at the cursor.
  EXPECT_EQ(t.model->GetAttribute("Current"), t.temp / "Prog/Archive");
  // With no item at the cursor the value is dropped. The loop makes sure that it didn't land on
  // some other row.
  t.model->SetAttribute("Marker", "set");
  for (t.model->First(); !t.model->AtEnd(); t.model->Next())
    EXPECT_EQ(t.model->GetAttribute("Marker"), "");
}

TEST(TreeModelOps, SetAttributeAddsOrReplacesOnTheItemAtTheCursor) {
  FolderTree t;
  ASSERT_TRUE(t.model->Seek(1));
  t.model->SetAttribute("X", "10");
  t.model->SetAttribute("X", "12");
  EXPECT_EQ(t.model->GetAttribute("X"), "12");
  // The value stays with the one item it was set on.
  ASSERT_TRUE(t.model->Seek(0));
  EXPECT_EQ(t.model->GetAttribute("X"), "");
}

TEST(TreeModelOps, FirstFillsAnEmptyListFromTheListing) {
  FolderTree t;
  // A missing folder becomes the current one all the same, only without rows.
  t.model->SetFolder(t.temp / "missing");
  EXPECT_EQ(t.model->Count(), 0);
  EXPECT_EQ(t.model->GetAttribute("Current"), t.temp / "missing");
  // This changes the listing behind the model's back. Seek() then meets an empty list and fills it
  // from there, which gives the three folders of C.
  t.model->Listing().ListFolder(t.temp / "Prog/Archive/C");
  EXPECT_TRUE(t.model->Seek(0));
  EXPECT_EQ(t.model->Count(), 3);
  EXPECT_EQ(t.model->ItemName(), "c0");
}

TEST(FolderNavigation, OpeningARowInsertsItsFoldersAndMovesTheSelection) {
  FolderTree t;
  // Row 1 lies above the opened row 2 and row 4 below it. The three new rows leave the first alone
  // and move the second to 4 + 3 = 7.
  t.Select({1, 4});
  t.Open("2");
  EXPECT_EQ(t.model->Visible(), (Rows{"0", "1", "2", "2.0", "2.1", "2.2", "3", "4"}));
  // Rows 3 to 5 are the new ones, so row - 3 gives the number in c0 to c2.
  for (int row = 3; row <= 5; ++row) {
    ASSERT_TRUE(t.model->Seek(row));
    EXPECT_EQ(t.model->Level(), 1);
    EXPECT_EQ(t.model->GetAttribute("FullPath"),
              t.temp / ("Prog/Archive/C/c" + std::to_string(row - 3)));
  }
  ASSERT_TRUE(t.model->Seek(2));
  EXPECT_EQ(t.model->GetAttribute("TreeNodeStatus"), "Minus");
  EXPECT_EQ(t.model->GetAttribute("TreeNodeIcon"), "BM_MINUS_ARCHIV");
  EXPECT_EQ(t.Selected(), (std::vector<int>{1, 7}));
}

TEST(FolderNavigation, ClosingARowTakesOutItsRowsAndSelectsItForAHiddenRow) {
  FolderTree t;
  t.Open("2");
  // With C open, row 4 is its child "2.1" and row 7 is the top-level folder E. Closing takes out
  // three rows: the hidden child hands its selection to C at row 2, and E moves back to 7 - 3 = 4.
  t.Select({4, 7});
  t.Close("2");
  EXPECT_EQ(t.model->Visible(), (Rows{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(t.Selected(), (std::vector<int>{2, 4}));
  EXPECT_EQ(t.model->ItemName(), "C");  // the cursor stays on the item
  EXPECT_EQ(t.model->GetAttribute("TreeNodeStatus"), "Plus");
  EXPECT_EQ(t.model->GetAttribute("TreeNodeIcon"), "BM_PLUS_ARCHIV");
}

TEST(FolderNavigation, ClosingTakesOutEveryDepthButNotASiblingWithTheSamePrefix) {
  FolderTree t;
  for (int i = 5; i <= 10; ++i) t.temp.Folder("Prog/Archive/F" + std::to_string(i) + "/sub");
  // The six folders were made after the model was built, so it doesn't know them until it reads
  // the disk again.
  t.model->Reload();
  ASSERT_EQ(t.model->Count(), 11);
  t.Open("1");
  t.Open("1.0");
  t.Open("10");
  // The 11 rows have grown by 1, 3 and 1 to 16. Closing "1" takes out "1.0" and its three children
  // and leaves 12. "10.0" must stay: it begins with "1" but not with "1.", so the dot has to be
  // part of the comparison.
  t.Close("1");
  Rows visible = t.model->Visible();
  EXPECT_EQ(std::count(visible.begin(), visible.end(), "10.0"), 1);
  EXPECT_EQ(std::count_if(visible.begin(), visible.end(),
                          [](const std::string& a) { return a.rfind("1.", 0) == 0; }),
            0);
  EXPECT_EQ(t.model->Count(), 12);
}

TEST(FolderNavigation, OpeningAnOpenRowAddsNothing) {
  FolderTree t;
  t.Open("2");
  // A second insertion would give the same addresses twice and eleven rows instead of 8.
  t.Open("2");
  EXPECT_EQ(t.model->Count(), 8);
}

TEST(FolderNavigation, ShowStatusMarksExactlyTheSelectedRows) {
  FolderTree t;
  t.Open("2");
  t.Select({2, 5});
  // With "ShowStatus" the call goes by the selection and not by the cursor, and it writes a value
  // on each row, which also clears marks from an earlier call.
  t.model->Expand("ShowStatus");
  for (int row = 0; row < t.model->Count(); ++row) {
    ASSERT_TRUE(t.model->Seek(row));
    EXPECT_EQ(t.model->GetAttribute("ShowStatus"),
              row == 2 || row == 5 ? "ShowOpen" : "ShowClosed")
        << row;
  }
  ASSERT_TRUE(t.model->Seek(2));
  EXPECT_EQ(t.model->ItemIcon(), "BM_FOLDER_OPEN_ARCHIV");
}

TEST(FolderNavigation, RefreshReopensTheOpenTopLevelFolders) {
  FolderTree t;
  t.Open("0");
  t.Open("3");
  t.Open("3.1");
  ASSERT_EQ(t.model->Count(), 10);
  // The tree is built anew, so the open folders must be opened again. This is done for the top
  // level only: A and D come back with their two rows each, while "3.1" returns closed and its
  // child is gone, 9 rows instead of 10.
  t.model->Refresh("0");
  EXPECT_EQ(t.model->Visible(), (Rows{"0", "0.0", "0.1", "1", "2", "3", "3.0", "3.1", "4"}));
  ASSERT_TRUE(t.model->SeekAddress("3.1"));
  EXPECT_EQ(t.model->GetAttribute("TreeNodeStatus"), "Plus");
  ASSERT_TRUE(t.model->SeekAddress("3"));
  EXPECT_EQ(t.model->GetAttribute("TreeNodeStatus"), "Minus");
}

TEST(FolderNavigation, RefreshNeedsARowIndex) {
  FolderTree t;
  t.Open("0");
  t.model->Refresh("5");
  EXPECT_EQ(t.model->Count(), 7);  // nothing rebuilt
}

TEST(FolderNavigation, NormaliseSelectionDropsDescendantsOfSelectedRows) {
  FolderTree t;
  t.Open("1");
  t.Open("1.0");
  ASSERT_EQ(t.model->Visible(),
            (Rows{"0", "1", "1.0", "1.0.0", "1.0.1", "1.0.2", "2", "3", "4"}));
  ASSERT_TRUE(t.model->SeekAddress("1.0.2"));
  EXPECT_EQ(t.model->Level(), 2);
  // The rows are "1", "1.0", "1.0.2" and "2", and there is no row 40. The second and third lie
  // below "1", which already covers them, and 40 is dropped, so 1 and 6 remain.
  t.Select({1, 2, 5, 6, 40});
  t.model->NormaliseSelection();
  EXPECT_EQ(t.Selected(), (std::vector<int>{1, 6}));
}

TEST(FolderNavigation, FullPathOfARowOrNothing) {
  FolderTree t;
  EXPECT_EQ(t.model->FullPathOf("1"), t.temp / "Prog/Archive/B");
  // The last top-level address is "4". One without a row gives an empty string, so callers must
  // check for it before using the path.
  EXPECT_EQ(t.model->FullPathOf("5"), "");
}

TEST(FolderNavigation, SetFolderShowsAnotherFolderAndReloadReadsItAgain) {
  FolderTree t;
  EXPECT_TRUE(t.model->SetFolder(t.temp / "Prog/Archive/C"));
  EXPECT_EQ(t.model->Visible(), (Rows{"0", "1", "2"}));
  // The model doesn't watch the disk: c3 appears only after the reload, which keeps the folder
  // that is shown.
  t.temp.Folder("Prog/Archive/C/c3");
  t.model->Reload();
  EXPECT_EQ(t.model->Count(), 4);
  EXPECT_EQ(t.model->GetAttribute("Current"), t.temp / "Prog/Archive/C");
}

}  // namespace
