// The playlist tree: the tree behaviour it shares with the browsers (the lister it fills, the
// keys), moving its own folders by drag and drop, and the drops and commands it leaves alone.
// The playlist folder holds F00 .. F10 (F01 with S and T, F02 with S) and the working folder.
#include "playlists/playlist_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "browsers/tests/temp_folder.h"
#include "playlists/playlist_folder_model.h"
#include "ui/list_view.h"
#include "ui/tests/control_fixture.h"

namespace playlists {
namespace {

using Lines = std::vector<std::string>;
using ui::test::ProbeLog;

browsertest::TempFolder& Scratch() {
  static browsertest::TempFolder folder;
  static const bool made = [] {
    for (int i = 0; i <= 10; ++i)
      folder.Folder("Prog/Playlists/F" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    for (const char* sub : {"F01/S", "F01/T", "F02/S", "Work"})
      folder.Folder(std::string("Prog/Playlists/") + sub);
    return true;
  }();
  (void)made;
  return folder;
}
std::string Lists(const std::string& path) { return Scratch() / ("Prog/Playlists/" + path); }

// The player's Move logs its value and the dragged rows it finds in the tree's selection.
bool OnMove(engine::Control& control, const std::string& attribute, const std::string& value) {
  ui::test::LogSetting(control, attribute, value);
  const std::string count = control.QueryByName("C_Playlist", "DragDrop", "Count");
  for (int i = 0; i < std::stoi(count); ++i)
    ProbeLog().push_back("dragged " +
                         control.QueryByName("C_Playlist", "DragDrop", "Name." + std::to_string(i)));
  return true;
}

std::unique_ptr<engine::Control> CreateProbe() {
  auto probe = ui::test::LoggingProbe({"Visible", "Fill", "NewFolder", "Rename", "Delete"});
  probe->attributeHandlers["Move"] = &OnMove;
  return probe;
}

bool OnScratchEngine(engine::Control& control, const std::string&, const std::string& value) {
  auto make = [](engine::ControlEngine& engine) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<PlaylistFolderModel>(
        true, engine, PlaylistPlaces{Scratch() / "Prog", Scratch() / "Wubo"});
  };
  return browsers::FolderTree::HandleTreeEngine(control, value, make);
}
std::unique_ptr<engine::Control> CreateScratchTree() {
  auto tree = PlaylistTree::Create();
  tree->attributeHandlers["Engine"] = &OnScratchEngine;
  return tree;
}

const char* kDatabase =
    "(ListView (LV_Playlist\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 600\n))\n"
    "(PlaylistTree (C_Playlist\n.View = ListView.LV_Playlist\n.Window = W_Main\n"
    ".Folder.Name.Text = Playlists\n.Folder.Working.Text = Work\n))\n"
    "(DragDrop (DND_Test\n.Typ = DragDrop\n))\n(PlayerCommand (PC_PlayerCommand\n.Typ = PlayerCommand\n))\n"
    "(PlaylistLister (C_PlaylistLister\n.Typ = PlaylistLister\n))\n";

class PlaylistTreeTest : public ui::test::ControlTest {
 protected:
  PlaylistTreeTest() {
    for (const char* type : {"PlaylistLister", "PlayerCommand", "DragDrop", "Bitmap"})
      registry.Register(type, &CreateProbe);
    registry.Register("PlaylistTree", &CreateScratchTree);
    ui::ListView::Register(registry);
    Load(kDatabase);
    tree = static_cast<PlaylistTree*>(&Live("PlaylistTree", "C_Playlist"));
    View().Draw();
    ProbeLog().clear();
  }

