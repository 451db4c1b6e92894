/*
 * Maps dotted addresses to nodes of one tree. The relative calls put the prefix in front and then
 * share the absolute path, where FullKey adds the section just before the tree is searched or
 * extended. CopyTypedSections turns a tree ordered by file sections into one ordered by type and
 * name. Nodes are handed out as plain pointers into the tree, so they and any NodeIterator over
 * them are valid only until Init replaces it.
 */
#include "engine/control_database.h"

#include <utility>
#include <vector>

namespace engine {

// The first child is loaded at once, so the public fields can be read before any Next; a null
// parent gives a cursor that is already at its end.
NodeIterator::NodeIterator(std::string base, AttributeNode* parent)
    : base(std::move(base)), parent_(parent) {
  Load();
}

bool NodeIterator::AtEnd() const {
  return !parent_ || position_ >= parent_->Children().size();
}

void NodeIterator::Next() {
  if (!AtEnd()) ++position_;
  Load();
}

void NodeIterator::Load() {
  if (AtEnd()) {
    fullAddress.clear();
    key.clear();
    value.clear();
    return;
  }
  const AttributeNode& child = *parent_->Children()[position_];
  key = child.key;
  value = child.value;
  fullAddress = base + "." + key;
}

void ControlDatabase::Init(const std::string& name, const std::string& section) {
  name_ = name;
  root_ = std::make_unique<AttributeNode>(name);
  section_ = section;
  prefix_.clear();
}

std::string ControlDatabase::FullKey(const std::string& address) const {
  if (section_.empty()) return address;
  if (address.empty()) return section_;
  return section_ + "." + address;
}

void ControlDatabase::SetPrefix(const std::string& text) {
  prefix_ = text.empty() ? std::string() : text + ".";
}

std::string ControlDatabase::Get(const std::string& address) const {
  return GetAbsolute(prefix_ + address);
}

std::string ControlDatabase::GetAbsolute(const std::string& address) const {
  // A missing node and a node with an empty value look the same to the caller.
  const AttributeNode* node = Find(address);
  return node ? node->value : std::string();
}

void ControlDatabase::Set(const std::string& address, const std::string& value) {
  SetAbsolute(prefix_ + address, value);
}

void ControlDatabase::SetAbsolute(const std::string& address, const std::string& value) {
  // Writing works before Init too: the root is made at the first write, while reads until then
  // find nothing.
  if (!root_) root_ = std::make_unique<AttributeNode>(name_);
  root_->AddPath(FullKey(address), value);
}

NodeIterator ControlDatabase::Children(const std::string& address) {
  // The section stays out of base because Find adds it; putting it in here would double it.
  std::string base = prefix_ + address;
  return NodeIterator(base, Find(base));
}

AttributeNode* ControlDatabase::Find(const std::string& address) const {
  std::string full = FullKey(address);
  if (full.empty() || !root_) return nullptr;
  return root_->FindAddress(full);
}

namespace {

// Stores every leaf of node below targetPath, in tree order (pre-order, children in their
// order); values of inner nodes are not copied.
void CopyLeaves(const AttributeNode& node, const std::string& targetPath, ControlDatabase& target) {
  std::vector<std::pair<const AttributeNode*, std::string>> stack;
  auto pushChildren = [&stack](const AttributeNode& parent, const std::string& path) {
    const auto& children = parent.Children();
    // Pushed in reverse, so that the first child is popped first and tree order is kept.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(it->get(), path);
  };
  pushChildren(node, targetPath);
  while (!stack.empty()) {
    // Moved out before the pop, because pushChildren may reallocate the stack while the path is
    // still needed.
    auto [child, path] = std::move(stack.back());
    stack.pop_back();
    if (child->Children().empty())
      target.SetAbsolute(path + child->key, child->value);
    else
      pushChildren(*child, path + child->key + ".");
  }
}

}  // namespace

void ControlDatabase::CopyTypedSections(ControlDatabase& target) const {
  const AttributeNode* start = Find("");
  if (!start) return;
  // Pre-order walk; each entry is a node and the path of its parent. Reaching a child keyed
  // "Typ" files its parent, at the point in the walk where the recursive form would.
  struct Entry {
    const AttributeNode* node;
    // The section itself, whose leaves are copied when node is its "Typ".
    const AttributeNode* parent;
    std::string parentPath;
  };
  std::vector<Entry> stack;
  auto pushChildren = [&stack](const AttributeNode& node, const std::string& path) {
    const auto& children = node.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.push_back({it->get(), &node, path});
  };
  pushChildren(*start, "");
  while (!stack.empty()) {
    Entry entry = std::move(stack.back());
    stack.pop_back();
    if (entry.node->key == "Typ") {
      const std::string& path = entry.parentPath;
      // Paths end in a dot, so the second dot from the right starts the section's own name. For
      // "Gui.ok." last is 6 and second is 3, leaving ".ok."; a Typ of "Button" then gives
      // "Button.ok.". For "ok." there is no second dot and the read fails. The test for 0 keeps
      // last - 1 from wrapping round.
      size_t last = path.rfind('.');
      size_t second = last == std::string::npos || last == 0 ? std::string::npos
                                                              : path.rfind('.', last - 1);
      if (second == std::string::npos)
        throw DatabaseReadError("Typ outside a section or in a top-level section: " + path);
      CopyLeaves(*entry.parent, entry.node->value + path.substr(second), target);
    }
    // The walk goes on below a typed section, so a typed section nested in it is filed twice:
    // among the outer one's leaves and under its own type and name.
    pushChildren(*entry.node, entry.parentPath + entry.node->key + ".");
  }
}

}  // namespace engine
