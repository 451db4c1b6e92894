#include "engine/attribute_node.h"

#include <utility>

namespace engine {

const std::string AttributeNode::fallback_;

AttributeNode::AttributeNode(std::string key) : key(std::move(key)) {}

AttributeNode::~AttributeNode() { DeleteChildren(); }

namespace {
constexpr size_t kIndexFrom = 32;  // children at which a node starts keeping its index
constexpr size_t kFirstCapacity = 12;  // a list item's attributes fit without regrowing
}

AttributeNode* AttributeNode::Child(std::string_view wanted) const {
  if (index_) {
    auto found = index_->find(wanted);
    return found == index_->end() ? nullptr : found->second;
  }
  for (const auto& child : children_)
    if (child->key == wanted) return child.get();
  return nullptr;
}

AttributeNode& AttributeNode::Append(std::string_view wanted) {
  if (children_.empty()) children_.reserve(kFirstCapacity);
  children_.push_back(std::make_unique<AttributeNode>(std::string(wanted)));
  AttributeNode& added = *children_.back();
  if (index_) {
    index_->emplace(added.key, &added);  // keeps the first child of an equal key
  } else if (children_.size() >= kIndexFrom) {
    index_ = std::make_unique<std::unordered_map<std::string_view, AttributeNode*>>();
    index_->reserve(children_.size() * 2);
    for (const auto& child : children_) index_->emplace(child->key, child.get());
  }
  return added;
}

const std::string& AttributeNode::ChildValue(std::string_view wanted) const {
  const AttributeNode* child = Child(wanted);
  return child ? child->value : fallback_;
}

AttributeNode& AttributeNode::ChildOrAppend(std::string_view wanted) {
  if (AttributeNode* child = Child(wanted)) return *child;
  return Append(wanted);
}

std::string& AttributeNode::SetAttribute(const std::string& childKey, const std::string& newValue) {
  AttributeNode& child = ChildOrAppend(childKey);
  child.value = newValue;
  return child.value;
}

// Splits at the first "."; "a." and "a" give the same head and an empty tail.
static bool SplitHead(std::string_view address, std::string_view& head, std::string_view& tail) {
  size_t dot = address.find('.');
  if (dot == std::string_view::npos) {
    head = address;
    tail = {};
    return false;
  }
  head = address.substr(0, dot);
  tail = address.substr(dot + 1);
  return true;
}

AttributeNode& AttributeNode::AddPath(std::string_view address, const std::string& newValue) {
  AttributeNode* node = this;
  std::string_view head, tail;
  for (;;) {
    SplitHead(address, head, tail);
    node = &node->ChildOrAppend(head);
    if (tail.empty()) break;
    address = tail;
  }
  node->value = newValue;
  return *node;
}

const AttributeNode* AttributeNode::FindAddress(std::string_view address) const {
  const AttributeNode* node = this;
  std::string_view head, tail;
  for (;;) {
    SplitHead(address, head, tail);
    node = node->Child(head);
    if (!node || tail.empty()) return node;
    address = tail;
  }
}

AttributeNode* AttributeNode::FindAddress(std::string_view address) {
  return const_cast<AttributeNode*>(std::as_const(*this).FindAddress(address));
}

void AttributeNode::DeleteChildren() {
  // Depth first with an explicit stack, so a very deep tree cannot exhaust the call stack.
  std::vector<std::unique_ptr<AttributeNode>> pending = std::move(children_);
  children_.clear();
  index_.reset();
  while (!pending.empty()) {
    std::unique_ptr<AttributeNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& grandchild : node->children_) pending.push_back(std::move(grandchild));
    node->children_.clear();
    node->index_.reset();
  }
}

DotTokenizer::DotTokenizer(std::string text, char separator)
    : text_(std::move(text)), separator_(separator) {}

const std::string& DotTokenizer::Next() {
  size_t p = static_cast<size_t>(start_) <= text_.size() ? text_.find(separator_, start_)
                                                         : std::string::npos;
  if (p != std::string::npos) {
    found_ = static_cast<int32_t>(p);
    token_ = text_.substr(start_, p - start_);
    rest_ = text_.substr(p + 1);
    start_ = found_ + 1;
    return token_;
  }
  found_ = -1;
  atEnd_ = true;
  if (wholeTextPending_) {
    token_ = text_;
    wholeTextPending_ = false;
  } else {
    token_.clear();
  }
  return token_;
}

}  // namespace engine
