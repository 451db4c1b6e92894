// The item model behind every list and tree control: one cursor over the visible items, whose
// attributes are AttributeNode trees. The browsers and playlists implement it.
#pragma once

#include <string>

#include "engine/control_group.h"

namespace engine {

class TreeModel {
 public:
  // The selection counts the model's own rows for its select-all.
  TreeModel() { selection.SetModel(this); }
  virtual ~TreeModel() = default;
  TreeModel(const TreeModel&) = delete;
  TreeModel& operator=(const TreeModel&) = delete;
  virtual std::string ItemName() = 0;   // display text under the cursor; empty at the end
  virtual std::string ItemIcon() = 0;   // Bitmap control picturing the item; empty at the end
  virtual void First() = 0;             // builds the visible list when empty; cursor to the first
  virtual bool AtEnd() = 0;
  virtual void Next() = 0;
  virtual bool Seek(int row) = 0;       // false for a row beyond the items (and negative rows)
  virtual int Count() = 0;              // number of visible items
  virtual int Level() = 0;              // nesting level of the item under the cursor
  virtual void SetAttribute(const std::string& key, const std::string& value) = 0;
  virtual std::string GetAttribute(const std::string& key) = 0;

  // True while the control that owns the model has the keyboard focus; the list view brightens
  // selected rows only then.
  bool HasFocus = false;
  SelectionSet selection;  // selected rows, positions in the visible list
};

}  // namespace engine
