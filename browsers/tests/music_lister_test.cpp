// The archive and explorer listers: filling and the listing area, the chosen row taken over,
// the keys, the mouse and drops. The explorer lister lists a scratch folder of ten songs.
#include "browsers/music_lister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browsers/archiv_lister.h"
#include "browsers/archive_model.h"
#include "browsers/browser_handlers.h"
#include "browsers/explorer_lister.h"
#include "browsers/tests/temp_folder.h"
#include "browsers/tests/setting_log.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "engine/window_proc.h"
#include "ui/list_view.h"
#include "ui/popup.h"

namespace browsers {
namespace {

using test::Lines;
using test::Log;
using test::LogSetting;

// Makes a recording control for the types these tests don't exercise. Writes to the listed
// attributes end up in Log() as lines such as "PC_PlayerCommand.Stop=true", which is how the tests
// see what a lister sent.
std::unique_ptr<engine::Control> CreateProbe() {
  return ui::test::LoggingProbe(
      {"Visible", "State", "PlaySong", "Play", "Stop", "Delete", "AddToList", "Rename", "Note"});
}

// The static local gives all tests in one process the same folder, so a file that one test adds is
// still there for the next unless that test removes it.
browsertest::TempFolder& Scratch() {
  static browsertest::TempFolder folder;
  return folder;
}

// The archive lister over the scratch folder's archive instead of the program's.
bool OnScratchArchiveEngine(engine::Control& control, const std::string&,
                            const std::string& value) {
  // The places are worked out when the model is made, from the same scratch folder that the
  // fixture fills.
  auto make = [](engine::ControlEngine& engine) -> std::unique_ptr<engine::TreeModel> {
    ArchivePlaces places{Scratch() / "Prog", Scratch() / "Wubo"};
    return std::make_unique<ArchivTreeModel>(false, engine, places);
  };
  return HandleEngine(control, value, make);
}

// The handler is swapped right after Create, before any attribute of the new control is set, so an
// Engine value goes to the scratch archive from the start.
std::unique_ptr<engine::Control> CreateScratchArchivLister() {
  auto lister = ArchivLister::Create();
  lister->attributeHandlers["Engine"] = &OnScratchArchiveEngine;
  return lister;
}

// Both views are 200 wide, which puts x 10 inside and x 300 outside in the drop cases. Only the
// explorer lister has a DropCommand and an Update; the tests expect exactly these two values back.
const char* kDatabase =
    "(ListView (LV_ExplorerLister\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 400\n))\n"
    "(ListView (LV_ArchivLister\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 400\n))\n"
    "(ExplorerLister (C_ExplorerLister\n.View = ListView.LV_ExplorerLister\n.Window = W_Main\n"
    ".DropCommand = PlayerCommand.PC_PlayerCommand.AddToList\n.Update = Probe.P_Update.Note\n))\n"
    "(ArchivLister (C_ArchivLister\n.View = ListView.LV_ArchivLister\n.Window = W_Main\n))\n";

class MusicListerTest : public ::testing::Test {
 protected:
  // The order matters: types are registered before the database is parsed and the lister is looked
  // up. The log is cleared just before the Fill, so a test that doesn't clear it again sees what
  // this Fill wrote and nothing from the setup.
  MusicListerTest() {
    for (const char* type : {"Scroller", "Button", "PlayerCommand", "PlaylistLister", "Probe",
                             "Options", "ArchivTree", "Bitmap"})
      registry.Register(type, &CreateProbe);
    registry.Register("ArchivLister", &CreateScratchArchivLister);
    ExplorerLister::Register(registry);
    ui::ListView::Register(registry);
    engine::DatabaseReader reader("test.txt", kDatabase, {});
    reader.Parse(engines->MainDatabase());
    Scratch().Folder("Prog");
    // The names s0.mp3 to s9.mp3 sort in number order, so row n shows song n; the Update test
    // relies on that.
    for (int i = 0; i < 10; ++i) Scratch().File("Songs/s" + std::to_string(i) + ".mp3");
    auto& made = engines->FindOrCreate("ExplorerLister", "C_ExplorerLister");
    lister = static_cast<MusicLister*>(&made);
    view = static_cast<ui::ListView*>(lister->view);
    Log().clear();
    lister->HandleAttribute("Fill", Scratch() / "Songs");
  }
  // The shell's hook outlives the fixture. Putting back one that answers false keeps a "playing"
  // state from leaking into the next test.
  ~MusicListerTest() override {
    engine::Shell().songPlaying = [] { return false; };
  }

