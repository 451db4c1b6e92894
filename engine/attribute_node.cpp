#include "engine/attribute_node.h"

#include <functional>
#include <utility>

#include "engine/node_pool.h"

// Under the address sanitizer nodes come from the general heap, which checks every use.
#if defined(__SANITIZE_ADDRESS__)
#define TG_POOLED_NODES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TG_POOLED_NODES 0
#endif
#endif
#ifndef TG_POOLED_NODES
#define TG_POOLED_NODES 1
#endif

namespace engine {

const std::string AttributeNode::fallback_;
constinit const std::vector<std::unique_ptr<AttributeNode>> AttributeNode::noChildren_;

namespace {
constexpr size_t kIndexFrom = 32;  // children at which a node starts keeping its index
constexpr size_t kFirstCapacity = 12;  // a list item's attributes fit without regrowing
}

// Open addressing over one flat table of (hash, child): a lookup touches a child only when its
// hash matches, and adding a child allocates nothing until the table doubles. Children are only
// ever added or all deleted at once, so no slot is ever emptied again.
class AttributeNode::ChildIndex {
 public:
  explicit ChildIndex(const std::vector<std::unique_ptr<AttributeNode>>& children) {
    Grow(children.size() * 2);
    for (const auto& child : children) Add(*child);
  }

  AttributeNode* Find(std::string_view wanted) const {
    const size_t hash = Hash(wanted);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.node) return nullptr;
      if (slot.hash == hash && slot.node->key == wanted) return slot.node;
    }
  }

  // Room for `count` children without growing.
  void Reserve(size_t count) {
    if (count * 2 > slots_.size()) Grow(count * 2);
  }

  // Keeps the first child of an equal key: a later one is reached only by walking the children.
  void Add(AttributeNode& child) {
    if ((used_ + 1) * 2 > slots_.size()) Grow(slots_.size() * 2);
    const size_t hash = Hash(child.key);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (!slot.node) {
        slot = {hash, &child};
        ++used_;
        return;
      }
      if (slot.hash == hash && slot.node->key == child.key) return;
    }
  }

 private:
  struct Slot {
    size_t hash = 0;
    AttributeNode* node = nullptr;
  };

  static size_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

  // At least `wanted` slots, a power of two; the children already indexed move over.
  void Grow(size_t wanted) {
    size_t size = 64;
    while (size < wanted) size *= 2;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    mask_ = size - 1;
    for (const Slot& slot : old) {
      if (!slot.node) continue;
      size_t i = slot.hash & mask_;
      while (slots_[i].node) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

void* AttributeNode::operator new(size_t size) {
  if (!TG_POOLED_NODES || size != node_pool::BlockSize()) return ::operator new(size);
  return node_pool::Take();
}

void AttributeNode::operator delete(void* node, size_t size) {
  if (!TG_POOLED_NODES || size != node_pool::BlockSize()) return ::operator delete(node);
  node_pool::Give(node);
}

AttributeNode::ChildList::ChildList() = default;
AttributeNode::ChildList::~ChildList() = default;

AttributeNode::AttributeNode(std::string key) : key(std::move(key)) {}

AttributeNode::~AttributeNode() {
  if (children_) DeleteChildren();
}

AttributeNode::ChildList& AttributeNode::List() {
  if (!children_) children_ = std::make_unique<ChildList>();
  return *children_;
}

AttributeNode* AttributeNode::Child(std::string_view wanted) const {
  if (!children_) return nullptr;
  if (children_->index) return children_->index->Find(wanted);
  for (const auto& child : children_->nodes)
    if (child->key == wanted) return child.get();
  return nullptr;
}

AttributeNode& AttributeNode::Append(std::string_view wanted) {
  return AdoptChild(std::make_unique<AttributeNode>(std::string(wanted)));
}

AttributeNode& AttributeNode::AdoptChild(std::unique_ptr<AttributeNode> child) {
  ChildList& list = List();
  if (list.nodes.capacity() == 0) list.nodes.reserve(kFirstCapacity);
  list.nodes.push_back(std::move(child));
  AttributeNode& added = *list.nodes.back();
  if (list.index)
    list.index->Add(added);
  else if (list.nodes.size() >= kIndexFrom)
    list.index = std::make_unique<ChildIndex>(list.nodes);
  return added;
}

void AttributeNode::ReserveChildren(size_t count) {
  if (count <= Children().size()) return;
  ChildList& list = List();
  list.nodes.reserve(count);
  if (count < kIndexFrom) return;
  if (!list.index) list.index = std::make_unique<ChildIndex>(list.nodes);
  list.index->Reserve(count);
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

std::string& AttributeNode::AppendAttribute(std::string_view childKey, std::string newValue) {
  AttributeNode& child = Append(childKey);
  child.value = std::move(newValue);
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

std::vector<std::unique_ptr<AttributeNode>> AttributeNode::ReleaseChildren() {
  if (!children_) return {};
  std::vector<std::unique_ptr<AttributeNode>> released = std::move(children_->nodes);
  children_.reset();
  return released;
}

void AttributeNode::DeleteChildren() {
  if (!children_) return;
  // Depth first with an explicit stack, so a very deep tree cannot exhaust the call stack; leaves
  // (most nodes: an item's attributes) are freed at once instead of passing through the stack.
  std::vector<std::unique_ptr<AttributeNode>> pending = std::move(children_->nodes);
  children_.reset();
  while (!pending.empty()) {
    std::unique_ptr<AttributeNode> node = std::move(pending.back());
    pending.pop_back();
    if (!node->children_) continue;
    for (auto& grandchild : node->children_->nodes) {
      if (grandchild->children_)
        pending.push_back(std::move(grandchild));
      else
        grandchild.reset();
    }
    node->children_.reset();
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
