// The key store: our stand-in for the registry. Keys are paths of names joined by '\', compared
// without regard to case; each key holds named values (the empty name is the default value) of
// the registry's types. The store is one text file; every read loads it under a shared lock and
// every change is written to a temporary file and renamed over it under an exclusive lock, so
// several processes may use one store and a cut-off save leaves the old file whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The registry's value types, with their numbers.
enum class ValueType : uint32_t {
  None = 0,
  String = 1,
  ExpandString = 2,
  Binary = 3,
  Dword = 4,
  DwordBigEndian = 5,
  Link = 6,
  MultiString = 7,
  ResourceList = 8,
  FullResourceDescriptor = 9,
};

// A value as the registry keeps it: a type and its raw bytes.
struct KeyValue {
  ValueType type = ValueType::None;
  std::string data;

  // Text with its terminating zero counted in the data, as the registry stores it.
  static KeyValue String(std::string_view text);
  static KeyValue Dword(uint32_t number);  // 4 bytes, little-endian
  static KeyValue Binary(std::string_view bytes);
  // Each text with its zero, then one more zero; no texts give two zeros.
  static KeyValue MultiString(const std::vector<std::string>& texts);
  bool operator==(const KeyValue&) const = default;
};

struct NamedValue {
  std::string name;
  KeyValue value;
};

struct KeyCounts {
  size_t subkeys = 0;
  size_t values = 0;
};

class KeyStore {
 public:
  // The user's store: "keys.txt" in the config folder.
  static KeyStore& User();
  explicit KeyStore(std::string path);

  const std::string& Path() const { return path_; }

  // Open without create: does the key exist? The empty path is the root and always exists.
  bool KeyExists(std::string_view key) const;
  // Creates the key and its missing parents (existing ones are kept).
  bool CreateKey(std::string_view key);

  std::optional<KeyValue> GetValue(std::string_view key, std::string_view name) const;
  // Creates the key when needed; replaces a value of the same name (any case) in place.
  bool SetValue(std::string_view key, std::string_view name, const KeyValue& value);
  bool DeleteValue(std::string_view key, std::string_view name);

  // A text value (String, ExpandString or Link) up to its first zero.
  std::optional<std::string> GetString(std::string_view key, std::string_view name) const;
  bool SetString(std::string_view key, std::string_view name, std::string_view text);
  // A Dword value (its first four bytes, little-endian).
  std::optional<uint32_t> GetDword(std::string_view key, std::string_view name) const;
  bool SetDword(std::string_view key, std::string_view name, uint32_t number);
  std::optional<std::string> GetBinary(std::string_view key, std::string_view name) const;
  bool SetBinary(std::string_view key, std::string_view name, std::string_view bytes);
  std::optional<std::vector<std::string>> GetMultiString(std::string_view key,
                                                         std::string_view name) const;
  bool SetMultiString(std::string_view key, std::string_view name,
                      const std::vector<std::string>& texts);

  // Deletes a key that has no subkeys (false when it has some, is missing or is the root).
  bool DeleteKey(std::string_view key);
  // Deletes a key with everything below it (false when it is missing or is the root).
  bool DeleteTree(std::string_view key);

  // The name of subkey `index` (in case-insensitive name order), or of value `index`
  // (in the order the values were made); nullopt past the end or for a missing key.
  std::optional<std::string> EnumKey(std::string_view key, size_t index) const;
  std::optional<NamedValue> EnumValue(std::string_view key, size_t index) const;
  std::optional<KeyCounts> CountEntries(std::string_view key) const;

  struct Node;

 private:
  void Read(const std::function<void(const Node&)>& reader) const;
  bool Modify(const std::function<bool(Node&)>& change);

  std::string path_;
};

// Case-insensitive comparison of key and value names (ASCII letters, as the registry folds).
bool SameName(std::string_view a, std::string_view b);

}  // namespace platform
