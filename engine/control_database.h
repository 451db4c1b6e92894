// An in-memory control database: a tree of AttributeNode with a name (the root's key), a
// section put in front of every address, and a prefix for the control-relative calls.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/attribute_node.h"

namespace engine {

// A read error of a database file; the caller decides (retry, give up the file).
struct DatabaseReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A cursor over the children of one node, in their order.
class NodeIterator {
 public:
  NodeIterator(std::string base, AttributeNode* parent);
  bool AtEnd() const;
  void Next();

  std::string base;         // the address asked for, prefix included, section left out
  std::string fullAddress;  // base + "." + key; empty at the end
  std::string key;
  std::string value;

 private:
  void Load();
  AttributeNode* parent_;
  size_t position_ = 0;
};

class ControlDatabase {
 public:
  ControlDatabase() = default;
  ControlDatabase(const ControlDatabase&) = delete;
  ControlDatabase& operator=(const ControlDatabase&) = delete;
  ControlDatabase(ControlDatabase&&) = default;
  ControlDatabase& operator=(ControlDatabase&&) = default;

  // A fresh root keyed by the name (the previous tree is released); empties the prefix.
  void Init(const std::string& name, const std::string& section);
  // The section, "." and the address (either alone when the other is empty).
  std::string FullKey(const std::string& address) const;
  // The prefix becomes text + "."; the empty text empties it.
  void SetPrefix(const std::string& text);

  std::string Get(const std::string& address) const;          // prefix + address
  std::string GetAbsolute(const std::string& address) const;  // no prefix
  void Set(const std::string& address, const std::string& value);          // prefix + address
  void SetAbsolute(const std::string& address, const std::string& value);  // no prefix
  NodeIterator Children(const std::string& address);  // prefix + address
  // The node at the full address (no prefix); null for an empty full address.
  AttributeNode* Find(const std::string& address) const;
  // Files every section that has a Typ attribute into target as Type.Name.<leaves>.
  // Throws DatabaseReadError for a Typ outside every section or directly in a top-level one.
  void CopyTypedSections(ControlDatabase& target) const;

  const std::string& Name() const { return name_; }
  const std::string& Section() const { return section_; }
  const std::string& Prefix() const { return prefix_; }
  AttributeNode* Root() const { return root_.get(); }

 private:
  std::string name_;
  std::string section_;
  std::unique_ptr<AttributeNode> root_;
  std::string prefix_;
};

}  // namespace engine