  // Keeps the view from drawing, so that the scroll attributes stay as a case sets them.
  void Scroll(int ystart, int yend, int ytotal) {
    view->enabled = false;
    view->SetInt("Ystart", ystart);
    view->SetInt("Yend", yend);
    view->SetInt("Ytotal", ytotal);
  }
  // Sets the model's selection and the view's Selected together, so that the two agree before a
  // key arrives. With several rows Selected gets the first: {2, 3} gives "2", and no rows give an
  // empty text.
  void Choose(const std::vector<int>& rows) {
    lister->model->selection.Clear();
    for (int row : rows) lister->model->selection.Select(row);
    view->Set("Selected", rows.empty() ? "" : std::to_string(rows.front()));
  }
  // Hands the key straight to the lister, without window routing, and returns whether the lister
  // handled it.
  bool Key(int keyCode, int modifier = 0, uint8_t character = 0) {
    base::keydownevent key;
    key.keyCode = keyCode;
    key.modifier = modifier;
    key.character = character;
    return lister->HandleEvent(key);
  }
  std::vector<int> Selection() {
    std::vector<int> rows;
    for (int i = 0; i < lister->model->selection.Count(); ++i)
      rows.push_back(lister->model->selection.At(i));
    return rows;
  }
  // Keeps the lines that start with the player command's name, in the order sent, so Update notes
  // and Visible writes don't disturb an exact comparison.
  Lines Commands() {
    Lines sent;
    for (const std::string& line : Log())
      if (line.rfind("PC_PlayerCommand.", 0) == 0) sent.push_back(line);
    return sent;
  }
  bool Logged(const std::string& line) {
    return std::find(Log().begin(), Log().end(), line) != Log().end();
  }

  // Must stay declared before engines, whose initializer uses it; members are built in declaration
  // order.
  engine::ClassRegistry registry;
  std::unique_ptr<engine::ControlEngine> engines =
      std::make_unique<engine::ControlEngine>(registry);
  // Both pointers are borrowed from controls reached through engines; the fixture never deletes
  // them.
  MusicLister* lister = nullptr;
  ui::ListView* view = nullptr;
};

// Checks the Fill done by the fixture. Real controls are checked by their enabled flag, while the
// probes, such as the scroll bars and C_PlaylistLister, can only be checked by the Visible lines
// they logged.
TEST_F(MusicListerTest, FillListsTheFolderAndGivesTheAreaToItsGroup) {
  EXPECT_EQ(lister->model->Count(), 10);
  EXPECT_EQ(lister->model->selection.Count(), 0);
  EXPECT_TRUE(lister->enabled);
  EXPECT_TRUE(view->enabled);
  EXPECT_FALSE(engines->Find("C_ArchivLister")->enabled);
  EXPECT_FALSE(engines->Find("LV_ArchivLister")->enabled);
  EXPECT_FALSE(engines->Find("LV_PlaylistLister")->enabled);
  for (const char* line : {"SBV_ExplorerLister.Visible=enable", "SBH_ExplorerLister.Visible=enable",
                           "SBV_ArchivLister.Visible=disable", "C_PlaylistLister.Visible=disable",
                           "SBH_PlaylistLister.Visible=disable"})
    EXPECT_TRUE(Logged(line)) << line;
  // Counted rather than searched for, so a second write of the button state would fail too.
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "B_MusicFiles.State=Passiv"), 1);
}

// Starts with the explorer lister holding the area, so this Fill has to switch that group off as
// well as its own on.
TEST_F(MusicListerTest, TheArchiveListerTakesTheAreaWithItsOwnButtonState) {
  auto& archive = static_cast<MusicLister&>(*engines->Find("C_ArchivLister"));
  Log().clear();
  archive.HandleAttribute("Fill", Scratch() / "Songs");
  EXPECT_EQ(archive.model->Count(), 10);
  EXPECT_TRUE(archive.enabled);
  EXPECT_FALSE(lister->enabled);
  EXPECT_FALSE(view->enabled);
  EXPECT_TRUE(Logged("B_MusicFiles.State=Archiv"));
  EXPECT_TRUE(Logged("SBV_ExplorerLister.Visible=disable"));
}

