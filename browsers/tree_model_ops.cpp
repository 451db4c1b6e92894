/*
 * Keeps a tree of attribute nodes and, beside it, a flat list of the addresses of the rows now
 * shown, with one cursor into that list. Reads and writes take the address under the cursor and
 * look up its node below the root. Rows are filled on demand: First calls Fill when there are
 * none, and the seeking methods go through First. The cursor may stand one past the last row,
 * where a row's attributes read as empty and writes do nothing.
 */
#include "browsers/tree_model_ops.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>
#include <utility>

namespace browsers {

// Reads as far as the digits go: " -12x" gives -12, and text without a leading number gives 0,
// which SeekIndexText then takes as row 0.
long LeadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > (LONG_MAX - 9) / 10) break;  // a row index never gets that far
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::string LevelOf(const std::string& address) {
  return std::to_string(std::count(address.begin(), address.end(), '.'));
}

TreeModelBase::TreeModelBase(const std::string& rootKey) : root_(rootKey) {}

void TreeModelBase::First() {
  if (visible_.empty()) Fill(root_, 0, true);
  cursor_ = 0;
}

void TreeModelBase::Next() {
  if (!AtEnd()) ++cursor_;
}

// A row equal to Count() is accepted and parks the cursor at the end, with false as the result. A
// row outside the range leaves the cursor where it was.
bool TreeModelBase::Seek(int row) {
  if (row < 0 || row > Count()) return false;
  First();
  cursor_ = std::min(static_cast<size_t>(row), visible_.size());
  return !AtEnd();
}

bool TreeModelBase::SeekAddress(const std::string& address) {
  First();
  while (!AtEnd() && visible_[cursor_] != address) Next();
  return !AtEnd();
}

bool TreeModelBase::SeekIndexText(const std::string& text) {
  long row = LeadingInteger(text);
  // Checked before the cast, since 4294967296 cut down to an int would come out as row 0.
  if (row < INT_MIN || row > INT_MAX) return false;
  return Seek(static_cast<int>(row));
}

engine::AttributeNode* TreeModelBase::ItemNode(const std::string& address) {
  if (address.empty()) return nullptr;
  return root_.FindAddress(address);
}

engine::AttributeNode* TreeModelBase::CursorNode() {
  return AtEnd() ? nullptr : ItemNode(visible_[cursor_]);
}

std::string TreeModelBase::CursorAddress() const {
  return cursor_ < visible_.size() ? visible_[cursor_] : std::string();
}

int TreeModelBase::Level() { return static_cast<int>(LeadingInteger(GetAttribute("Level"))); }

void TreeModelBase::SetAttribute(const std::string& key, const std::string& value) {
  if (engine::AttributeNode* node = CursorNode()) node->SetAttribute(key, value);
}

std::string TreeModelBase::GetAttribute(const std::string& key) {
  if (key == "Current") return currentFolder_;
  engine::AttributeNode* node = CursorNode();
  return node ? node->ChildValue(key) : std::string();
}

std::string TreeModelBase::ItemName() {
  engine::AttributeNode* node = CursorNode();
  return node ? node->ChildValue("Name") : std::string();
}

std::string TreeModelBase::ItemIcon() {
  std::string open = GetAttribute("IconOpen");
  if (GetAttribute("ShowStatus") == "ShowOpen" && !open.empty()) return open;
  return GetAttribute("Icon");
}

// The whole row list goes, not only this node's rows, so the caller has to build it again.
void TreeModelBase::ClearForFill(engine::AttributeNode& node) {
  node.DeleteChildren();
  visible_.clear();
  cursor_ = 0;
}

// A node without an address, such as the root, gives its children plain numbers. Below address "0"
// the prefix is "0.", so child 11 becomes "0.11".
std::string TreeModelBase::ChildPrefix(const engine::AttributeNode& node) {
  const std::string& address = node.ChildValue("Address");
  return address.empty() ? std::string() : address + ".";
}

engine::AttributeNode& TreeModelBase::MakeItem(engine::AttributeNode& node, size_t ordinal,
                                               const std::string& name, std::string& address) {
  std::string key = std::to_string(ordinal);
  address = ChildPrefix(node) + key;
  return node.AddPath(key, name);
}

// Gives the same key and address as MakeItem but leaves the node outside the tree. The address
// finds it only once the caller has attached it under the node the prefix came from.
std::unique_ptr<engine::AttributeNode> TreeModelBase::MakeDetachedItem(const std::string& prefix,
                                                                       size_t ordinal,
                                                                       const std::string& name,
                                                                       std::string& address) {
  auto item = std::make_unique<engine::AttributeNode>(std::to_string(ordinal));
  item->value = name;
  address = prefix + item->key;
  return item;
}

// The cursor is not moved along. Rows put in after it leave it on its row, while rows put in at or
// before it make it point to another one.
void TreeModelBase::InsertRows(size_t position, std::vector<std::string> addresses) {
  if (visible_.empty()) {
    visible_ = std::move(addresses);
    return;
  }
  position = std::min(position, visible_.size());
  visible_.insert(visible_.begin() + static_cast<std::ptrdiff_t>(position),
                  std::make_move_iterator(addresses.begin()),
                  std::make_move_iterator(addresses.end()));
}

}  // namespace browsers
