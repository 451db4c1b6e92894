/*
 * Keeps a tree of named keys and typed values in one text file. The tree is built anew from the
 * file for each operation and dropped afterwards, so nothing is cached between calls. Lookups go
 * through Read, which loads the tree under a shared lock and hands it to a callback that has to
 * copy out what it wants. Changes go through Modify, which holds an exclusive lock across load,
 * change and save, and saves only when its callback returns true. The typed accessors just convert
 * to and from raw bytes on top of GetValue and SetValue.
 */
#include "platform/places/key_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "platform/files/percent_escape.h"
#include "platform/places/places.h"
#include "platform/files/file_lock.h"
#include "platform/files/text_file.h"

namespace platform {

// One key while the file is in memory. A parent owns its children through unique_ptr, so a Node
// pointer stays good when siblings are inserted, but not once its key or a parent of it is erased.
struct KeyStore::Node {
  std::string name;
  std::vector<NamedValue> values;
  std::vector<std::unique_ptr<Node>> children;  // kept in case-insensitive name order
};

using Node = KeyStore::Node;

namespace {

constexpr std::string_view kHeader = "tunegarden key store 1";

// Folds A to Z only, whatever the locale. Other bytes pass unchanged, so two names that differ in
// the case of a non-ASCII letter are two different names.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds as SameName does, so that order and equality agree: "Beta" sorts after "alpha" although
// 'B' is the smaller byte.
bool NameBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

// Empty parts are dropped, so leading, trailing and doubled separators make no difference:
// "\A\\B\" gives A and B. A key without parts stands for the root.
std::vector<std::string> SplitKey(std::string_view key) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : key) {
    if (c == '\\') {
      if (!current.empty()) parts.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is emptied before it collects the next
      // name.
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

// The node's const does not reach through unique_ptr, so this one search serves both the reading
// and the changing callers.
Node* Child(const Node& node, std::string_view name) {
  for (auto& child : node.children)
    if (SameName(child->name, name)) return child.get();
  return nullptr;
}

// Stops with null at the first part that is missing and never makes a key; an empty key returns
// the root itself.
const Node* Find(const Node& root, std::string_view key) {
  const Node* node = &root;
  for (const auto& part : SplitKey(key)) {
    node = Child(*node, part);
    if (!node) return nullptr;
  }
  return node;
}

// The cast only takes back the const that the inner call added; the caller's root was mutable to
// begin with.
Node* Find(Node& root, std::string_view key) {
  return const_cast<Node*>(Find(static_cast<const Node&>(root), key));
}

// Walks down from the root, reusing each part that exists and making the rest. The first spelling
// stays: asking for "audio" where "Audio" exists returns "Audio" unrenamed.
Node& Create(Node& root, std::string_view key) {
  Node* node = &root;
  for (auto& part : SplitKey(key)) {
    Node* child = Child(*node, part);
    if (!child) {
      auto made = std::make_unique<Node>();
      made->name = part;
      // Going in before the first child that sorts later keeps the order EnumKey counts by. With
      // alpha and Gamma present, Beta stops at Gamma and lands at index 1.
      auto at = std::find_if(node->children.begin(), node->children.end(),
                             [&](const auto& c) { return NameBefore(part, c->name); });
      child = node->children.insert(at, std::move(made))->get();
    }
    node = child;
  }
  return *node;
}

// Gives end() when no value has the name. The iterator is lost as soon as a value is added to or
// erased from the node.
std::vector<NamedValue>::iterator FindValue(Node& node, std::string_view name) {
  return std::find_if(node.values.begin(), node.values.end(),
                      [&](const NamedValue& v) { return SameName(v.name, name); });
}

// Removes the key at `key` from its parent; `only_empty` refuses a key with subkeys.
bool Remove(Node& root, std::string_view key, bool only_empty) {
  auto parts = SplitKey(key);
  // The root has no parent to be erased from, so it can't be removed.
  if (parts.empty()) return false;
  std::string last = parts.back();
  parts.pop_back();
  Node* parent = &root;
  for (const auto& part : parts)
    if (!(parent = Child(*parent, part))) return false;
  auto it = std::find_if(parent->children.begin(), parent->children.end(),
                         [&](const auto& c) { return SameName(c->name, last); });
  if (it == parent->children.end() || (only_empty && !(*it)->children.empty())) return false;
  // Erasing the owning pointer frees the key's values and everything below it as well.
  parent->children.erase(it);
  return true;
}

// --- the file: a header line, then "key :<path>" and "value <type> <hex|-> :<name>" lines ---

std::string Escape(std::string_view text) {
  return PercentEscape(text, EscapeSet::KeepNonAscii);
}

std::optional<std::string> Unescape(std::string_view text) {
  return PercentUnescape(text, EscapeSet::KeepNonAscii);
}

// No bytes are written as "-" because ParseLine finds the fields by the spaces between them, and a
// blank field would be easy to lose.
std::string ToHex(std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  if (bytes.empty()) return "-";
  std::string out;
  // Unsigned, since a byte above 0x7f held in a signed char would shift to a negative index.
  for (unsigned char c : bytes) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// Undoes ToHex: "4f" gives 4 * 16 + 15 = 79. An odd length or one bad digit refuses the whole
// text.
std::optional<std::string> FromHex(std::string_view text) {
  if (text == "-") return std::string();
  if (text.size() % 2) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

// A key line comes before its values, because ParseLine gives each value to the last key read. It
// is written even for a key without values, so empty keys survive a save. The root's own values
// come first with no key line, which matches Load starting at the root.
void Write(const Node& node, const std::string& path, std::string& out) {
  if (!path.empty()) out += "key :" + Escape(path) + "\r\n";
  for (const auto& v : node.values)
    out += "value " + std::to_string(static_cast<uint32_t>(v.value.type)) + " " +
           ToHex(v.value.data) + " :" + Escape(v.name) + "\r\n";
  for (const auto& child : node.children)
    Write(*child, path.empty() ? child->name : path + "\\" + child->name, out);
}

// One line into the tree; false for a line that cannot be understood.
bool ParseLine(const std::string& line, Node& root, Node*& current) {
  if (line.rfind("key :", 0) == 0) {
    auto path = Unescape(std::string_view(line).substr(5));
    if (!path || SplitKey(*path).empty()) return false;
    current = &Create(root, *path);
    return true;
  }
  if (line.rfind("value ", 0) != 0) return false;
  // For "value 4 01000000 :Volume" the type starts at 6, type_end is 7, data_end is 16 and the
  // name starts at 18. A missing first space carries npos on to the test below.
  auto type_end = line.find(' ', 6);
  auto data_end = type_end == std::string::npos ? type_end : line.find(' ', type_end + 1);
  if (data_end == std::string::npos || line.compare(data_end, 2, " :") != 0) return false;
  unsigned long type = 0;
  try {
    // Throws when there are no digits or the number doesn't fit, hence the catch.
    type = std::stoul(line.substr(6, type_end - 6));
  } catch (...) {
    return false;
  }
  auto data = FromHex(std::string_view(line).substr(type_end + 1, data_end - type_end - 1));
  auto name = Unescape(std::string_view(line).substr(data_end + 2));
  // Where unsigned long has 64 bits, a larger number would be cut silently by the cast to
  // ValueType, so it is refused first.
  if (!data || !name || type > 0xffffffffUL) return false;
  // A repeated name replaces the earlier value, so a key never holds two values that SameName
  // calls equal.
  auto it = FindValue(*current, *name);
  KeyValue value{static_cast<ValueType>(type), *data};
  if (it != current->values.end()) it->value = value;
  else current->values.push_back({*name, value});
  return true;
}

// Loads the store; a missing file is an empty store, a bad line is skipped with a note.
// A store that exists but cannot be read is an error (a change must never overwrite it).
bool Load(const std::string& path, Node& root) {
  auto bytes = ReadFile(path);
  if (!bytes) {
    struct stat st {};
    // Only a file that is surely absent counts as an empty store. Any other failure returns false,
    // which makes Modify give up before it writes.
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  }
  auto lines = SplitLines(*bytes);
  Node* current = &root;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The header is skipped only as the first line and isn't required; a file without it is parsed
    // from its first line on.
    if (i == 0 && lines[0] == kHeader) continue;
    if (lines[i].empty()) continue;
    if (!ParseLine(lines[i], root, current))
      std::fprintf(stderr, "tunegarden: key store %s: line %zu not understood, skipped\n",
                   path.c_str(), i + 1);
  }
  return true;
}

std::string Serialise(const Node& root) {
  std::string out(kHeader);
  out += "\r\n";
  Write(root, "", out);
  return out;
}

std::string ParentFolder(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

// The size test must come first: std::equal is given no end for b and would read past a shorter
// one.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

KeyValue KeyValue::String(std::string_view text) {
  std::string data(text);
  data.push_back('\0');
  return {ValueType::String, data};
}

// Lowest byte first, whatever the machine's own order: 258 (0x102) becomes 02 01 00 00.
KeyValue KeyValue::Dword(uint32_t number) {
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((number >> (8 * i)) & 0xff);
  return {ValueType::Dword, data};
}

KeyValue KeyValue::Binary(std::string_view bytes) { return {ValueType::Binary, std::string(bytes)}; }

// "a" and "bc" give the six bytes a 0 b c 0 0.
KeyValue KeyValue::MultiString(const std::vector<std::string>& texts) {
  std::string data;
  for (const auto& text : texts) {
    data += text;
    data.push_back('\0');
  }
  if (texts.empty()) data.push_back('\0');
  data.push_back('\0');
  return {ValueType::MultiString, data};
}

KeyStore& KeyStore::User() {
  static KeyStore store(Places::Get().ConfigFolder() + "/keys.txt");
  return store;
}

// Opening the store clears what killed saves left, as every later save does.
KeyStore::KeyStore(std::string path) : path_(std::move(path)) { RemoveAbandonedOutputsOf(path_); }

// The lock sits on a file of its own because a save replaces the store by rename, and a lock on
// the store would stay with the old file. When the lock can't be opened, reading goes on without
// it. The reader must not keep pointers into the tree, which dies on return.
void KeyStore::Read(const std::function<void(const Node&)>& reader) const {
  FileLock lock(path_ + ".lock");
  if (lock.IsOpen()) lock.Lock(FileLock::Mode::Shared);
  Node root;
  Load(path_, root);
  reader(root);
}

bool KeyStore::Modify(const std::function<bool(Node&)>& change) {
  // The folder has to exist before the lock file can be made in it.
  MakeFolders(ParentFolder(path_), 0700);
  FileLock lock(path_ + ".lock");
  // Taken before the load, so that no other process can save between our load and our write and
  // have its change lost.
  if (!lock.Lock(FileLock::Mode::Exclusive)) return false;
  Node root;
  // A change that answers false, such as deleting a value that isn't there, leaves the file
  // untouched.
  if (!Load(path_, root) || !change(root)) return false;
  return WriteFileAtomic(path_, Serialise(root));
}

bool KeyStore::KeyExists(std::string_view key) const {
  bool found = false;
  Read([&](const Node& root) { found = Find(root, key) != nullptr; });
  return found;
}

bool KeyStore::CreateKey(std::string_view key) {
  return Modify([&](Node& root) {
    Create(root, key);
    return true;
  });
}

std::optional<KeyValue> KeyStore::GetValue(std::string_view key, std::string_view name) const {
  std::optional<KeyValue> result;
  Read([&](const Node& root) {
    // Copied out here because the tree is gone once Read returns.
    if (const Node* node = Find(root, key))
      for (const auto& v : node->values)
        if (SameName(v.name, name)) result = v.value;
  });
  return result;
}

bool KeyStore::SetValue(std::string_view key, std::string_view name, const KeyValue& value) {
  return Modify([&](Node& root) {
    Node& node = Create(root, key);
    auto it = FindValue(node, name);
    if (it != node.values.end()) it->value = value;
    else node.values.push_back({std::string(name), value});
    return true;
  });
}

bool KeyStore::DeleteValue(std::string_view key, std::string_view name) {
  return Modify([&](Node& root) {
    // Find rather than Create, so that a failed delete doesn't leave a new key behind.
    Node* node = Find(root, key);
    if (!node) return false;
    auto it = FindValue(*node, name);
    if (it == node->values.end()) return false;
    node->values.erase(it);
    return true;
  });
}

std::optional<std::string> KeyStore::GetString(std::string_view key, std::string_view name) const {
  auto value = GetValue(key, name);
  if (!value || (value->type != ValueType::String && value->type != ValueType::ExpandString &&
                 value->type != ValueType::Link))
    return std::nullopt;
  // Without a zero, find gives npos and substr takes all the data.
  return value->data.substr(0, value->data.find('\0'));
}

bool KeyStore::SetString(std::string_view key, std::string_view name, std::string_view text) {
  return SetValue(key, name, KeyValue::String(text));
}

std::optional<uint32_t> KeyStore::GetDword(std::string_view key, std::string_view name) const {
  auto value = GetValue(key, name);
  if (!value || value->type != ValueType::Dword || value->data.size() < 4) return std::nullopt;
  uint32_t number = 0;
  // Runs from the highest byte down: 02 01 00 00 gives 0, 0, 1, then 1 * 256 + 2 = 258. The
  // unsigned cast stops bytes above 0x7f from setting the upper bits.
  for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(value->data[i]);
  return number;
}

bool KeyStore::SetDword(std::string_view key, std::string_view name, uint32_t number) {
  return SetValue(key, name, KeyValue::Dword(number));
}

std::optional<std::string> KeyStore::GetBinary(std::string_view key, std::string_view name) const {
  auto value = GetValue(key, name);
  if (!value || value->type != ValueType::Binary) return std::nullopt;
  return value->data;
}

bool KeyStore::SetBinary(std::string_view key, std::string_view name, std::string_view bytes) {
  return SetValue(key, name, KeyValue::Binary(bytes));
}

std::optional<std::vector<std::string>> KeyStore::GetMultiString(std::string_view key,
                                                                 std::string_view name) const {
  auto value = GetValue(key, name);
  if (!value || value->type != ValueType::MultiString) return std::nullopt;
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < value->data.size()) {
    size_t end = value->data.find('\0', start);
    // A last text without its zero still counts, up to the end of the data.
    if (end == std::string::npos) end = value->data.size();
    if (end == start) break;  // the empty text that ends the list
    texts.push_back(value->data.substr(start, end - start));
    start = end + 1;
  }
  return texts;
}

bool KeyStore::SetMultiString(std::string_view key, std::string_view name,
                              const std::vector<std::string>& texts) {
  return SetValue(key, name, KeyValue::MultiString(texts));
}

bool KeyStore::DeleteKey(std::string_view key) {
  return Modify([&](Node& root) { return Remove(root, key, true); });
}

bool KeyStore::DeleteTree(std::string_view key) {
  return Modify([&](Node& root) { return Remove(root, key, false); });
}

// Each call loads the store again, so an index holds only until the next change: after a subkey is
// deleted, the later ones move down by one.
std::optional<std::string> KeyStore::EnumKey(std::string_view key, size_t index) const {
  std::optional<std::string> result;
  Read([&](const Node& root) {
    const Node* node = Find(root, key);
    if (node && index < node->children.size()) result = node->children[index]->name;
  });
  return result;
}

std::optional<NamedValue> KeyStore::EnumValue(std::string_view key, size_t index) const {
  std::optional<NamedValue> result;
  Read([&](const Node& root) {
    const Node* node = Find(root, key);
    if (node && index < node->values.size()) result = node->values[index];
  });
  return result;
}

// A missing key gives nullopt, while an existing empty key gives two zeros.
std::optional<KeyCounts> KeyStore::CountEntries(std::string_view key) const {
  std::optional<KeyCounts> result;
  Read([&](const Node& root) {
    if (const Node* node = Find(root, key)) result = KeyCounts{node->children.size(), node->values.size()};
  });
  return result;
}

}  // namespace platform