TEST_F(MusicListerTest, ModelSizeWritesTheItemCount) {
  // Without a part after the dot nothing is written, so ViewValue is still empty here.
  lister->HandleAttribute("Visible", "Model");
  EXPECT_EQ(lister->Get("ViewValue"), "");
  lister->HandleAttribute("Visible", "Model.Size");
  EXPECT_EQ(lister->Get("ViewValue"), "10");
}

TEST_F(MusicListerTest, ReloadClearsTheSelectionAndListsAgain) {
  Choose({2, 3});
  // The eleventh song shows that the folder is really read again: the count must go from 10 to 11.
  Scratch().File("Songs/t.mp3");
  lister->HandleAttribute("Visible", "reload.0");
  EXPECT_EQ(lister->model->Count(), 11);
  EXPECT_EQ(lister->model->selection.Count(), 0);
  EXPECT_EQ(view->Get("Ystart"), "0");
  // The folder is shared, so leaving this song would give later tests 11 rows instead of 10. The
  // checks above are EXPECTs, which don't return early, so this line runs even when one fails.
  std::filesystem::remove(Scratch() / "Songs/t.mp3");
}

// AtEnd is "true" just for the last row, 9 of 10; row 8 already gives "false". The whole log is
// compared, so taking over the selection must cause one Update call and no other logged write.
TEST_F(MusicListerTest, TakingOverTheSelectionSetsAtEndAndCallsUpdate) {
  struct Case {
    int row;
    const char* atEnd;
  };
  for (const Case& c : std::vector<Case>{{9, "true"}, {8, "false"}, {0, "false"}}) {
    Scroll(0, 10, 10);
    Choose({c.row});
    Log().clear();
    lister->UpdateSelection();
    EXPECT_EQ(lister->Get("AtEnd"), c.atEnd) << c.row;
    EXPECT_EQ(Log(), Lines{"P_Update.Note=s" + std::to_string(c.row) + ".mp3"}) << c.row;
  }
}

TEST_F(MusicListerTest, CursorKeysStepTheSelectionAndUpDownPlayIt) {
  struct Case {
    int key;
    std::vector<int> chosen;
    int ystart, yend, ytotal;
    std::vector<int> after;
    int ystartAfter;
    bool plays;
  };
  const int kRight = 2, kDown = 4, kLeft = 1, kUp = 3;
  // Yend is used as a row number here. With Yend 5 of 10, Up with nothing chosen lands on row 5;
  // with Yend 10 of 10 there is no row 10, so it lands on 9.
  const std::vector<Case> cases = {
      {kDown, {9}, 5, 10, 10, {9}, 5, false},  // the last row: nothing
      {kDown, {5}, 0, 5, 10, {6}, 1, true},    // at Yend: scrolls one row
      {kDown, {8}, 0, 5, 10, {0}, 0, true},    // below the drawn rows: back to Ystart
      {kDown, {}, 0, 5, 10, {0}, 0, true},     // nothing chosen: the first row
      {kUp, {}, 0, 5, 10, {5}, 0, true},       // nothing chosen: row Yend
      {kUp, {}, 0, 10, 10, {9}, 0, true},      // every row fits, Yend = Ytotal: the last row
      {kLeft, {}, 0, 10, 10, {9}, 0, false},
      {kUp, {0}, 0, 5, 10, {0}, 0, false},     // the first row: nothing
      {kUp, {3}, 3, 8, 10, {2}, 2, true},      // at Ystart: scrolls one row back
      {kRight, {2}, 0, 5, 10, {3}, 0, false},  // Right and Left do not play
      {kLeft, {2}, 0, 5, 10, {1}, 0, false},  {kDown, {}, 0, 0, 0, {}, 0, false},  // an empty list
      {kUp, {}, 0, 0, 0, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "key " << c.key << " from " << (c.chosen.empty() ? -1 : c.chosen[0]));
    // Scroll comes before Choose because it disables the view, so setting Selected can't start a
    // draw that changes the scroll values.
    Scroll(c.ystart, c.yend, c.ytotal);
    Choose(c.chosen);
    Log().clear();
    // The key counts as handled even when the selection can't move, as at either end or in an
    // empty list.
    EXPECT_TRUE(Key(c.key));
    EXPECT_EQ(Selection(), c.after);
    EXPECT_EQ(view->Get("Ystart"), std::to_string(c.ystartAfter));
    EXPECT_EQ(Commands(), c.plays ? Lines{"PC_PlayerCommand.PlaySong=true"} : Lines{});
    if (!c.after.empty()) EXPECT_EQ(view->Get("Selected"), std::to_string(c.after[0]));
  }
}

