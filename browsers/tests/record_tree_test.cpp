// The record tree: every track ticked when the scene opens, ticks flipped by keys, the cursor
// keys playing the track they reach, Start handing the ticked tracks to the grab, disc changes.
#include "browsers/record_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browsers/lister_keys.h"
#include "browsers/tests/cd_image.h"
#include "browsers/tests/setting_log.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "platform/fakes/scratch_folder.h"
#include "ui/list_view.h"

namespace browsers {
namespace {

using test::Lines;
using test::Log;
using test::LogSetting;

// One kind of probe serves all three classes registered below. The four attributes are those the
// tests expect to find in the log.
std::unique_ptr<engine::Control> CreateProbe() {
  return ui::test::LoggingProbe({"Visible", "State", "Play", "Grab"});
}

const char* kDatabase =
    "(ListView (LV_Record\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 400\n))\n"
    "(RecordTree (C_Record\n.View = ListView.LV_Record\n))\n"
    "(Szene (S_Record\n.Status = open\n))\n";

// The disc and the drives are declared before the engine, so they are in place when the
// constructor body reads the database and makes the tree. Classes must be registered before that
// reading. The log is cleared last, so a test sees only what it caused itself.
class RecordTreeTest : public ::testing::Test {
 protected:
  RecordTreeTest() {
    for (const char* type : {"Button", "PlayerCommand", "Szene"}) registry.Register(type, &CreateProbe);
    RecordTree::Register(registry);
    ui::ListView::Register(registry);
    engine::DatabaseReader reader("test.txt", kDatabase, {});
    reader.Parse(engines->MainDatabase());
    tree = static_cast<RecordTree*>(&engines->FindOrCreate("RecordTree", "C_Record"));
    view = static_cast<ui::ListView*>(tree->view);
    view->enabled = false;  // no drawing: the scroll attributes stay as the cases set them
    Log().clear();
  }

  // Moves the model's cursor to the row, as Untick does too, so a test that needs a certain row
  // afterwards must seek it again.
  std::string Status(int row) {
    return tree->model->Seek(row) ? tree->model->GetAttribute("TreeNodeStatus") : "<none>";
  }
  Lines Statuses() {
    Lines all;
    for (int row = 0; row < tree->model->Count(); ++row) all.push_back(Status(row));
    return all;
  }
  void Untick(const std::vector<int>& rows) {
    for (int row : rows) {
      tree->model->Seek(row);
      tree->model->SetAttribute("TreeNodeStatus", "Unchecked");
    }
  }
  // A key can come as a code or as a character: the space and cursor keys use the code, while
  // Control+A arrives as character 1 with code 0.
  void Key(int keyCode, uint8_t character = 0) {
    base::keydownevent key;
    key.keyCode = keyCode;
    key.character = character;
    tree->HandleEvent(key);
  }
  void Command(const std::string& text) {
    base::commandevent command(text);
    tree->HandleEvent(command);
  }
  // The chosen row is kept in two places, the model's selection and the view's Selected attribute.
  // Both are set so that they agree when a key arrives.
  void Select(int row) {
    tree->model->selection.Clear();
    tree->model->selection.Select(row);
    view->SetInt("Selected", row);
  }
  Lines Sent(const std::string& prefix) {
    Lines sent;
    for (const auto& line : Log())
      if (line.rfind(prefix, 0) == 0) sent.push_back(line);
    return sent;
  }

