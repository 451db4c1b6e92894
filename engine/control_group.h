// Two small containers many controls share: a group of controls that one setting is applied to,
// and the set of selected rows of a list or tree.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace engine {

class Control;
class ControlEngine;
class TreeModel;

class ControlGroup {
 public:
  // The assignment for the next Apply; an empty attribute applies Visible = "true".
  void SetAssignment(const std::string& attribute, const std::string& value);
  void Add(Control* control);  // nothing for null or a member
  // Adds the live control of that name; nothing when none lives.
  void AddByName(ControlEngine& engine, const std::string& name);
  void Clear() { members_.clear(); }
  std::vector<Control*>::const_iterator Begin() const { return members_.begin(); }
  std::vector<Control*>::const_iterator End() const { return members_.end(); }
  size_t Size() const { return members_.size(); }
  // Hands the assignment to every member in the order they were added; nothing is stored.
  void Apply();

 private:
  std::string attribute_;
  std::string value_;
  std::vector<Control*> members_;  // not owned
};

class SelectionSet {
 public:
  void SetModel(TreeModel* model);
  bool IsSelected(int32_t row) const { return selected_.count(row) != 0; }
  void Select(int32_t row);
  void Deselect(int32_t row);
  void Toggle(int32_t row);
  // Shift-click: an unselected row joins its selected neighbours below and above; a selected
  // row removes the run of consecutive selected rows that contains it.
  void SelectRange(int32_t row);
  // Selects rows 0..count-1 of the model, or deselects them when the last change was this.
  void ToggleAll();
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(selected_.size()); }
  // The n-th selected row in ascending order; -1 when n is out of range.
  int32_t At(int32_t n) const;
  bool ToggleFlag() const { return toggled_; }

 private:
  std::set<int32_t> selected_;
  bool toggled_ = false;
  TreeModel* model_ = nullptr;
};

}  // namespace engine
