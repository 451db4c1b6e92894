// The handlers every browser control shares: Engine binding, the drag-data query, the drag
// record and the focus record, on a small row model and a probe that stands for the list view.
#include "browsers/browser_handlers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browsers/archiv_lister.h"
#include "browsers/archiv_tree.h"
#include "browsers/directory_lister.h"
#include "browsers/directory_tree.h"
#include "browsers/explorer_lister.h"
#include "browsers/explorer_model.h"
#include "browsers/explorer_tree.h"
#include "browsers/record_tree.h"
#include "browsers/tests/setting_log.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "ui/list_view.h"

namespace browsers {
namespace {

// Rows "row0".."rowN-1" with FullPath, Text and Icon; the cursor as the browser models keep it.
class RowsModel : public engine::TreeModel {
 public:
  // Addresses rows by a plain integer cursor from 0 to `rows`, where `rows` itself is the end
  // position. Reads at the end give empty strings, so a test can tell a missing row from a real
  // one.
  explicit RowsModel(int rows) : rows_(rows) {}
  std::string ItemName() override { return AtEnd() ? "" : "row" + std::to_string(cursor); }
  std::string ItemIcon() override { return AtEnd() ? "" : "BM_ROW" + std::to_string(cursor); }
  void First() override { cursor = 0; }
  bool AtEnd() override { return cursor >= rows_; }
  // Stops at the end position, so further calls leave the cursor within its range.
  void Next() override { cursor += AtEnd() ? 0 : 1; }
  bool Seek(int row) override {
    // The end position is let through: with ten rows, Seek(10) moves the cursor there and returns
    // false, while Seek(11) and Seek(-1) return false and leave it alone.
    if (row < 0 || row > rows_) return false;
    cursor = row;
    return !AtEnd();
  }
  int Count() override { return rows_; }
  int Level() override { return 0; }
  // The rows are fixed, so whatever a handler writes to them is dropped.
  void SetAttribute(const std::string&, const std::string&) override {}
  std::string GetAttribute(const std::string& key) override {
    if (AtEnd()) return {};
    if (key == "FullPath") return "/music/row" + std::to_string(cursor) + ".mp3";
    if (key == "Text") return "row" + std::to_string(cursor);
    return {};
  }
  // Public so that tests can place it by hand and check where a handler left it.
  int cursor = 0;

