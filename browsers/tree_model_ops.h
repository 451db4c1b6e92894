// The data and operations every item model shares: item nodes below a root node, keyed by child
// number and holding their attributes as further children; the visible rows as a list of dotted
// addresses ("3", "3.0", "3.0.12"); a cursor over that list; the current folder. A concrete model
// supplies its fill and its name and icon rules. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/attribute_node.h"
#include "engine/tree_model.h"

namespace browsers {

class TreeModelBase : public engine::TreeModel {
 public:
  explicit TreeModelBase(const std::string& rootKey);

  // Builds item nodes for the listing or file below `node`, inserts their addresses into the
  // visible list at `position`; with `clear` it first deletes the node's children and empties
  // the visible list.
  virtual void Fill(engine::AttributeNode& node, size_t position, bool clear) = 0;

  // Fills the root when no row is visible, then puts the cursor on the first row.
  void First() override;
  bool AtEnd() override { return cursor_ >= visible_.size(); }
  void Next() override;
  bool Seek(int row) override;  // false, cursor unmoved, for a row beyond Count or negative
  int Count() override { return static_cast<int>(visible_.size()); }
  int Level() override;
  void SetAttribute(const std::string& key, const std::string& value) override;
  // "Current" answers the current folder wherever the cursor is; else the item's attribute.
  std::string GetAttribute(const std::string& key) override;
  // The item's `Name` attribute; the archive and file-system models answer the node's value.
  std::string ItemName() override;
  // IconOpen while the row shows open (ShowStatus "ShowOpen") and has one, else Icon.
  std::string ItemIcon() override;

  // Puts the cursor on the row whose address is exactly that text; false (at the end) when
  // no visible row has it.
  bool SeekAddress(const std::string& address);
  // Seek of the text's leading integer (blanks, sign, digits; 0 without digits).
  bool SeekIndexText(const std::string& text);

  // The item node of an address, or null.
  engine::AttributeNode* ItemNode(const std::string& address);
  // The item node at the cursor, or null at the end.
  engine::AttributeNode* CursorNode();
  // The address at the cursor; empty at the end.
  std::string CursorAddress() const;

  // An item numbered `ordinal`, valued `name`, made apart from any node; gives its address below
  // `prefix` (the ChildPrefix of the node it is to join). Any thread: for fills built in parallel.
  static std::unique_ptr<engine::AttributeNode> MakeDetachedItem(const std::string& prefix,
                                                                 size_t ordinal,
                                                                 const std::string& name,
                                                                 std::string& address);

  engine::AttributeNode& Root() { return root_; }
  const std::vector<std::string>& Visible() const { return visible_; }
  const std::string& CurrentFolder() const { return currentFolder_; }

 protected:
  // Empties the visible list and deletes the node's children: the clearing part of a fill.
  void ClearForFill(engine::AttributeNode& node);
  // The address prefix of `node`'s children: its Address and "." (empty for the root).
  static std::string ChildPrefix(const engine::AttributeNode& node);
  // The child item numbered `ordinal` below `node`, appended when missing, valued `name`; gives
  // its address (the prefix and the ordinal). Attributes are the caller's.
  static engine::AttributeNode& MakeItem(engine::AttributeNode& node, size_t ordinal,
                                         const std::string& name, std::string& address);
  // Inserts addresses into the visible list at `position` (the end when beyond it).
  void InsertRows(size_t position, std::vector<std::string> addresses);

  engine::AttributeNode root_;
  std::vector<std::string> visible_;
  size_t cursor_ = 0;
  std::string currentFolder_;
};

// The number of "." in an address, in decimal: an item's Level attribute.
std::string LevelOf(const std::string& address);

// The leading integer of a text as atoi reads it: blanks, an optional sign, digits; 0 without.
long LeadingInteger(const std::string& text);

}  // namespace browsers
