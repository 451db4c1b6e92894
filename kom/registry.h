// Two small registry classes on the key store: RegistryValue (a typed value that owns its bytes)
// and RegistryKey (operations on the keys below a root, with an enumeration whose callbacks a
// subclass overrides). The autorun switch and ADeReg of zrt_kom.h are built on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kom/zrt_kom.h"
#include "platform/places/key_store.h"

namespace kom {

// The roots of the registry, as key paths in the user's key store.
inline const std::string kClassesRoot = "Software\\Classes";
inline const std::string kCurrentUser = "";

// The key of the audio-CD autorun switch and its values, below the classes root.
inline const std::string kAutoRunKey = "AudioCD\\shell";
// The key whose default value is the command that plays an audio CD.
inline const std::string kPlayCommandKey = "AudioCD\\shell\\play\\command";

// The file associations of the system, below the classes root: the extensions it takes over,
// the value in which each keeps its previous owner, and the system's own file class.
struct FileAssociationKeys {
  static constexpr const char* kExtensions[] = {".wav", ".mp3"};
  static constexpr const char* kPreviousOwner = "TunegardenUnRegister";
  static constexpr const char* kFileClass = "Tunegarden.File";
};

// The audio-CD play command (nothing calls these): 0, or -1 when the key is missing, the value
// is unreadable or longer than 1000 bytes, or the write fails. The key is never created.
int ReadAudioCdPlayCommand(std::string& command);
int WriteAudioCdPlayCommand(const std::string& command);

class RegistryValue {
 public:
  RegistryValue() = default;
  explicit RegistryValue(platform::KeyValue value) : value_(std::move(value)) {}
  static RegistryValue FromDword(uint32_t number);
  // String (ExpandString on request); the terminating zero counts in the size.
  static RegistryValue FromText(const std::string& text, bool expand = false);
  static RegistryValue FromBytes(const void* bytes, size_t size);  // Binary
  static RegistryValue FromTexts(const std::vector<std::string>& texts);  // MultiString

  uint32_t GetDword() const;                // the first four bytes; 0 when shorter
  const char* GetString() const;            // the data of a text type; null otherwise or empty
  const uint8_t* GetBinary() const;         // the data; null when empty
  platform::ValueType Type() const { return value_.type; }
  void SetType(platform::ValueType type) { value_.type = type; }
  int Size() const { return static_cast<int>(value_.data.size()); }
  uint8_t* Allocate(size_t size);           // drops the old data, gives `size` zero bytes
  void Free() { value_.data.clear(); }
  const platform::KeyValue& Value() const { return value_; }

 private:
  platform::KeyValue value_;
};

class RegistryKey {
 public:
  explicit RegistryKey(std::string root = kClassesRoot,
                       platform::KeyStore& store = platform::KeyStore::User());
  RegistryKey(const RegistryKey&) = default;
  virtual ~RegistryKey() = default;

  std::string SetRoot(std::string root);  // answers the old root
  const std::string& Root() const { return root_; }

  // Results: 1 success, 0 failure. `name` "" is the default value.
  int ReadValue(const std::string& subkey, const std::string& name, RegistryValue& value) const;
  int ReadDword(const std::string& subkey, const std::string& name, uint32_t& number) const;
  // Copies Binary, ResourceList or FullResourceDescriptor data of exactly `size` bytes.
  int ReadBytes(const std::string& subkey, const std::string& name, void* buffer, size_t size) const;
  int WriteValue(const std::string& subkey, const std::string& name, const RegistryValue& value);
  int WriteDword(const std::string& subkey, const std::string& name, uint32_t number);
  int WriteString(const std::string& subkey, const std::string& name, const std::string& text);
  int WriteBinary(const std::string& subkey, const std::string& name, const void* bytes, size_t size);
  // `name` given: deletes that value. Null: deletes the subkey with everything below it.
  int Delete(const std::string& subkey, const char* name);
  // Numbers of subkeys and values (0 when the key is missing); 1 when either is not 0.
  int CountEntries(const std::string& subkey, int& subkeys, int& values) const;
  // There is no other computer's registry to reach: 0, and the root stays.
  int Connect(const char* machine, const std::string& root);

  enum EnumerateFlags { kValues = 1, kKeys = 2 };
  // Walks the subkey (null: the root) and everything below it, calling OnValue for each value
  // (flag kValues) and OnKey for each subkey (flag kKeys) before descending into it. 1 when the
  // walk completed; 0 when a callback answered 0 or a key is missing.
  int Enumerate(const char* subkey, int flags);

 protected:
  virtual int OnValue(const std::string& path, const std::string& name, const RegistryValue& value,
                      int depth);
  virtual int OnKey(const std::string& name, int depth);

 private:
  std::string KeyPath(const std::string& subkey) const;
  int Walk(const std::string& path, int flags, int depth);

  std::string root_;
  platform::KeyStore* store_;
};

}  // namespace kom