 private:
  int rows_;
};

using test::Lines;
using test::Log;
using test::LogSetting;

// The playlist tree's stand-in: answers every drag-data query with its chosen folder.
bool AnswerFolder(engine::Control& control, const std::string& attribute, const std::string&) {
  // The answer goes into the attribute that was asked, which is where the asker looks for it.
  control.Set(attribute, "/lists/rock");
  return true;
}

// Logs the two settings that browsers make on their view, so a test can see a redraw without
// drawing anything.
std::unique_ptr<engine::Control> CreateProbe() {
  auto probe = std::make_unique<engine::Control>();
  probe->attributeHandlers = {{"Visible", &LogSetting}, {"Window", &LogSetting}};
  return probe;
}

std::unique_ptr<engine::Control> CreatePlaylistStandIn() {
  auto probe = std::make_unique<engine::Control>();
  probe->attributeHandlers = {{"DragDrop", &AnswerFolder}};
  return probe;
}

bool OnRowsEngine(engine::Control& control, const std::string&, const std::string& value) {
  auto make = [](engine::ControlEngine&) -> std::unique_ptr<engine::TreeModel> {
    // Ten rows agree with the Ytotal of 10 that the database gives the view.
    return std::make_unique<RowsModel>(10);
  };
  return HandleEngine(control, value, make);
}

// A browser of ten rows; the lister and the tree differ in the drag icon, the playlist lister
// in the bare "FullPath" query.
template <engine::AttributeHandler dragDrop, engine::EventHandler drag>
std::unique_ptr<engine::Control> CreateRowsBrowser() {
  // Both handlers are template parameters, so each instantiation is a factory of its own without
  // captured state and can be registered as a plain function.
  return MakeControl<ViewedControl>(
      {{"Engine", &OnRowsEngine}, {"DragDrop", dragDrop}},
      {{base::EventClass::Drag, drag}, {base::EventClass::Fokus, &OnFokus}});
}

// The probe covers x from 10 to 110 and y from 20 to 70, which the drag tests build on. The
// browsers carry no rectangle here, so any they show must come from their view.
const char* kDatabase =
    "(Probe (LV_Rows\n.X = 10\n.Y = 20\n.Width = 100\n.Height = 50\n.Ytotal = 10\n))\n"
    "(ListView (LV_Explorer\n.X = 4\n.Y = 6\n.Width = 120\n.Height = 80\n))\n"
    "(RowsLister (C_Lister\n.View = Probe.LV_Rows\n.Window = W_Main\n))\n"
    "(RowsTree (C_Tree\n.View = Probe.LV_Rows\n.Window = W_Main\n))\n"
    "(RowsPlaylist (C_PlaylistFileLister\n.View = Probe.LV_Rows\n.Window = W_Main\n))\n"
    "(ExplorerLister (C_ExplorerLister\n.View = ListView.LV_Explorer\n.Window = W_Main\n))\n";

class BrowserHandlers : public ::testing::Test {
 protected:
  BrowserHandlers() {
    // All types are registered before Fresh builds the first engine, since controls are created by
    // type name.
    registry.Register("Probe", &CreateProbe);
    registry.Register("PlaylistStandIn", &CreatePlaylistStandIn);
    registry.Register("RowsLister", &CreateRowsBrowser<&OnDragDrop, &OnDragLister>);
    registry.Register("RowsTree", &CreateRowsBrowser<&OnDragDrop, &OnDragTree>);
    registry.Register("RowsPlaylist", &CreateRowsBrowser<&OnDragDropPlaylist, &OnDragLister>);
    ui::ListView::Register(registry);
    ExplorerLister::Register(registry);
    Fresh();
  }
  // A new engine over the database above, with no live controls.
  void Fresh() {
    // Replacing the engine ends the old controls, so references taken from Browser before this
    // call must not be used after it. The log is cleared last, which keeps the set-up out of a
    // test's expectations.
    engines = std::make_unique<engine::ControlEngine>(registry);
    engine::DatabaseReader reader("test.txt", kDatabase, {});
    reader.Parse(engines->MainDatabase());
    Log().clear();
  }
  // The control is created when first asked for, with the attributes the database holds for it;
  // its Engine handler then binds the model. The cast holds for the browser types, not for the
  // probes.
  ViewedControl& Browser(const char* type, const char* name) {
    return static_cast<ViewedControl&>(engines->FindOrCreate(type, name));
  }
  // Valid for the three Rows types alone; the explorer lister has a different model.
  RowsModel& Rows(ViewedControl& browser) { return static_cast<RowsModel&>(*browser.model); }
  // The handler returns no text: it replaces the query with the answer in the same attribute,
  // which is read back here.
  std::string Ask(ViewedControl& browser, const std::string& query) {
    browser.HandleAttribute("DragDrop", query);
    return browser.Get("DragDrop");
  }
  // Changes the model's selection, which is separate from the view's Selected attribute; the drag
  // tests need both.
  void Select(ViewedControl& browser, std::vector<int> rows) {
    for (int row : rows) browser.model->selection.Select(row);
  }

