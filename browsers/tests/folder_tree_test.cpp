// The archive and explorer trees: choosing, opening and closing folders, the lister they steer,
// reloads, keys, drops with the bar, and the CD notices. Both show a scratch archive:
//   Alpha (One, Three, Two), Beta (B1..B4), Gamma (Deep), Working
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browsers/archiv_tree.h"
#include "browsers/archive_model.h"
#include "browsers/explorer_model.h"
#include "browsers/explorer_tree.h"
#include "browsers/lister_keys.h"
#include "browsers/tests/cd_image.h"
#include "browsers/tests/temp_folder.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "engine/window_proc.h"
#include "ui/bitmap_control.h"
#include "ui/list_view.h"
#include "ui/popup.h"
#include "ui/tests/control_fixture.h"

namespace browsers {
namespace {

using Lines = std::vector<std::string>;
using ui::test::ProbeLog;

std::unique_ptr<engine::Control> CreateProbe() {
  return ui::test::LoggingProbe({"Visible", "State", "Fill", "NewFolder", "Rename", "Delete",
                                "Note", "ShowIcon", "HideIcon", "Copy"});
}

browsertest::TempFolder& Scratch() {
  static browsertest::TempFolder folder;
  static const bool made = [] {
    for (const char* path : {"Alpha/One", "Alpha/Two", "Alpha/Three", "Beta/B1", "Beta/B2",
                             "Beta/B3", "Beta/B4", "Gamma/Deep", "Working"})
      folder.Folder(std::string("Prog/Music/") + path);
    folder.File("Prog/Music/Alpha/song.mp3");
    return true;
  }();
  (void)made;
  return folder;
}
std::string Music(const std::string& path = "") {
  return Scratch() / "Prog/Music" + (path.empty() ? "" : "/" + path);
}

// The archive tree over the scratch archive instead of the program's.
bool OnScratchArchiveEngine(engine::Control& control, const std::string&,
                            const std::string& value) {
  auto make = [](engine::ControlEngine& engine) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<ArchivTreeModel>(true, engine,
                                             ArchivePlaces{Scratch() / "Prog", Scratch() / "Wubo"});
  };
  return FolderTree::HandleTreeEngine(control, value, make);
}
std::unique_ptr<engine::Control> CreateScratchArchivTree() {
  auto tree = ArchivTree::Create();
  tree->attributeHandlers["Engine"] = &OnScratchArchiveEngine;
  return tree;
}

// Rows 400 pixels high hold every row of the scratch archive; icons are 16 wide, so the
// expander of a top-level row lies at x 1..16 and its text from x 35.
const char* kDatabase =
    "(ListView (LV_Archiv\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 400\n))\n"
    "(ListView (LV_Explorer\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 400\n))\n"
    "(ArchivTree (C_Archiv\n.View = ListView.LV_Archiv\n.Window = W_Main\n"
    ".Update = Probe.P_Update.Note\n.DropCommand = PlayerCommand.PC_PlayerCommand.Copy\n"
    ".Folder.StartArchive.Text = Music\n.Folder.Working.Text = Working\n))\n"
    "(ExplorerTree (C_Explorer\n.View = ListView.LV_Explorer\n.Window = W_Main\n"
    ".DropCommand = PlayerCommand.PC_PlayerCommand.Copy\n))\n"
    "(Window (W_Main\n.Width = 300\n.Height = 450\n))\n"
    "(Options (O_General\n.Typ = Options\n))\n(Probe (P_Update\n.Typ = Probe\n))\n"
    "(DragDrop (DND_Test\n.Typ = DragDrop\n))\n(PlayerCommand (PC_PlayerCommand\n.Typ = PlayerCommand\n))\n"
    "(ArchivLister (C_ArchivLister\n.Typ = ArchivLister\n))\n(ExplorerLister (C_ExplorerLister\n.Typ = ExplorerLister\n))\n";

const char* kIcons[] = {"BM_FOLDER_ARCHIV", "BM_FOLDER_OPEN_ARCHIV", "BM_PLUS_ARCHIV",
                        "BM_MINUS_ARCHIV",  "BM_FOLDER",             "BM_FOLDER_OPEN",
                        "BM_PLUS_EXPLORER", "BM_MINUS_EXPLORER",     "BM_DRIVE",
                        "BM_CDROM",         "BM_NETWORK"};

class TreeTest : public ui::test::ControlTest {
 protected:
  TreeTest() {
    for (const char* type : {"ArchivLister", "ExplorerLister", "PlayerCommand", "Probe",
                             "Options", "DragDrop", "Window"})
      registry.Register(type, &CreateProbe);
    registry.Register("ArchivTree", &CreateScratchArchivTree);
    ExplorerTree::Register(registry);
    ui::ListView::Register(registry);
    ui::Bitmap::Register(registry);
    Fresh();
    Load(kDatabase);
    for (const char* icon : kIcons) Load(std::string("(Bitmap (") + icon + "\n.Width = 16\n))\n");
    WithRouting();
  }

