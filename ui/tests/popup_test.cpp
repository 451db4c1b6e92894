#include "ui/popup.h"

#include <gtest/gtest.h>

#include "ui/list_view.h"
#include "ui/menu.h"
#include "ui/tests/window_fixture.h"

namespace ui {
namespace {

using test::ProbeLog;

// Open runs P_Cmd's Command with the caller as value, Play with its own value, Copy a list of
// assignments; Hidden is never offered. The caller supports the first three.
const char* kDatabase =
    "(Window (W_PopUp\n.Parent = W_MainScreen\n.Style = Popup\n.Title = PopUp\n))\n"
    "(ListView (LV_PopUp\n.X = 0\n.Y = 0\n.Width = 150\n.Height = 120\n.Font.Size = 14\n))\n"
    "(PopUp (PU_Menu\n.View = ListView.LV_PopUp\n.Window = W_PopUp\n.Szene = S_PopUp\n))\n"
    "(Menu (M_List\n.View = PopUp.PU_Menu\n"
    "(Commands\n"
    "(Open\n.Text = Open\n.Function = Probe.P_Cmd.Command\n)\n"
    "(Hidden\n.Text = Hidden\n.Function = Probe.P_Cmd.Command\n.Functionvalue = hidden\n)\n"
    "(Play\n.Text = Play\n.Function = Probe.P_Cmd.Command\n.Functionvalue = play it\n)\n"
    "(Copy\n.Text = Copy\n.Calling = list\n(Function\n: P_Cmd.Note.copied\n)\n)\n"
    ")\n"
    "(Selection\n(Zero\n(Default\n: Open\n: Play\n: Copy\n)\n)\n)\n))\n"
    "(Probe (C_List\n.Menus.Open = y\n.Menus.Play = y\n.Menus.Copy = y\n.Menus.Hidden = y\n))\n"
    "(Probe (C_One\n.Menus.Play = y\n))\n"
    "(Probe (C_Bare\n.X = 0\n))\n"
    "(Probe (P_Cmd\n.X = 0\n))\n";

class PopUpTest : public test::WindowTest {
 protected:
  PopUpTest() {
    auto& registry = engine::ClassRegistry::Global();
    PopUp::Register(registry);
    Menu::Register(registry);
    ListView::Register(registry);
    PopUpOpen = false;
    Load(kDatabase);
    Open(".X = 0\n.Y = 0\n.Width = 400\n.Height = 300\n");
    for (const char* name : {"C_List", "C_One", "C_Bare", "P_Cmd"})
      engine::TheEngine().FindOrCreate("Probe", name);
    popup = static_cast<PopUp*>(&engine::TheEngine().FindOrCreate("PopUp", "PU_Menu"));
    ProbeLog().clear();
  }
  // What the user does once the menu is open: runs inside its loop.
  void During(std::function<void()> step) { system->PostToMainThread(std::move(step)); }
  // The caller's context menu at (60, 40), as the control base asks for it.
  void AskFor(const char* caller) {
    engine::TheEngine().Set("PopUp", "PU_Menu", "X", "60");
    engine::TheEngine().Set("PopUp", "PU_Menu", "Y", "40");
    engine::TheEngine().Find(caller)->CallReference("PopUp.PU_Menu.Visible", "M_List");
  }
  void Key(int code) {
    base::keydownevent key;
    key.keyCode = code;
    popup->HandleEvent(key);
  }
  // A press on the row of the list view (at the window's top-left).
  void PressRow(int row) {
    base::mousedownevent press;
    press.x = 20;
    press.y = 1 + row * (popup->listView->rowHeight + 2) + 1;
    popup->HandleEvent(press);
  }
  std::string Selected() { return Attr("ListView", "LV_PopUp", "Selected"); }
  std::vector<std::string> Commands() {
    std::vector<std::string> ran;
    for (const std::string& line : ProbeLog())
      if (line.rfind("P_Cmd.", 0) == 0 && line != "P_Cmd.Engine=new") ran.push_back(line);
    return ran;
  }