  ui::ListView& View() { return *tree->View(); }
  int RowY(int row) { return row * (View().rowHeight + 2) + 3; }
  void Open(int row) {
    tree->Folder()->Seek(row);
    tree->Folder()->Expand("TreeNodeStatus");
    View().Draw();
  }
  void Choose(const std::vector<int>& rows) {
    tree->model->selection.Clear();
    for (int row : rows) tree->model->selection.Select(row);
    View().SetInt("Selected", rows.front());
  }
  // The release of a drag of the chosen rows that began on row `from` of `source`.
  void Release(int onRow, int from, const std::string& source = "C_Playlist",
               bool hover = false, int x = 60) {
    base::dropevent drop;
    drop.sender = "DND_Test";
    drop.x = x;
    drop.y = RowY(onRow);
    drop.moving = hover;
    drop.dropped = !hover;
    drop.targetType = source == "C_Playlist" ? "PlaylistTree" : "PlaylistLister";
    drop.targetName = source;
    drop.item = std::to_string(from);
    ProbeLog().clear();
    EXPECT_TRUE(tree->HandleEvent(drop));
    EXPECT_TRUE(drop.dropCommand.empty());  // the tree runs its command itself
  }
  std::vector<int> Selection() {
    std::vector<int> rows;
    for (int i = 0; i < tree->model->selection.Count(); ++i)
      rows.push_back(tree->model->selection.At(i));
    return rows;
  }
  static Lines MoveLines() {
    Lines lines;
    for (const std::string& line : ProbeLog())
      if (line.rfind("PC_PlayerCommand", 0) == 0 || line.rfind("dragged", 0) == 0)
        lines.push_back(line);
    return lines;
  }
  PlaylistTree* tree = nullptr;
};

// Row 0 is the playlist folder itself; its folders F00 to F10 and Work follow from row 1.
TEST_F(PlaylistTreeTest, ChoosingAFolderListsItsPlaylists) {
  for (const auto& [row, listed] : {std::pair{4, Lists("F03")}, std::pair{0, Scratch() / "Prog/Playlists"}}) {
    base::mousedownevent press;
    press.x = 60;
    press.y = RowY(row);
    press.button = 1;
    ProbeLog().clear();
    tree->HandleEvent(press);
    EXPECT_EQ(ProbeLog(), Lines{"C_PlaylistLister.Fill=" + listed});
    ProbeLog().clear();
    tree->HandleAttribute("Visible", "activate");
    EXPECT_EQ(ProbeLog(), Lines{"C_PlaylistLister.Fill=" + listed});
  }
}

TEST_F(PlaylistTreeTest, KeysSendTheFolderCommandsWithTheTreesName) {
  for (int key : {12, 7, 18}) {
    base::keydownevent record;
    record.keyCode = key;
    tree->HandleEvent(record);
  }
  EXPECT_EQ(ProbeLog(), (Lines{"PC_PlayerCommand.Delete=C_Playlist",
                               "PC_PlayerCommand.NewFolder=C_Playlist",
                               "PC_PlayerCommand.Rename=C_Playlist"}));
}

TEST_F(PlaylistTreeTest, WithoutTheDragsControlNothingMovesButTheTargetIsChosen) {
  Choose({2});
  Release(4, 2);
  EXPECT_TRUE(MoveLines().empty());
  EXPECT_EQ(tree->Get("CommandTarget"), Lists("F03"));
  EXPECT_EQ(Selection(), std::vector<int>{4});  // the row under the drop point all the same
}

TEST_F(PlaylistTreeTest, AFolderDroppedOnAnotherMovesThereWhileTheDraggedRowsAreChosen) {
  Live("DragDrop", "DND_Test");
  Choose({2});
  Release(4, 2);
  EXPECT_EQ(tree->Get("CommandTarget"), Lists("F03"));
  EXPECT_EQ(tree->Get("CommandTargetAddress"), "4");
  EXPECT_EQ(MoveLines(), (Lines{"PC_PlayerCommand.Move=DND_Test", "dragged F01"}));
  engine::Control& dragDrop = *engines->Find("DND_Test");
  EXPECT_EQ(dragDrop.Get("Session"), "true");
  EXPECT_EQ(dragDrop.Get("Target"), "PlaylistTree.C_Playlist");
  EXPECT_EQ(dragDrop.GetPath("Target.Name"), "C_Playlist");
  EXPECT_EQ(dragDrop.GetPath("Target.What"), "2");
  EXPECT_EQ(Selection(), std::vector<int>{4});  // afterwards the row under the drop point
  EXPECT_EQ(tree->lastPointY, RowY(4));
}

// A folder dropped on the first row moves up into the playlist folder; that row itself never
// moves, alone or with others.
TEST_F(PlaylistTreeTest, ThePlaylistFolderTakesFoldersButNeverMoves) {
  Live("DragDrop", "DND_Test");
  Choose({2});
  Release(0, 2);
  EXPECT_EQ(tree->Get("CommandTarget"), Scratch() / "Prog/Playlists");
  EXPECT_EQ(MoveLines(), (Lines{"PC_PlayerCommand.Move=DND_Test", "dragged F01"}));
  for (const std::vector<int>& dragged : {std::vector<int>{0}, std::vector<int>{0, 2}}) {
    Choose(dragged);
    Release(4, 0);
    EXPECT_TRUE(MoveLines().empty()) << dragged.size();
  }
}

TEST_F(PlaylistTreeTest, DropsIntoTheDraggedFolderItselfAreRefused) {
  Live("DragDrop", "DND_Test");
  struct Case {
    int onRow;
    bool moves;
  };
  Open(2);  // F00 F01 S T F02 ...: F01 and its sub-folders 2.0, 2.1; F10 is row 13
  for (const Case& c : std::vector<Case>{{2, false}, {3, false}, {4, false}, {13, true}}) {
    SCOPED_TRACE(c.onRow);
    Choose({2});
    Release(c.onRow, 2);
    EXPECT_EQ(!MoveLines().empty(), c.moves);
    Open(2);  // refusals may leave it closed
  }
}

TEST_F(PlaylistTreeTest, EveryDraggedFolderIsTestedEvenAfterAnEarlierOneClosed) {
  Live("DragDrop", "DND_Test");
  Open(2);  // F00 F01 F01/S F01/T F02 ...
  Open(5);  // ... F02 F02/S F03: F02 is row 5, its sub-folder row 6
  Choose({2, 5});
  Release(6, 2);
  EXPECT_TRUE(MoveLines().empty());
  EXPECT_EQ(tree->Get("CommandTargetAddress"), "3.0");
  tree->model->Seek(2);
  EXPECT_EQ(tree->model->GetAttribute("TreeNodeStatus"), "Plus");  // closed before the refusal
}

TEST_F(PlaylistTreeTest, HoversForeignDragsAndPointsOutsideChangeNothing) {
  Live("DragDrop", "DND_Test");
  Choose({2});
  Release(4, 2, "C_Playlist", true);
  Release(4, 0, "C_PlaylistLister");
  Release(4, 2, "C_Playlist", false, 500);
  EXPECT_TRUE(MoveLines().empty());
  EXPECT_EQ(Selection(), std::vector<int>{2});
  EXPECT_EQ(tree->lastPointX, 500);
  EXPECT_EQ(tree->Get("CommandTarget"), "");
}

TEST_F(PlaylistTreeTest, TheTimerScrollsOnlyWhileADragIsActive) {
  tree->SetInt("Y", 100);  // stored only: the timer reads the tree's place itself
  Choose({5});
  tree->lastPointX = 10;
  tree->lastPointY = 20;  // above the tree
  base::commandevent timer("timer");
  EXPECT_TRUE(tree->HandleEvent(timer));
  EXPECT_EQ(Selection(), std::vector<int>{5});
  tree->dragActive = true;
  EXPECT_TRUE(tree->HandleEvent(timer));
  EXPECT_EQ(Selection(), std::vector<int>{4});  // Up, as the key would
  base::commandevent other("cdchanged");
  EXPECT_TRUE(tree->HandleEvent(other));
  EXPECT_EQ(Selection(), std::vector<int>{4});
}

}  // namespace
}  // namespace playlists
