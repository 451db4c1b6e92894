/*
 * Holds two independent containers. ControlGroup passes one assignment to borrowed control
 * pointers, so a group must be cleared before a member is freed. SelectionSet keeps rows in an
 * ordered set, which the range and index lookups rely on, and its other changes reset the flag
 * that makes repeated ToggleAll calls alternate.
 */
#include "engine/control_group.h"

#include <algorithm>
#include <iterator>

#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/tree_model.h"

namespace engine {

void ControlGroup::SetAssignment(const std::string& attribute, const std::string& value) {
  attribute_ = attribute;
  value_ = value;
}

void ControlGroup::Add(Control* control) {
  if (!control || std::find(members_.begin(), members_.end(), control) != members_.end()) return;
  members_.push_back(control);
}

void ControlGroup::AddByName(ControlEngine& engine, const std::string& name) {
  Add(engine.Find(name));
}

void ControlGroup::Apply() {
  // A handler must not add to or clear this group, since that would invalidate the running
  // iteration.
  for (Control* member : members_) {
    if (attribute_.empty())
      member->HandleAttribute("Visible", "true");
    else
      member->HandleAttribute(attribute_, value_);
  }
}

void SelectionSet::SetModel(TreeModel* model) {
  model_ = model;
  toggled_ = false;
}

void SelectionSet::Select(int32_t row) {
  selected_.insert(row);
  toggled_ = false;
}

void SelectionSet::Deselect(int32_t row) {
  selected_.erase(row);
  toggled_ = false;
}

void SelectionSet::Toggle(int32_t row) {
  // erase returns how many rows it removed, so 0 means the row was not selected.
  if (!selected_.erase(row)) selected_.insert(row);
  toggled_ = false;
}

void SelectionSet::SelectRange(int32_t row) {
  toggled_ = false;
  if (!selected_.count(row)) {
    auto above = selected_.upper_bound(row);
    // With 2 and 7 selected, row 4 fills 2 to 7; with only 2 selected, it fills 2 to 4.
    int32_t high = above == selected_.end() ? row : *above;
    int32_t low = above == selected_.begin() ? row : *std::prev(above);
    for (int32_t i = low; i <= high; ++i) selected_.insert(i);
    return;
  }
  // With 3, 4, 5 and 9 selected, row 4 widens to 3..5 and only 9 remains. The limit tests keep the
  // steps from overflowing.
  int32_t low = row;
  while (low > INT32_MIN && selected_.count(low - 1)) --low;
  int32_t high = row;
  while (high < INT32_MAX && selected_.count(high + 1)) ++high;
  selected_.erase(selected_.find(low), selected_.upper_bound(high));
}

void SelectionSet::ToggleAll() {
  int32_t count = model_ ? model_->Count() : 0;
  // Selected rows at or beyond the model's count are left alone.
  for (int32_t row = 0; row < count; ++row) {
    if (toggled_)
      selected_.erase(row);
    else
      selected_.insert(row);
  }
  toggled_ = !toggled_;
}

void SelectionSet::Clear() {
  selected_.clear();
  toggled_ = false;
}

int32_t SelectionSet::At(int32_t n) const {
  if (n < 0 || n >= Count()) return -1;
  return *std::next(selected_.begin(), n);
}

}  // namespace engine
