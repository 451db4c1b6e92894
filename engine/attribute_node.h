// The attribute tree: keyed nodes with a text value and ordered children, reached by dotted
// addresses such as "Button.B_Play.Visible". Keys compare byte for byte; nothing is trimmed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AttributeNode {
 public:
  explicit AttributeNode(std::string key = {});
  ~AttributeNode();  // frees the subtree without deep recursion
  AttributeNode(const AttributeNode&) = delete;
  AttributeNode& operator=(const AttributeNode&) = delete;
  // Nodes come from a pool of their own (node_pool.h): fills make and free them by the thousand.
  static void* operator new(size_t size);
  static void operator delete(void* node, size_t size);

  // Sets the direct child's value, appending the child when missing; "." is part of the key.
  std::string& SetAttribute(const std::string& key, const std::string& value);
  // Appends a child with that key and value without looking for one already there: only for a
  // node known to have no child of that key, such as an item being filled for the first time.
  std::string& AppendAttribute(std::string_view key, std::string value);
  // Appends a node made apart (on any thread, used by none since) as the last child, without
  // looking for a child of its key: only for a node known to have none.
  AttributeNode& AdoptChild(std::unique_ptr<AttributeNode> child);
  // Walks the address, appending missing nodes, and sets the last node's value.
  AttributeNode& AddPath(std::string_view address, const std::string& value);
  // The node at the end of the address, or null; creates nothing.
  AttributeNode* FindAddress(std::string_view address);
  const AttributeNode* FindAddress(std::string_view address) const;
  // The first direct child with that key, or null.
  AttributeNode* Child(std::string_view key) const;
  // The value of the direct child with that key, or the shared empty fallback.
  const std::string& ChildValue(std::string_view key) const;
  // Deletes every descendant; key and value stay.
  void DeleteChildren();
  // Takes every child out in order, leaving none; the caller frees them (on any thread).
  std::vector<std::unique_ptr<AttributeNode>> ReleaseChildren();
  // Makes room for `count` children in all, so a fill that knows its size does not regrow.
  void ReserveChildren(size_t count);

  std::string key;  // fixed once the node is a child: the parent's index points into it
  std::string value;
  const std::vector<std::unique_ptr<AttributeNode>>& Children() const {
    return children_ ? children_->nodes : noChildren_;
  }

 private:
  class ChildIndex;
  // The children in order and, once there are many, their index. Only a node with children has
  // one: most nodes of a tree are leaves (an item's attributes), which stay small without it.
  struct ChildList {
    ChildList();
    ~ChildList();
    std::vector<std::unique_ptr<AttributeNode>> nodes;
    // First child by key, kept once a node has many children, so filling a node of thousands of
    // items stays linear; small nodes scan, which is cheaper for them.
    std::unique_ptr<ChildIndex> index;
  };
  AttributeNode& ChildOrAppend(std::string_view key);
  AttributeNode& Append(std::string_view key);
  ChildList& List();  // made when first needed
  static const std::string fallback_;  // what a missing attribute reads as
  static const std::vector<std::unique_ptr<AttributeNode>> noChildren_;  // a leaf's children
  std::unique_ptr<ChildList> children_;
};

// Cuts a text at a one-character separator, one component per Next().
class DotTokenizer {
 public:
  explicit DotTokenizer(std::string text, char separator = '.');
  // The next component; once no separator is left, the whole text once, then empty texts.
  const std::string& Next();

  const std::string& Token() const { return token_; }
  const std::string& Rest() const { return rest_; }
  bool AtEnd() const { return atEnd_; }

 private:
  std::string text_;
  std::string token_;
  std::string rest_;
  int32_t found_ = -1;
  int32_t start_ = 0;
  bool atEnd_ = false;
  char separator_;
  bool wholeTextPending_ = true;
};

}  // namespace engine