  PopUp* popup = nullptr;
};

TEST_F(PopUpTest, TheWindowFitsTheEnabledRowsNextToThePoint) {
  bool openDuringLoop = false;
  std::string rows;
  During([&] {
    openDuringLoop = PopUpOpen;
    auto* model = popup->commandModel.get();
    for (model->First(); !model->AtEnd(); model->Next()) rows += model->ItemName() + " ";
    Key(15);  // Escape
  });
  AskFor("C_List");
  EXPECT_TRUE(openDuringLoop);
  EXPECT_EQ(rows, "Open Play Copy ");  // Hidden is not in the defaults
  EXPECT_FALSE(PopUpOpen);
  EXPECT_EQ(Attr("Window", "W_PopUp", "X"), "50");
  EXPECT_EQ(Attr("Window", "W_PopUp", "Y"), "30");
  EXPECT_GE(popup->listWidth, 100);
  EXPECT_EQ(Attr("Window", "W_PopUp", "Width"), std::to_string(popup->listWidth + 10));
  EXPECT_EQ(Attr("Window", "W_PopUp", "Height"),
            std::to_string(3 * (2 + popup->listView->rowHeight) + 2 + 5));
  EXPECT_EQ(Attr("ListView", "LV_PopUp", "Window"), "W_PopUp");
  std::vector<std::string> scene;
  for (const std::string& line : ProbeLog())
    if (line.rfind("S_PopUp.", 0) == 0) scene.push_back(line);
  EXPECT_EQ(scene, (std::vector<std::string>{"S_PopUp.Engine=new", "S_PopUp.Visible=true",
                                             "S_PopUp.Visible=false"}));
  EXPECT_TRUE(Commands().empty());  // Escape runs nothing
  EXPECT_EQ(popup->commandModel, nullptr);
  EXPECT_EQ(popup->listView->model, nullptr);  // the ended opening's rows are not kept
}

TEST_F(PopUpTest, AMenuWithoutEnabledCommandsShowsNothing) {
  engine::Control& caller = *engine::TheEngine().Find("C_Bare");
  caller.CallReference("PopUp.PU_Menu.Visible", "M_List");
  EXPECT_FALSE(FindWindowControl("W_PopUp") && FindWindowControl("W_PopUp")->native.created);
  EXPECT_EQ(Attr("Menu", "M_List", "Commands.Open.Status"), "disable");
  EXPECT_FALSE(PopUp::OnVisible(*popup, "Visible", "M_List"));
  EXPECT_FALSE(PopUpOpen);
}

TEST_F(PopUpTest, APickedRowRunsItsCommand) {
  const struct {
    int row;
    std::vector<std::string> ran;
  } cases[] = {
      {0, {"P_Cmd.Command=Probe.C_List"}},  // no Functionvalue: the caller's type and name
      {1, {"P_Cmd.Command=play it"}},
      {2, {"P_Cmd.Note=copied"}},  // an assignment list
  };
  for (const auto& c : cases) {
    ProbeLog().clear();
    During([&] { PressRow(c.row); });
    AskFor("C_List");
    EXPECT_EQ(Commands(), c.ran) << c.row;
    EXPECT_EQ(Selected(), std::to_string(c.row));
  }
}

TEST_F(PopUpTest, ArrowKeysMoveTheSelectionAndReturnPicks) {
  std::vector<std::string> seen;
  During([&] {
    for (int code : {4, 4, 4, 4, 3, 7}) {  // Down x 4, Up, another key
      Key(code);
      seen.push_back(Selected());
    }
    Key(4);
    Key(29);  // Return
  });
  AskFor("C_List");
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2", "2", "1", "0"}));
  EXPECT_EQ(Commands(), std::vector<std::string>{"P_Cmd.Command=play it"});

  ProbeLog().clear();
  seen.clear();
  During([&] {
    Key(4);
    seen.push_back(Selected());
    Key(4);  // a single row: Down keeps it
    seen.push_back(Selected());
    Key(29);
  });
  AskFor("C_One");
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(Commands(), std::vector<std::string>{"P_Cmd.Command=play it"});
}

// Selected survives between openings: Return at once picks the row picked last time, and a row
// beyond this opening's enabled commands runs nothing.
TEST_F(PopUpTest, ReturnRightAfterOpeningPicksTheEarlierRow) {
  const struct {
    const char* caller;
    std::vector<std::string> ran;
  } cases[] = {
      {"C_List", {"P_Cmd.Note=copied"}},  // row 2 is Copy again
      {"C_One", {}},                      // a single row: row 2 lies beyond it
  };
  for (const auto& c : cases) {
    During([&] { PressRow(2); });
    AskFor("C_List");  // Copy at row 2
    ASSERT_EQ(Selected(), "2");
    ProbeLog().clear();
    bool picked = false;
    During([&] {
      Key(29);
      picked = popup->chosen;
      if (!picked) Key(15);  // the menu must not stay open when Return picked nothing
    });
    AskFor(c.caller);
    EXPECT_TRUE(picked) << c.caller;
    EXPECT_EQ(Commands(), c.ran) << c.caller;
  }
}

// A click below the rows keeps Selected, so it picks the earlier row too.
TEST_F(PopUpTest, AClickBelowTheRowsPicksTheRowSelectedBefore) {
  During([&] { PressRow(1); });
  AskFor("C_List");
  ProbeLog().clear();
  bool picked = false;
  During([&] {
    PressRow(5);
    picked = popup->chosen;
    if (!picked) Key(15);
  });
  AskFor("C_List");
  EXPECT_TRUE(picked);
  EXPECT_EQ(Commands(), std::vector<std::string>{"P_Cmd.Command=play it"});
}

TEST_F(PopUpTest, CloseRequestsEndTheMenuWithoutRunningAnything) {
  const struct {
    const char* name;
    std::function<void()> step;
  } cases[] = {
      {"left release anywhere", [] { engine::PopUpCloseRequested = true; }},
      {"right button outside",
       [this] {
         platform::BackendInput right;
         right.kind = platform::BackendInput::Kind::MouseButton;
         right.button = 3;
         right.down = true;
         backend->mouseFocus = 0;
         backend->Push(right);
       }},
      {"a pick with a close request",
       [this] {
         PressRow(0);
         engine::PopUpCloseRequested = true;
       }},
  };
  for (const auto& c : cases) {
    ProbeLog().clear();
    During([&] { c.step(); });
    AskFor("C_List");
    EXPECT_TRUE(engine::PopUpCloseRequested) << c.name;
    EXPECT_TRUE(Commands().empty()) << c.name;
    EXPECT_FALSE(PopUpOpen) << c.name;
  }
}

// The pop-up window hands key-down records to the focused control only.
TEST_F(PopUpTest, KeysPressedInThePopUpWindowReachTheMenu) {
  auto& window = static_cast<Window&>(engine::TheEngine().FindOrCreate("Window", "W_PopUp"));
  routing.Subscribe(window, base::EventClass::KeyDown, *popup);
  FocusName = "C_List";
  bool closedByKey = false;
  During([&] {
    base::keydownevent escape;
    escape.keyCode = 15;
    window.native.Send(escape);
    closedByKey = engine::PopUpCloseRequested;
    if (!closedByKey) Key(15);
  });
  AskFor("C_List");
  EXPECT_TRUE(closedByKey);
  EXPECT_EQ(FocusName, "C_List");  // the list has the focus again
}

TEST_F(PopUpTest, QuitWhileTheMenuIsOpenReachesTheProgramsLoop) {
  During([&] { system->PostQuit(0); });
  AskFor("C_List");
  EXPECT_FALSE(PopUpOpen);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(system->QuitPending());
}

TEST_F(PopUpTest, TheHighlightBarSnapsToSeventeenPixelSteps) {
  int barTop = -1;
  int stayed = -1;
  During([&] {
    base::mousemoveevent move;
    move.y = 20;
    popup->HandleEvent(move);
    barTop = popup->highlight.GetRect().y;
    move.y = popup->listHeight - 4;  // below the rows: the bar stays
    popup->HandleEvent(move);
    stayed = popup->highlight.GetRect().y;
    EXPECT_EQ(popup->highlight.GetRect().height, 17);
    EXPECT_EQ(popup->highlight.GetRect().width, 150);
    Key(15);
  });
  AskFor("C_List");
  EXPECT_EQ(barTop, 17);
  EXPECT_EQ(stayed, 17);
  EXPECT_FALSE(popup->highlightShown);
}

TEST(PopUpCommandModel, RowsAreTheEnabledCommandsInStoredOrder) {
  engine::AttributeNode section("M");
  section.AddPath("Commands.A.Status", "enable");
  section.AddPath("Commands.A.Text", "Alpha");
  section.AddPath("Commands.A.Icon", "BM_A");
  section.AddPath("Commands.B.Status", "disable");
  section.AddPath("Commands.C.Text", "no status");
  section.AddPath("Commands.D.Status", "enable");
  section.AddPath("Commands.D.Deep.Value", "x");
  PopUpCommandModel model(&section);
  EXPECT_EQ(model.Count(), 2);
  EXPECT_EQ(model.enabled, (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(model.ItemName(), "Alpha");
  EXPECT_EQ(model.ItemIcon(), "BM_A");
  EXPECT_EQ(model.GetAttribute("Name"), "A");
  ParseIntText(model, "1xyz");
  EXPECT_EQ(model.GetAttribute("Name"), "D");
  EXPECT_EQ(model.GetAttribute("Deep.Value"), "x");
  EXPECT_EQ(model.ItemName(), "");
  ParseIntText(model, "none");  // no number: the cursor stays
  EXPECT_EQ(model.cursor, 1);
  ParseIntText(model, "7");  // beyond the rows: at the end, nothing to name
  EXPECT_TRUE(model.AtEnd());
  EXPECT_EQ(model.GetAttribute("Name"), "");
  ParseIntText(model, "-1");
  EXPECT_EQ(model.GetAttribute("Name"), "");
  EXPECT_EQ(model.Level(), 0);

  PopUpCommandModel empty(nullptr);
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_TRUE(empty.AtEnd());
}

}  // namespace
}  // namespace ui
