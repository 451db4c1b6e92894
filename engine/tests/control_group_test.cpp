/*
 * Tests two collections that controls work with: a group that sends one assignment to several
 * controls, and the set of selected rows of a list. The group keeps pointers to live controls and
 * hands its current attribute and value to them in the order they were added. The selection set
 * keeps row numbers in ascending order without repeats and asks a tree model just for its row
 * count. Its toggle flag links successive ToggleAll calls.
 */
#include "engine/control_group.h"

#include <gtest/gtest.h>

#include "engine/tree_model.h"
#include "test_support.h"

namespace {

using enginetest::Log;
using Lines = std::vector<std::string>;
using Rows = std::vector<int32_t>;

TEST(ControlGroup, ApplyHandsTheAssignmentToEveryMemberOnce) {
  Log().clear();
  engine::ControlEngine engine(enginetest::ProbeRegistry());
  engine::Control& a = engine.FindOrCreate("Probe", "P_A");
  engine::Control& b = engine.FindOrCreate("Probe", "P_B");
  Log().clear();
  engine::ControlGroup group;
  group.Add(&a);
  group.Add(&a);
  group.Add(nullptr);
  group.AddByName(engine, "P_B");
  group.AddByName(engine, "P_Nobody");
  // Five additions leave two members: the repeated pointer, the null pointer and the name that
  // does not live are dropped without an error.
  EXPECT_EQ(group.Size(), 2u);
  // Before SetAssignment is called a group sends Visible=true, as the first two log lines show.
  group.Apply();
  group.SetAssignment("Visible", "screenupdate");
  group.Apply();
  EXPECT_EQ(Log(), (Lines{"P_A.Visible=true", "P_B.Visible=true", "P_A.Visible=screenupdate",
                          "P_B.Visible=screenupdate"}));
  EXPECT_EQ(engine.Get("Probe", "P_A", "Visible"), "");  // nothing stored
  group.Clear();
  EXPECT_EQ(group.Begin(), group.End());
  (void)b;
}

Rows Selected(const engine::SelectionSet& set) {
  Rows rows;
  for (int32_t n = 0; n < set.Count(); ++n) rows.push_back(set.At(n));
  return rows;
}

TEST(SelectionSet, ShiftClickRanges) {
  struct Case {
    Rows before;
    int32_t row;
    Rows after;
  };
  // A click on an unselected row fills the space to the nearest selected rows: 5 in {2, 3, 7} adds
  // 4 to 6, reaching from 3 to 7. With a neighbour on one side it fills that side alone. A click
  // on a selected row removes the unbroken run around it: 3 in {2, 3, 4, 7} drops 2 to 4 and
  // leaves 7.
  const Case cases[] = {
      {{2, 3, 7}, 5, {2, 3, 4, 5, 6, 7}},
      {{2}, 5, {2, 3, 4, 5}},
      {{}, 5, {5}},
      {{8}, 5, {5, 6, 7, 8}},
      {{2, 3, 4, 7}, 3, {7}},
      {{2, 3, 4, 7}, 7, {2, 3, 4}},
      {{0, 1, 5}, 0, {5}},
  };
  for (const auto& c : cases) {
    engine::SelectionSet set;
    for (int32_t row : c.before) set.Select(row);
    set.SelectRange(c.row);
    EXPECT_EQ(Selected(set), c.after) << "shift-click on " << c.row;
  }
}

// Answers a row count and nothing else. Its walk is at the end from the start, so a selection that
// stepped through the items instead of asking Count would find no rows.
struct CountingModel : engine::TreeModel {
  explicit CountingModel(int rows) : rows(rows) {}
  std::string ItemName() override { return {}; }
  std::string ItemIcon() override { return {}; }
  void First() override {}
  bool AtEnd() override { return true; }
  void Next() override {}
  bool Seek(int) override { return false; }
  int Count() override { return rows; }
  int Level() override { return 0; }
  void SetAttribute(const std::string&, const std::string&) override {}
  std::string GetAttribute(const std::string&) override { return {}; }
  int rows;
};

TEST(SelectionSet, ToggleAllAlternatesUntilAnotherChange) {
  CountingModel model(4);
  engine::SelectionSet set;
  set.SetModel(&model);
  set.ToggleAll();
  EXPECT_EQ(Selected(set), (Rows{0, 1, 2, 3}));
  EXPECT_TRUE(set.ToggleFlag());
  set.ToggleAll();
  EXPECT_EQ(Selected(set), Rows{});
  // This selects rows 0 to 3 and sets the flag. Selecting row 9 clears the flag again, so the
  // following ToggleAll selects a second time instead of clearing, and row 9 remains beside the
  // four.
  set.ToggleAll();
  set.Select(9);
  set.ToggleAll();  // the flag was cleared by the selection: selects again
  EXPECT_EQ(Selected(set), (Rows{0, 1, 2, 3, 9}));
  set.ToggleAll();  // rows beyond the count stay
  EXPECT_EQ(Selected(set), Rows{9});
}

TEST(SelectionSet, SingleRowOperationsAndPositions) {
  engine::SelectionSet set;
  // A position outside the set answers -1, which is no valid row, so callers can test the result
  // instead of the count.
  EXPECT_EQ(set.At(0), -1);
  set.Select(9);
  set.Select(4);
  set.Select(4);
  EXPECT_EQ(set.Count(), 2);
  EXPECT_EQ(set.At(0), 4);
  EXPECT_EQ(set.At(1), 9);
  EXPECT_EQ(set.At(2), -1);
  EXPECT_EQ(set.At(-1), -1);
  // Row 4 is selected and goes, row 5 is not and comes in, and deselecting the absent row 42
  // changes nothing, which leaves 5 and 9.
  set.Toggle(4);
  set.Toggle(5);
  set.Deselect(42);
  EXPECT_EQ(Selected(set), (Rows{5, 9}));
  EXPECT_TRUE(set.IsSelected(5));
  EXPECT_FALSE(set.IsSelected(4));
  set.Clear();
  EXPECT_EQ(set.Count(), 0);
}

}  // namespace