// Key 9 scrolls forward and key 8 back. Forward stops once Yend has reached Ytotal (5, 10, 10
// stays at 5), and back stops at 0.
TEST_F(MusicListerTest, PageKeysScrollByOneRowWithinTheList) {
  struct Case {
    int key, ystart, yend, ytotal, ystartAfter;
  };
  for (const Case& c :
       std::vector<Case>{{9, 0, 5, 10, 1}, {9, 5, 10, 10, 5}, {8, 3, 8, 10, 2}, {8, 0, 5, 10, 0}}) {
    Scroll(c.ystart, c.yend, c.ytotal);
    EXPECT_TRUE(Key(c.key));
    EXPECT_EQ(view->Get("Ystart"), std::to_string(c.ystartAfter)) << c.key << " " << c.ystart;
  }
}

TEST_F(MusicListerTest, SpacePlaysOrStopsTheChosenRow) {
  struct Case {
    bool chosen, playing;
    int modifier;
    Lines sent;
  };
  // While a song plays, Space sends Stop, but with modifier 5 it sends Play for the chosen row
  // instead. With nothing chosen it sends nothing.
  const std::vector<Case> cases = {
      {false, false, 0, {}},
      {true, false, 0, {"PC_PlayerCommand.Play=C_ExplorerLister"}},
      {true, true, 0, {"PC_PlayerCommand.Stop=true"}},
      {true, true, 5, {"PC_PlayerCommand.Play=C_ExplorerLister"}},
  };
  for (const Case& c : cases) {
    Scroll(0, 10, 10);
    Choose(c.chosen ? std::vector<int>{4} : std::vector<int>{});
    // The value is captured by copy, because the hook stays set after this case has gone out of
    // scope.
    engine::Shell().songPlaying = [playing = c.playing] { return playing; };
    Log().clear();
    Key(14, c.modifier);
    EXPECT_EQ(Commands(), c.sent) << c.chosen << c.playing << c.modifier;
  }
}

// Each command's value is the name of the sending lister, not a row or a file.
TEST_F(MusicListerTest, CommandKeysCarryTheListersName) {
  struct Case {
    int key;
    const char* sent;
  };
  for (const Case& c : std::vector<Case>{{12, "PC_PlayerCommand.Delete=C_ExplorerLister"},
                                         {7, "PC_PlayerCommand.AddToList=C_ExplorerLister"},
                                         {18, "PC_PlayerCommand.Rename=C_ExplorerLister"}}) {
    Log().clear();
    EXPECT_TRUE(Key(c.key));
    EXPECT_EQ(Commands(), Lines{c.sent});
  }
}

TEST_F(MusicListerTest, HomeAndControlAChooseFromTheTop) {
  Scroll(4, 9, 10);
  Choose({6});
  Key(5);
  EXPECT_EQ(Selection(), std::vector<int>{0});
  EXPECT_EQ(view->Get("Ystart"), "0");
  EXPECT_EQ(view->Get("Selected"), "0");
  // Character 1 is the control code for Ctrl+A. The key code is 0, so the lister has to recognise
  // the key by its character and modifier. The first press goes from one chosen row to all ten;
  // the second finds all chosen and clears them.
  Key(0, 6, 1);
  EXPECT_EQ(lister->model->selection.Count(), 10);
  Key(0, 6, 1);
  EXPECT_EQ(lister->model->selection.Count(), 0);
}