  // Declared before the engine so that it outlives it, as members are destroyed in reverse order.
  engine::ClassRegistry registry;
  std::unique_ptr<engine::ControlEngine> engines;
};

TEST_F(BrowserHandlers, SplitAtFirstDotKeepsLaterDots) {
  struct Case {
    const char* text;
    const char* head;
    const char* rest;
  };
  for (const Case& c :
       std::vector<Case>{{"ListView.LV_ArchivLister", "ListView", "LV_ArchivLister"},
                         {"FullPath.2.x", "FullPath", "2.x"},
                         {"Text", "Text", ""},
                         {".5", "", "5"},
                         {"", "", ""}}) {
    // The old contents show that both outputs are overwritten even when the text has no dot or is
    // empty.
    std::string head = "old", rest = "old";
    SplitAtFirstDot(c.text, head, rest);
    EXPECT_EQ(head, c.head) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST_F(BrowserHandlers, EngineNewBindsTheModelToTheViewAndTakesItsRectangle) {
  ViewedControl& lister = Browser("ExplorerLister", "C_ExplorerLister");
  // The lines below dereference the model, so the test stops here when there is none.
  ASSERT_NE(lister.model, nullptr);
  EXPECT_NE(dynamic_cast<ExplorerTreeModel*>(lister.model.get()), nullptr);
  EXPECT_EQ(lister.viewType, "ListView");
  EXPECT_EQ(lister.viewName, "LV_Explorer");
  auto* view = dynamic_cast<ui::ListView*>(lister.view);
  ASSERT_NE(view, nullptr);
  // The pointer held by the lister must be the very object the engine finds by name, not a second
  // one.
  EXPECT_EQ(view, engines->Find("LV_Explorer"));
  EXPECT_EQ(view->model, lister.model.get());
  // The window travels from the lister down to the view, while the rectangle checked below travels
  // from the view up to the lister.
  EXPECT_EQ(engines->Get("ListView", "LV_Explorer", "Window"), "W_Main");
  EXPECT_EQ(lister.Get("X"), "4");
  EXPECT_EQ(lister.Get("Y"), "6");
  EXPECT_EQ(lister.Get("Width"), "120");
  EXPECT_EQ(lister.Get("Height"), "80");
}

TEST_F(BrowserHandlers, EngineDeleteFreesTheModelAndLeavesTheViewWithoutIt) {
  ViewedControl& lister = Browser("ExplorerLister", "C_ExplorerLister");
  auto* view = static_cast<ui::ListView*>(lister.view);
  // A value the handler does not know must leave the model in place.
  lister.HandleAttribute("Engine", "other");
  EXPECT_NE(lister.model, nullptr);
  lister.HandleAttribute("Engine", "delete");
  EXPECT_EQ(lister.model, nullptr);
  EXPECT_EQ(view->model, nullptr);  // a redraw at teardown must not reach the freed model
  // Drawing and the teardown run without a model, so a pointer left behind in the view would be
  // used here.
  view->Draw();
  engines->Teardown();
}

TEST_F(BrowserHandlers, CountAnswersTheNumberOfSelectedRows) {
  ViewedControl& lister = Browser("RowsLister", "C_Lister");
  EXPECT_EQ(Ask(lister, "Count"), "0");
  Select(lister, {1, 4, 7});
  EXPECT_EQ(Ask(lister, "Count"), "3");
}

TEST_F(BrowserHandlers, AttributeQueriesAnswerTheIthSelectedRow) {
  ViewedControl& lister = Browser("RowsLister", "C_Lister");
  // Selected out of order on purpose: the answers count through the rows in ascending order 1, 4,
  // 7, so index 2 is row 7 and index 0 is row 1. A missing or unreadable index counts as 0.
  Select(lister, {7, 1, 4});
  struct Case {
    const char* query;
    const char* answer;
  };
  for (const Case& c : std::vector<Case>{{"FullPath.2", "/music/row7.mp3"},
                                         {"FullPath.0", "/music/row1.mp3"},
                                         {"Text.1", "row4"},
                                         {"Text", "row1"},
                                         {"Text.x", "row1"},
                                         {"Unknown.0", ""}}) {
    EXPECT_EQ(Ask(lister, c.query), c.answer) << c.query;
  }
}

TEST_F(BrowserHandlers, AQueryBeyondTheSelectionLeavesTheCursorWhereItWas) {
  ViewedControl& lister = Browser("RowsLister", "C_Lister");
  Select(lister, {2});
  // Set away from the selected row 2, so an answer of "row5" proves that the query did not move
  // the cursor.
  Rows(lister).cursor = 5;
  EXPECT_EQ(Ask(lister, "Text.3"), "row5");
  EXPECT_EQ(Ask(lister, "Text.-1"), "row5");
  // Ten rows make 10 the end position, where the model answers with an empty text.
  Rows(lister).cursor = 10;  // past the last row
  EXPECT_EQ(Ask(lister, "Text.9"), "");
}

TEST_F(BrowserHandlers, PlaylistListersTakeABareFullPathFromThePlaylistTree) {
  // Must exist under this name before the query, because the bare "FullPath" is answered by it.
  // With an index, or for Count, the lister answers from its own selection.
  engines->FindOrCreate("PlaylistStandIn", "C_Playlist");
  ViewedControl& lister = Browser("RowsPlaylist", "C_PlaylistFileLister");
  Select(lister, {3});
  EXPECT_EQ(Ask(lister, "FullPath"), "/lists/rock");
  EXPECT_EQ(Ask(lister, "FullPath.0"), "/music/row3.mp3");
  EXPECT_EQ(Ask(lister, "Count"), "1");
}

TEST_F(BrowserHandlers, DragNamesTheChosenRowAndItsIcon) {
  struct Case {
    const char* type;
    std::vector<int> selection;
    const char* icon;
  };
  // A lister with several selected rows shows the common icon, one with a single row that row's
  // icon. The tree shows the row's icon even when two rows are selected.
  for (const Case& c : std::vector<Case>{{"RowsLister", {2, 3}, "BM_MULTI"},
                                         {"RowsLister", {3}, "BM_ROW3"},
                                         {"RowsTree", {2, 3}, "BM_ROW3"}}) {
    SCOPED_TRACE(c.type);
    // Each case needs new controls, or the selection of the case before would still be there.
    Fresh();
    ViewedControl& browser =
        Browser(c.type, c.type == std::string("RowsTree") ? "C_Tree" : "C_Lister");
    Select(browser, c.selection);
    // The view names the dragged row as text. The model's selection alone does not say which of
    // rows 2 and 3 was grabbed.
    engines->Set("Probe", "LV_Rows", "Selected", "3");
    base::dragevent drag;
    // The point 15, 25 lies inside the probe's rectangle, so the drag counts as starting in the
    // view.
    drag.x = 15;
    drag.y = 25;
    EXPECT_TRUE(browser.HandleEvent(drag));
    EXPECT_EQ(drag.sourceType, c.type);
    EXPECT_EQ(drag.sourceName, browser.name);
    EXPECT_EQ(drag.item, "3");
    EXPECT_EQ(drag.icon, c.icon);
    // The cursor started at 0, so this shows that the handler moved it to the dragged row.
    EXPECT_EQ(Rows(browser).cursor, 3);
    // The record is filled in but stays open for whoever handles it next.
    EXPECT_FALSE(drag.consumed);
  }
}

TEST_F(BrowserHandlers, DragOutsideTheViewOrWithoutAChosenRowLeavesTheRecord) {
  struct Case {
    int x, y;
    const char* selected;  // nothing chosen in the view when empty
  };
  // The first three points miss the view: 5 is left of 10, and 110 and 70 are the right and bottom
  // edges, which no longer belong to it. The last point is inside, but no row is chosen there.
  for (const Case& c :
       std::vector<Case>{{5, 25, "1"}, {110, 25, "1"}, {15, 70, "1"}, {15, 25, ""}}) {
    Fresh();
    ViewedControl& lister = Browser("RowsLister", "C_Lister");
    // A row is selected in the model in every case, so an untouched record can only be due to the
    // point or the view's empty choice.
    Select(lister, {1});
    if (*c.selected) engines->Set("Probe", "LV_Rows", "Selected", c.selected);
    base::dragevent drag;
    drag.x = c.x;
    drag.y = c.y;
    lister.HandleEvent(drag);
    // The record's own fields start empty, so empty texts mean that the handler wrote nothing.
    EXPECT_EQ(drag.sourceName, "") << c.x << "," << c.y;
    EXPECT_EQ(drag.icon, "") << c.x << "," << c.y;
  }
}

TEST_F(BrowserHandlers, FocusSelectsTheFirstRowOnTabOrLeavingButNotOnAClick) {
  struct Case {
    bool gained;
    int origin;
    bool enabled;
    int ytotal;
    bool selectsRowZero;
    bool redraws;
  };
  // Gaining focus selects row 0 for origin 1 but not for 2 or 0, and losing it selects for origin
  // 2 as well. With a Ytotal of 0 there is no row to select, yet the view is redrawn. A disabled
  // browser neither selects nor redraws.
  for (const Case& c : std::vector<Case>{{true, 1, true, 10, true, true},
                                         {true, 2, true, 10, false, false},
                                         {true, 0, true, 10, false, false},
                                         {false, 2, true, 10, true, true},
                                         {false, 1, true, 0, false, true},
                                         {true, 1, false, 10, false, false},
                                         {false, 0, false, 10, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.gained << " " << c.origin << " " << c.enabled);
    Fresh();
    ViewedControl& lister = Browser("RowsLister", "C_Lister");
    lister.enabled = c.enabled;
    // Starts as the opposite of the expected value, so the check below proves that the handler set
    // it, for disabled browsers too.
    lister.model->HasFocus = !c.gained;
    engines->Set("Probe", "LV_Rows", "Ytotal", std::to_string(c.ytotal));
    // Binding the lister to its view can itself be logged, so the log is emptied just before the
    // event.
    Log().clear();
    base::fokusevent fokus;
    fokus.gained = c.gained;
    fokus.origin = c.origin;
    EXPECT_TRUE(lister.HandleEvent(fokus));
    EXPECT_EQ(lister.model->HasFocus, c.gained);
    EXPECT_EQ(lister.model->selection.IsSelected(0), c.selectsRowZero);
    EXPECT_EQ(lister.model->selection.Count(), c.selectsRowZero ? 1 : 0);
    // The whole log is compared, so a second redraw or any other logged setting would fail the
    // test as well.
    EXPECT_EQ(Log(), c.redraws ? std::vector<std::string>{"LV_Rows.Visible=screenupdate"}
                               : std::vector<std::string>{});
    EXPECT_FALSE(fokus.consumed);
  }
}

TEST_F(BrowserHandlers, FocusKeepsAnExistingSelection) {
  ViewedControl& lister = Browser("RowsLister", "C_Lister");
  // The event below is the one that selects row 0 when nothing is selected; with row 4 chosen it
  // must change nothing.
  Select(lister, {4});
  base::fokusevent fokus;
  fokus.gained = true;
  fokus.origin = 1;
  lister.HandleEvent(fokus);
  EXPECT_FALSE(lister.model->selection.IsSelected(0));
  EXPECT_EQ(lister.model->selection.Count(), 1);
}

// Which common handler each browser type binds.
TEST(BrowserTypeTables, EachTypeBindsTheCommonHandlersItShares) {
  // A null handler means that the type must not bind that key at all. Engine is a mere flag
  // because the types supply handlers of their own for it, while the others are compared by
  // address.
  struct Case {
    const char* type;
    std::unique_ptr<engine::Control> control;
    bool engine;
    engine::AttributeHandler dragDrop;
    engine::EventHandler drag;
    engine::EventHandler fokus;
  };
  // The controls come straight from their factories, with no engine or database, so the tables are
  // all that is examined.
  Case cases[] = {
      {"ArchivLister", ArchivLister::Create(), true, &OnDragDrop, &OnDragLister, &OnFokus},
      {"ExplorerLister", ExplorerLister::Create(), true, &OnDragDrop, &OnDragLister, &OnFokus},
      {"ArchivTree", ArchivTree::Create(), true, &OnDragDrop, &OnDragTree, &OnFokus},
      {"ExplorerTree", ExplorerTree::Create(), true, &OnDragDrop, &OnDragTree, &OnFokus},
      {"DirectoryLister", DirectoryLister::Create(), true, &OnDragDrop, &DirectoryLister::OnDrag,
       nullptr},
      {"DirectoryTree", DirectoryTree::Create(), true, nullptr, nullptr, nullptr},
      {"RecordTree", RecordTree::Create(), true, &OnDragDrop, nullptr, nullptr},
  };
  auto attribute = [](engine::Control& c, const char* key) -> engine::AttributeHandler {
    // Uses find because indexing the map would insert an empty entry for a missing key.
    auto found = c.attributeHandlers.find(key);
    return found == c.attributeHandlers.end() ? nullptr : found->second;
  };
  auto event = [](engine::Control& c, base::EventClass key) -> engine::EventHandler {
    auto found = c.eventHandlers.find(key);
    return found == c.eventHandlers.end() ? nullptr : found->second;
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(attribute(*c.control, "Engine") != nullptr, c.engine);
    EXPECT_EQ(attribute(*c.control, "DragDrop"), c.dragDrop);
    EXPECT_EQ(event(*c.control, base::EventClass::Drag), c.drag);
    EXPECT_EQ(event(*c.control, base::EventClass::Fokus), c.fokus);
  }
}

}  // namespace
}  // namespace browsers