  platform::fakes::ScratchFolder folder;
  std::string disc = cdimage::Write(folder.Path(), "five", std::vector<cdimage::Track>(5, {75}));
  cdimage::Drives drives{{disc}};
  engine::ClassRegistry registry;
  std::unique_ptr<engine::ControlEngine> engines = std::make_unique<engine::ControlEngine>(registry);
  RecordTree* tree = nullptr;
  ui::ListView* view = nullptr;
};

// Row 0 is the opened drive, which shows "Minus" and has no tick of its own; rows 1 to 5 are the
// tracks.
const Lines kAllTicked = {"Minus", "Checked", "Checked", "Checked", "Checked", "Checked"};

TEST_F(RecordTreeTest, ANewTreeShowsTheDiscWithEveryTrackTicked) {
  EXPECT_EQ(Statuses(), kAllTicked);
  EXPECT_TRUE(tree->model->HasFocus);
  tree->model->Seek(2);
  EXPECT_EQ(tree->model->GetAttribute("TreeNodeIcon"), "BM_CHECKED");
}

// Hiding the tree leaves the ticks alone. Only "enable" sets them all again, and it also scrolls
// the list back to the top.
TEST_F(RecordTreeTest, EnableTicksEveryTrackAgainAndOtherValuesChangeNothing) {
  Untick({2, 4});
  tree->HandleAttribute("Visible", "false");
  EXPECT_EQ(Status(2), "Unchecked");
  tree->HandleAttribute("Visible", "enable");
  EXPECT_EQ(Statuses(), kAllTicked);
  EXPECT_EQ(view->Get("Ystart"), "0");
}

TEST_F(RecordTreeTest, SpaceFlipsTheChosenTrackButNotTheDrive) {
  Select(3);
  Key(kKeySpace);
  EXPECT_EQ(Status(3), "Unchecked");
  tree->model->Seek(3);
  EXPECT_EQ(tree->model->GetAttribute("TreeNodeIcon"), "BM_UNCHECKED");
  Key(kKeySpace);
  EXPECT_EQ(Status(3), "Checked");
  Select(0);
  Key(kKeySpace);
  EXPECT_EQ(Statuses(), kAllTicked);
}

TEST_F(RecordTreeTest, ControlATicksEveryTrack) {
  Untick({1, 5});
  Key(0, 1);
  EXPECT_EQ(Statuses(), kAllTicked);
}

TEST_F(RecordTreeTest, DownAndUpPlayTheTrackTheyReachRightOnlyMoves) {
  // The view does not draw here, so its window is set by hand. Six rows, the drive and five
  // tracks, all fit, and no key has to scroll.
  view->SetInt("Ystart", 0);
  view->SetInt("Yend", 6);
  view->SetInt("Ytotal", 6);
  Select(0);
  Key(kKeyDown);
  EXPECT_EQ(view->Get("Selected"), "1");
  EXPECT_EQ(Sent("PC_PlayerCommand."), Lines{"PC_PlayerCommand.Play=C_Record"});
  Log().clear();
  Key(kKeyRight);
  EXPECT_EQ(view->Get("Selected"), "2");
  EXPECT_TRUE(Sent("PC_PlayerCommand.").empty());
  Select(1);
  Key(kKeyUp);
  EXPECT_EQ(view->Get("Selected"), "0");
  EXPECT_TRUE(Sent("PC_PlayerCommand.").empty());  // the drive row plays nothing
  Select(5);
  // Cleared after the selection is made, because the check below wants the log empty of
  // everything, not just of player commands.
  Log().clear();
  Key(kKeyDown);  // the last row stays
  EXPECT_EQ(view->Get("Selected"), "5");
  EXPECT_TRUE(Log().empty());
}

// Rows 1, 3 and 4 stay ticked, so the count is 3. Track.1 counts from 0 and is therefore the
// second of them, row 3, "Track03.cda". The scene must close last, after the grab was told where
// to fetch its tracks.
TEST_F(RecordTreeTest, StartHandsTheTickedTracksToTheGrabThenClosesTheScene) {
  Untick({2, 5});
  EXPECT_TRUE(RecordTree::OnStart(*tree, "Start", "true"));
  EXPECT_EQ(Log(), (Lines{"B_StartRecord.State=Passiv", "B_Record.State=Record",
                          "PC_PlayerCommand.Grab=C_Record", "S_Record.Visible=false"}));
  // A question is put through HandleAttribute and its answer is read back from the same attribute.
  tree->HandleAttribute("DragDrop", "Count");
  EXPECT_EQ(tree->Get("DragDrop"), "3");
  tree->HandleAttribute("DragDrop", "Track.1");
  EXPECT_EQ(tree->Get("DragDrop"), "Track03.cda");
}

// Start returns false and the scene gets no message to close, so the user can still tick
// something.
TEST_F(RecordTreeTest, StartWithNothingTickedSendsNothing) {
  Untick({1, 2, 3, 4, 5});
  EXPECT_FALSE(RecordTree::OnStart(*tree, "Start", "true"));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(tree->model->selection.Count(), 0);
}

TEST_F(RecordTreeTest, ANewDiscComesUntickedOnlyWhileTheSceneIsOpen) {
  // The one unticked row works as a marker. If the list were read anew while the scene is closed,
  // row 2 would lose its tick as well.
  Untick({1});
  engines->Set("Szene", "S_Record", "Status", "closed");
  Command("cdchanged");
  EXPECT_EQ(Status(1), "Unchecked");
  EXPECT_EQ(Status(2), "Checked");
  engines->Set("Szene", "S_Record", "Status", "open");
  Command("cdchanged");
  EXPECT_EQ(Statuses(), (Lines{"Minus", "Unchecked", "Unchecked", "Unchecked", "Unchecked",
                               "Unchecked"}));
  // The image is still in its drive, so the drive row remains, but closed and without tracks.
  Command("cdremoved");
  EXPECT_EQ(Statuses(), Lines{"Plus"});
}

}  // namespace
}  // namespace browsers