// Key 12 would send Delete from an enabled lister. Disabled, it sends nothing and returns false,
// so the caller knows the key is still unhandled.
TEST_F(MusicListerTest, ADisabledListerLeavesKeysUnhandled) {
  lister->enabled = false;
  Log().clear();
  EXPECT_FALSE(Key(12));
  EXPECT_TRUE(Commands().empty());
}

TEST_F(MusicListerTest, TheMenuKeyClosesAnOpenPopUpInstead) {
  Choose({1});
  ui::PopUpOpen = true;
  engine::PopUpCloseRequested = false;
  Key(30);
  EXPECT_TRUE(engine::PopUpCloseRequested);
  // Both flags are globals, so they are put back for the tests that follow.
  ui::PopUpOpen = false;
  engine::PopUpCloseRequested = false;
}

TEST_F(MusicListerTest, DropsFromElsewhereAreTakenWithTheDropCommand) {
  struct Case {
    const char* sourceType;
    const char* sourceName;
    bool hover;
    int x;
    bool taken;
    Lines sent;
  };
  // A drop that is taken shows in the record: the target type and name, which came in naming the
  // source, are overwritten with the lister's own, and the drop command is filled in. A playlist
  // file row dropped here leaves the record alone and sends Delete with the source's name instead.
  const std::vector<Case> cases = {
      {"ArchivTree", "C_Archiv", false, 10, true, {}},
      {"ArchivTree", "C_Archiv", true, 10, false, {}},               // hover records
      {"ArchivTree", "C_Archiv", false, 300, false, {}},             // outside the view
      {"ExplorerLister", "C_ExplorerLister", false, 10, false, {}},  // its own rows
      {"PlaylistFileLister",
       "C_PlaylistFileLister",
       false,
       10,
       false,
       {"PC_PlayerCommand.Delete=C_PlaylistFileLister"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceType << " hover " << c.hover << " x " << c.x);
    base::dropevent drop;
    drop.x = c.x;
    drop.y = 10;
    drop.moving = c.hover;
    drop.targetType = c.sourceType;
    drop.targetName = c.sourceName;
    Log().clear();
    // True in every case, taken or not, so the result can't tell the two apart; the record has to.
    EXPECT_TRUE(lister->HandleEvent(drop));
    EXPECT_EQ(drop.targetType, c.taken ? "ExplorerLister" : c.sourceType);
    EXPECT_EQ(drop.targetName, c.taken ? "C_ExplorerLister" : c.sourceName);
    EXPECT_EQ(drop.dropCommand, c.taken ? "PlayerCommand.PC_PlayerCommand.AddToList" : "");
    EXPECT_EQ(Commands(), c.sent);
  }
}

TEST_F(MusicListerTest, ADoubleClickPlaysASingleClickOnlyChooses) {
  // The click position below is worked out from the row height, which would pick no definite row
  // while it is still 0.
  ASSERT_GT(view->rowHeight, 0);
  base::mousedownevent press;
  press.x = 10;
  // Two full rows with their spacing, plus one pixel, is just inside row 2: a height of 20 and a
  // spacing of 2 would give 45.
  press.y = 2 * (view->rowHeight + view->rowSpacing) + 1;
  press.button = 1;
  Log().clear();
  lister->HandleEvent(press);
  EXPECT_EQ(Selection(), std::vector<int>{2});
  EXPECT_EQ(lister->Get("Status"), "changed");
  EXPECT_TRUE(Commands().empty());
  // A single click marks the row and sets Status, but AtEnd stays empty because the selection has
  // not been taken over yet.
  EXPECT_EQ(lister->Get("AtEnd"), "");
  // The same record is sent again as the second press, at the same place, so row 2 is the one
  // played. It isn't the last of the ten, hence AtEnd "false".
  press.doubleClick = 1;
  lister->HandleEvent(press);
  EXPECT_EQ(Commands(), Lines{"PC_PlayerCommand.PlaySong=true"});
  EXPECT_EQ(lister->Get("AtEnd"), "false");
}

}  // namespace
}  // namespace browsers