  FolderTree& Archive() {
    auto& tree = static_cast<FolderTree&>(Live("ArchivTree", "C_Archiv"));
    ShowOnce(tree);
    return tree;
  }
  // The explorer over the scratch archive's folder instead of the drives.
  FolderTree& Explorer() {
    auto& tree = static_cast<FolderTree&>(Live("ExplorerTree", "C_Explorer"));
    if (tree.Folder()->CurrentFolder() != Music()) {
      tree.Folder()->SetFolder(Music());
      tree.View()->SetModel(tree.model.get());
    }
    ShowOnce(tree);
    return tree;
  }
  // A first draw, so that rows have their height, X and Y.
  void ShowOnce(FolderTree& tree) {
    if (tree.View()->rowHeight <= 0) tree.View()->Draw();
  }
  int RowY(FolderTree& tree, int row) {
    return (row - ViewInt(*tree.View(), "Ystart")) * (tree.View()->rowHeight + 2) + 3;
  }
  void Click(FolderTree& tree, int row, int x, bool twice = false) {
    base::mousedownevent press;
    press.x = x;
    press.y = RowY(tree, row);
    press.button = 1;
    press.doubleClick = twice ? 1 : 0;
    ProbeLog().clear();
    tree.HandleEvent(press);
  }
  bool Key(FolderTree& tree, int keyCode) {
    base::keydownevent key;
    key.keyCode = keyCode;
    ProbeLog().clear();
    return tree.HandleEvent(key);
  }
  static std::vector<int> Selection(FolderTree& tree) {
    std::vector<int> rows;
    for (int i = 0; i < tree.model->selection.Count(); ++i)
      rows.push_back(tree.model->selection.At(i));
    return rows;
  }
  static std::vector<std::string> Names(FolderTree& tree) {
    std::vector<std::string> names;
    for (tree.model->First(); !tree.model->AtEnd(); tree.model->Next())
      names.push_back(tree.model->GetAttribute("Name"));
    return names;
  }
  static bool Logged(const std::string& line) {
    return std::find(ProbeLog().begin(), ProbeLog().end(), line) != ProbeLog().end();
  }
  static Lines LoggedWith(const std::string& prefix) {
    Lines lines;
    for (const std::string& line : ProbeLog())
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }
  // A drop record over row `row` from a drag that started in `sourceName`.
  base::dropevent MakeDrop(FolderTree& tree, int row, bool hover, const std::string& sourceName) {
    base::dropevent drop;
    drop.sender = "DND_Test";
    drop.x = 60;
    drop.y = RowY(tree, row);
    drop.moving = hover;
    drop.dropped = !hover;
    drop.iconShown = 1;
    drop.targetType = "ArchivLister";
    drop.targetName = sourceName;
    return drop;
  }
  static void Send(FolderTree& tree, base::dropevent& drop) {
    ProbeLog().clear();
    tree.HandleEvent(drop);
  }
  base::dropevent Drop(FolderTree& tree, int row, bool hover, const std::string& sourceName) {
    base::dropevent drop = MakeDrop(tree, row, hover, sourceName);
    Send(tree, drop);
    return drop;
  }
};

TEST_F(TreeTest, TheArchiveShowsItsFoldersAsClosedRows) {
  FolderTree& tree = Archive();
  EXPECT_EQ(Names(tree), (Lines{"Alpha", "Beta", "Gamma", "Working"}));
  EXPECT_EQ(tree.model->GetAttribute("TreeNodeStatus"), "");  // at the end
  tree.model->Seek(0);
  EXPECT_EQ(tree.model->GetAttribute("TreeNodeStatus"), "Plus");
  EXPECT_FALSE(tree.dragActive);
}

TEST_F(TreeTest, APlainClickChoosesTheFolderAndFillsTheLister) {
  for (bool explorer : {false, true}) {
    SCOPED_TRACE(explorer ? "explorer" : "archive");
    FolderTree& tree = explorer ? Explorer() : Archive();
    Click(tree, 1, 60);
    EXPECT_EQ(Selection(tree), std::vector<int>{1});
    const std::string lister = explorer ? "C_ExplorerLister" : "C_ArchivLister";
    EXPECT_TRUE(Logged(lister + ".Fill=" + Music("Beta")));
    EXPECT_EQ(Logged("P_Update.Note=Beta"), !explorer);  // only the archive has an Update
    tree.model->Seek(1);
    EXPECT_EQ(tree.model->GetAttribute("ShowStatus"), "ShowOpen");
    EXPECT_EQ(tree.currentItem, explorer ? "1" : "");
  }
}

TEST_F(TreeTest, TheExpanderOpensAndClosesAFolderInPlace) {
  FolderTree& tree = Archive();
  Click(tree, 3, 60);  // Working chosen
  Click(tree, 0, 8);   // Alpha's expander
  EXPECT_EQ(Names(tree), (Lines{"Alpha", "One", "Three", "Two", "Beta", "Gamma", "Working"}));
  EXPECT_EQ(Selection(tree), std::vector<int>{6});  // the chosen row follows its folder
  EXPECT_TRUE(LoggedWith("C_ArchivLister.Fill").empty());  // the archive lister stays
  Click(tree, 0, 60, true);  // a double click on the text closes it again
  EXPECT_EQ(Names(tree), (Lines{"Alpha", "Beta", "Gamma", "Working"}));
  EXPECT_EQ(Selection(tree), std::vector<int>{3});
}

TEST_F(TreeTest, ADoubleClickBelowTheRowsOfAnUntouchedTreeOpensNothing) {
  FolderTree& tree = Archive();
  Click(tree, 6, 60, true);
  EXPECT_EQ(Names(tree), (Lines{"Alpha", "Beta", "Gamma", "Working"}));
  EXPECT_TRUE(ProbeLog().empty());
}

// A click below the rows takes the selection away, so that the double click's second press
// there opens nothing, least of all the folder chosen before.
TEST_F(TreeTest, AClickBelowTheRowsClearsTheChoiceAndADoubleClickThereOpensNothing) {
  for (bool explorer : {false, true}) {
    SCOPED_TRACE(explorer ? "explorer" : "archive");
    FolderTree& tree = explorer ? Explorer() : Archive();
    Click(tree, 1, 60);  // Beta chosen
    ASSERT_EQ(Selection(tree), std::vector<int>{1});
    Click(tree, 6, 60);
    EXPECT_TRUE(Selection(tree).empty());
    EXPECT_EQ(tree.View()->Get("Selected"), "");
    EXPECT_TRUE(LoggedWith("C_ArchivLister.Fill").empty());
    EXPECT_TRUE(LoggedWith("C_ExplorerLister.Fill").empty());
    Click(tree, 6, 60, true);
    EXPECT_EQ(Names(tree), (Lines{"Alpha", "Beta", "Gamma", "Working"}));
    EXPECT_TRUE(LoggedWith("C_ArchivLister.Fill").empty());
    EXPECT_TRUE(LoggedWith("C_ExplorerLister.Fill").empty());
  }
}

TEST_F(TreeTest, OpeningInTheExplorerRefillsItsListerAndKeepsTheRow) {
  FolderTree& tree = Explorer();
  Click(tree, 1, 60);  // Beta chosen
  Click(tree, 2, 8);   // Gamma opened
  EXPECT_EQ(Names(tree), (Lines{"Alpha", "Beta", "Gamma", "Deep", "Working"}));
  EXPECT_EQ(LoggedWith("C_ExplorerLister.Fill"), Lines{"C_ExplorerLister.Fill=" + Music("Beta")});
  EXPECT_EQ(tree.currentItem, "2");
}

TEST_F(TreeTest, OpenedRowsScrollIntoViewButTheClickedRowStaysOnTop) {
  FolderTree& tree = Archive();
  ui::ListView& view = *tree.View();
  struct Case {
    int rowsShown;  // whole rows the view holds
    int clicked;    // Alpha (row 0) adds three rows, Beta (row 1) four
    int ystartAfter;
  };
  const std::vector<Case> cases = {
      {6, 1, 0},  // every row fits: no scroll
      {5, 1, 0},
      {2, 0, 0},  // the new rows lie below, but row 0 is already on top
      {2, 1, 1},  // scrolls until Beta is on top, not by all four rows
      {3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rowsShown << " rows, row " << c.clicked);
    view.height = c.rowsShown * (view.rowHeight + 2) + 1;
    view.SetInt("Height", view.height);
    tree.HandleAttribute("Visible", "reload");  // everything closed, from the top
    Click(tree, c.clicked, 8);
    EXPECT_EQ(Names(tree).size(), c.clicked == 0 ? 7u : 8u);
    EXPECT_EQ(view.Get("Ystart"), std::to_string(c.ystartAfter));
  }
}

TEST_F(TreeTest, ReloadsListAgainOrRebuildAroundTheChosenRow) {
  FolderTree& tree = Archive();
  struct Case {
    const char* value;
    std::vector<int> chosen;
    std::vector<int> after;
    bool fills;
  };
  const std::vector<Case> cases = {
      {"reload", {2}, {}, false},           // everything again, nothing chosen
      {"reloadX", {2}, {}, false},          // no dot: the same
      {"reload.0", {2}, {2}, true},         // rebuilt around Gamma, which stays chosen
      {"reload.0", {3}, {3}, true},         // the last row: rebuilt around Gamma, still chosen
      {"reload.0", {}, {}, false},          // nothing chosen: listed again
      {"reload.x", {2}, {2}, true},         // no digits count as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " from " << (c.chosen.empty() ? -1 : c.chosen[0]));
    tree.model->selection.Clear();
    for (int row : c.chosen) tree.model->selection.Select(row);
    tree.View()->SetInt("Ystart", 1);
    ProbeLog().clear();
    tree.HandleAttribute("Visible", c.value);
    EXPECT_EQ(Selection(tree), c.after);
    EXPECT_EQ(Names(tree).size(), 4u);
    EXPECT_EQ(!LoggedWith("C_ArchivLister.Fill").empty(), c.fills);
    const bool home = std::string(c.value).find('.') == std::string::npos;
    EXPECT_EQ(tree.View()->Get("Ystart"), home ? "0" : "1");
  }
}

// A folder made beside the tree's (here "Aardvark", first of all): F5 keeps the chosen folder
// chosen where it now stands, and a lister filled by the rebuild shows that folder.
TEST_F(TreeTest, AReloadKeepsTheChosenFolderChosenWhereItNowStands) {
  FolderTree& tree = Archive();
  const std::string added = Music("Aardvark");
  struct Case {
    int chosen;
    const char* folder;
    bool fills;  // rebuilt around a row below the first, which fills the lister
  };
  for (const Case& c : {Case{0, "Alpha", false}, Case{2, "Gamma", true}, Case{3, "Working", true}}) {
    SCOPED_TRACE(c.folder);
    tree.HandleAttribute("Visible", "reload");
    tree.model->selection.Select(c.chosen);
    std::filesystem::create_directory(added);
    ProbeLog().clear();
    tree.HandleAttribute("Visible", "reload.0");
    std::filesystem::remove(added);
    EXPECT_EQ(Selection(tree), std::vector<int>{c.chosen + 1});
    EXPECT_EQ(LoggedWith("C_ArchivLister.Fill"),
              c.fills ? Lines{"C_ArchivLister.Fill=" + Music(c.folder)} : Lines{});
  }
  // A chosen folder that has gone leaves nothing chosen that the lister does not show.
  tree.HandleAttribute("Visible", "reload");
  std::filesystem::create_directory(added);
  tree.HandleAttribute("Visible", "reload");
  tree.model->selection.Select(0);
  std::filesystem::remove(added);
  tree.HandleAttribute("Visible", "reload.0");
  EXPECT_EQ(Selection(tree), std::vector<int>{});
}

// A page coming up shows its place in the listing area: the chosen folder, else the tree's
// current folder, which for a fresh explorer is its drives (its lister shows them as no songs).
TEST_F(TreeTest, ShownTheTreeFillsItsListerWithItsPlace) {
  for (bool explorer : {false, true}) {
    SCOPED_TRACE(explorer);
    const std::string fill = explorer ? "C_ExplorerLister.Fill" : "C_ArchivLister.Fill";
    FolderTree& fresh =
        explorer ? static_cast<FolderTree&>(Live("ExplorerTree", "C_Explorer")) : Archive();
    ProbeLog().clear();
    fresh.HandleAttribute("Visible", "true");
    EXPECT_EQ(LoggedWith(fill), Lines{fill + "=" + (explorer ? "Drives" : Music())});
    FolderTree& tree = explorer ? Explorer() : Archive();
    tree.model->selection.Select(1);
    ProbeLog().clear();
    tree.HandleAttribute("Visible", "true");
    EXPECT_EQ(LoggedWith(fill), Lines{fill + "=" + Music("Beta")});
  }
}

TEST_F(TreeTest, RebuildKeepsOpenFoldersOpen) {
  FolderTree& tree = Archive();
  Click(tree, 0, 8);  // Alpha opened: Alpha One Three Two Beta Gamma Working
  tree.model->selection.Clear();
  tree.model->selection.Select(4);
  tree.HandleAttribute("Visible", "reload.0");
  EXPECT_EQ(Names(tree), (Lines{"Alpha", "One", "Three", "Two", "Beta", "Gamma", "Working"}));
}

TEST_F(TreeTest, BrowseMakesTheFolderCurrentOnlyInTheArchive) {
  FolderTree& archive = Archive();
  archive.HandleAttribute("Browse", Music("Alpha"));
  EXPECT_EQ(Names(archive), (Lines{"One", "Three", "Two"}));
  FolderTree& explorer = Explorer();
  explorer.HandleAttribute("Browse", Music("Alpha"));  // ignored: the current folder again
  EXPECT_EQ(Names(explorer), (Lines{"Alpha", "Beta", "Gamma", "Working"}));
}

TEST_F(TreeTest, ActivateFillsOnlyTheExplorersLister) {
  for (bool explorer : {false, true}) {
    FolderTree& tree = explorer ? Explorer() : Archive();
    tree.View()->Set("Selected", "2");
    ProbeLog().clear();
    tree.HandleAttribute("Visible", "activate");
    EXPECT_EQ(ProbeLog().size(), explorer ? 1u : 0u);
    if (explorer) {
      EXPECT_EQ(ProbeLog()[0], "C_ExplorerLister.Fill=" + Music("Gamma"));
    }
  }
}

TEST_F(TreeTest, CursorKeysStepTheChosenFolderAndFillTheLister) {
  FolderTree& tree = Archive();
  struct Case {
    int key;
    std::vector<int> chosen;
    std::vector<int> after;
  };
  const int kDown = 4, kUp = 3;
  // Every row fits, so Yend counts them all (4): the first key chooses the last row, not a
  // row beyond it.
  const std::vector<Case> cases = {
      {kDown, {}, {3}}, {kUp, {}, {3}}, {kDown, {1}, {2}},
      {kDown, {3}, {3}}, {kUp, {2}, {1}}, {kUp, {0}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " from "
                                    << (c.chosen.empty() ? -1 : c.chosen[0]));
    tree.View()->Draw();
    ASSERT_EQ(tree.View()->Get("Yend"), "4");
    tree.model->selection.Clear();
    for (int row : c.chosen) tree.model->selection.Select(row);
    EXPECT_TRUE(Key(tree, c.key));
    EXPECT_EQ(Selection(tree), c.after);
    const bool moved = c.chosen != c.after;
    const Lines names = {"Alpha", "Beta", "Gamma", "Working"};
    EXPECT_EQ(LoggedWith("C_ArchivLister.Fill"),
              moved ? Lines{"C_ArchivLister.Fill=" + Music(names[c.after[0]])} : Lines{});
    if (moved) {
      EXPECT_TRUE(Logged("P_Update.Note=" + names[c.after[0]]));
      EXPECT_EQ(tree.View()->Get("Selected"), std::to_string(c.after[0]));
    }
  }
}

TEST_F(TreeTest, CommandKeysCarryTheTreesName) {
  struct Case {
    int key;
    bool explorer;
    Lines sent;
  };
  const std::vector<Case> cases = {
      {7, false, {"PC_PlayerCommand.NewFolder=C_Archiv"}},
      {18, false, {"PC_PlayerCommand.Rename=C_Archiv"}},
      {12, false, {"PC_PlayerCommand.Delete=C_Archiv"}},
      {7, true, {"PC_PlayerCommand.NewFolder=C_Explorer"}},
      {12, true, {}},  // the explorer deletes nothing
      {40, false, {}},
  };
  for (const Case& c : cases) {
    FolderTree& tree = c.explorer ? Explorer() : Archive();
    EXPECT_TRUE(Key(tree, c.key));
    EXPECT_EQ(LoggedWith("PC_PlayerCommand"), c.sent) << c.key;
  }
}

TEST_F(TreeTest, ADisabledTreeLeavesKeysUnhandled) {
  FolderTree& tree = Archive();
  tree.enabled = false;
  EXPECT_FALSE(Key(tree, 7));
  EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(TreeTest, PageKeysScrollByOneRow) {
  FolderTree& tree = Archive();
  ui::ListView& view = *tree.View();
  view.enabled = false;  // keeps the scroll attributes as set
  struct Case {
    int key, ystart, yend, ytotal, after;
  };
  for (const Case& c : std::vector<Case>{{9, 0, 2, 4, 1}, {9, 0, 4, 4, 0}, {8, 1, 3, 4, 0},
                                         {8, 0, 2, 4, 0}}) {
    view.SetInt("Ystart", c.ystart);
    view.SetInt("Yend", c.yend);
    view.SetInt("Ytotal", c.ytotal);
    Key(tree, c.key);
    EXPECT_EQ(view.Get("Ystart"), std::to_string(c.after)) << c.key << " at " << c.ystart;
  }
}

TEST_F(TreeTest, TheMenuKeyClosesAnOpenPopUp) {
  FolderTree& tree = Archive();
  ui::PopUpOpen = true;
  engine::PopUpCloseRequested = false;
  Key(tree, 30);
  EXPECT_TRUE(engine::PopUpCloseRequested);
  ui::PopUpOpen = false;
  engine::PopUpCloseRequested = false;
}

TEST_F(TreeTest, TheArchiveBarShowsOverRowsAndTheDropGoesToTheRowBelowThePointer) {
  FolderTree& tree = Archive();
  auto& archive = static_cast<ArchivTree&>(tree);
  base::dropevent first = MakeDrop(tree, 2, true, "C_ArchivLister");
  first.firstMove = 1;  // the rows are measured once per drag
  Send(tree, first);
  EXPECT_EQ(archive.contentHeight, 4 * (tree.View()->rowHeight + 2) + 2);
  EXPECT_TRUE(archive.dropHighlight.Shown());
  EXPECT_EQ(first.moving, 0);  // taken
  EXPECT_EQ(ProbeLog(), Lines{"DND_Test.HideIcon=true"});
  base::dropevent below = MakeDrop(tree, 8, true, "C_ArchivLister");
  below.iconShown = 0;  // hidden by the move before
  Send(tree, below);
  EXPECT_FALSE(archive.dropHighlight.Shown());
  EXPECT_EQ(below.moving, 1);
  EXPECT_EQ(ProbeLog(), Lines{"DND_Test.ShowIcon=true"});
  base::dropevent release = Drop(tree, 2, false, "C_ArchivLister");
  EXPECT_EQ(release.targetType, "ArchivTree");
  EXPECT_EQ(release.targetName, "C_Archiv");
  EXPECT_EQ(release.dropCommand, "PlayerCommand.PC_PlayerCommand.Copy");
  EXPECT_EQ(Selection(tree), std::vector<int>{2});
}

TEST_F(TreeTest, DropsBelowTheRowsOrFromTheTreeItselfAreNotTaken) {
  for (bool explorer : {false, true}) {
    SCOPED_TRACE(explorer ? "explorer" : "archive");
    FolderTree& tree = explorer ? Explorer() : Archive();
    Click(tree, 1, 60);
    // Below the last row nothing is chosen there: the folder chosen before must not take it.
    base::dropevent below = Drop(tree, 6, false, "C_ArchivLister");
    EXPECT_EQ(below.targetName, "C_ArchivLister");
    EXPECT_EQ(below.dropCommand, "");
    base::dropevent own = Drop(tree, 2, false, tree.name);
    EXPECT_EQ(own.dropCommand, "");
  }
}

TEST_F(TreeTest, TheExplorerBarFollowsTheWholeViewAndTheReleaseTakesTheRow) {
  FolderTree& tree = Explorer();
  auto& explorer = static_cast<ExplorerTree&>(tree);
  base::dropevent over = Drop(tree, 8, true, "C_ArchivLister");  // below the rows too
  EXPECT_TRUE(explorer.dropHighlight.Shown());
  EXPECT_EQ(over.moving, 0);
  base::dropevent outside = MakeDrop(tree, 1, true, "C_ArchivLister");
  outside.x = 250;
  Send(tree, outside);
  EXPECT_FALSE(explorer.dropHighlight.Shown());
  base::dropevent release = Drop(tree, 3, false, "C_ArchivLister");
  EXPECT_EQ(release.targetName, "C_Explorer");
  EXPECT_EQ(release.dropCommand, "PlayerCommand.PC_PlayerCommand.Copy");
}

TEST_F(TreeTest, CdNoticesRefillTheListerOnlyFromACdDriveRow) {
  FolderTree& tree = Explorer();
  Click(tree, 1, 60);
  for (const char* notice : {"cdchanged", "cdremoved", "timer"}) {
    base::commandevent command(notice);
    ProbeLog().clear();
    EXPECT_EQ(tree.HandleEvent(command), std::string(notice) == "timer") << notice;
    EXPECT_TRUE(ProbeLog().empty()) << notice;
  }
}

TEST_F(TreeTest, CdNoticesRefillTheListerWithTheDrivesDisc) {
  cdimage::Drives drives({cdimage::Write(Scratch().Path(), "disc", {{300}, {300}})});
  const std::string drive = cdimage::Drives::DriveOf(Scratch() / "disc.cue");
  ASSERT_FALSE(drive.empty());
  auto& tree = static_cast<FolderTree&>(Live("ExplorerTree", "C_Explorer"));
  int cdRow = -1;
  for (int row = 0; row < tree.model->Count() && cdRow < 0; ++row)
    if (tree.model->Seek(row) && tree.model->GetAttribute("Drive") == "CDROM:" + drive) cdRow = row;
  ASSERT_GE(cdRow, 0);
  tree.View()->Draw();
  Click(tree, cdRow, 60);
  EXPECT_EQ(tree.currentItem, std::to_string(cdRow));
  base::commandevent changed("cdchanged");
  ProbeLog().clear();
  EXPECT_TRUE(tree.HandleEvent(changed));
  EXPECT_EQ(ProbeLog(), Lines{"C_ExplorerLister.Fill=CDROM:" + drive});
}

}  // namespace
}  // namespace browsers
