/*
 * Wraps typed values and the keys below a root, and builds the audio-CD autorun switch, the play
 * command and the release of the file associations on them. Key operations join the subkey to the
 * root in KeyPath, pass the full path to the store and turn its answer into 1 or 0. The free
 * routines use a default RegistryKey, so their key names lie below the classes root; those for the
 * play command and autorun check that the key exists before writing.
 */
#include "kom/registry.h"

#include <cstring>

namespace kom {

using platform::KeyValue;
using platform::ValueType;

RegistryValue RegistryValue::FromDword(uint32_t number) {
  return RegistryValue(KeyValue::Dword(number));
}

RegistryValue RegistryValue::FromText(const std::string& text, bool expand) {
  RegistryValue value(KeyValue::String(text));
  // Only the type changes; the bytes are those of a plain String.
  if (expand) value.value_.type = ValueType::ExpandString;
  return value;
}

RegistryValue RegistryValue::FromBytes(const void* bytes, size_t size) {
  // The explicit size keeps zero bytes inside the data.
  return RegistryValue(KeyValue::Binary(std::string(static_cast<const char*>(bytes), size)));
}

RegistryValue RegistryValue::FromTexts(const std::vector<std::string>& texts) {
  return RegistryValue(KeyValue::MultiString(texts));
}

uint32_t RegistryValue::GetDword() const {
  uint32_t number = 0;
  // The copy needs no alignment and ignores the type: DwordBigEndian bytes are not swapped.
  if (value_.data.size() >= 4) std::memcpy(&number, value_.data.data(), 4);  // as it stands
  return number;
}

const char* RegistryValue::GetString() const {
  switch (value_.type) {
    case ValueType::String:
    case ValueType::ExpandString:
    case ValueType::Link:
    case ValueType::MultiString:
      // For a MultiString, reading this as a C string shows the first text only. The pointer
      // belongs to the value and is good only until its data changes.
      return value_.data.empty() ? nullptr : value_.data.c_str();
    default:
      return nullptr;
  }
}

const uint8_t* RegistryValue::GetBinary() const {
  return value_.data.empty() ? nullptr : reinterpret_cast<const uint8_t*>(value_.data.data());
}

uint8_t* RegistryValue::Allocate(size_t size) {
  // The type stays as it was, so a caller that needs another one sets it with SetType.
  value_.data.assign(size, '\0');
  return reinterpret_cast<uint8_t*>(value_.data.data());
}

RegistryKey::RegistryKey(std::string root, platform::KeyStore& store)
    : root_(std::move(root)), store_(&store) {}

std::string RegistryKey::SetRoot(std::string root) {
  // After the swap the parameter holds the old root, which is the answer.
  std::swap(root, root_);
  return root;
}

std::string RegistryKey::KeyPath(const std::string& subkey) const {
  // An empty side adds no separator: the classes root with ".wav" gives "Software\Classes\.wav",
  // while an empty root gives ".wav" alone.
  if (root_.empty()) return subkey;
  return subkey.empty() ? root_ : root_ + "\\" + subkey;
}

int RegistryKey::ReadValue(const std::string& subkey, const std::string& name,
                           RegistryValue& value) const {
  auto stored = store_->GetValue(KeyPath(subkey), name);
  if (!stored) return 0;
  // Assigned only on success, so a failed read leaves the caller's value as it was.
  value = RegistryValue(*stored);
  return 1;
}

int RegistryKey::ReadDword(const std::string& subkey, const std::string& name,
                           uint32_t& number) const {
  RegistryValue value;
  // Data longer than four bytes is accepted and its first four are used; on failure `number` stays
  // untouched.
  if (!ReadValue(subkey, name, value) || value.Size() < 4 ||
      (value.Type() != ValueType::Dword && value.Type() != ValueType::DwordBigEndian))
    return 0;
  number = value.GetDword();
  return 1;
}

int RegistryKey::ReadBytes(const std::string& subkey, const std::string& name, void* buffer,
                           size_t size) const {
  RegistryValue value;
  if (!ReadValue(subkey, name, value)) return 0;
  ValueType type = value.Type();
  if ((type != ValueType::Binary && type != ValueType::ResourceList &&
       type != ValueType::FullResourceDescriptor) ||
      static_cast<size_t>(value.Size()) != size)
    return 0;
  // GetBinary answers null for empty data, so a matching size of 0 skips the copy and still
  // succeeds.
  if (size) std::memcpy(buffer, value.GetBinary(), size);
  return 1;
}

int RegistryKey::WriteValue(const std::string& subkey, const std::string& name,
                            const RegistryValue& value) {
  return store_->SetValue(KeyPath(subkey), name, value.Value()) ? 1 : 0;
}

int RegistryKey::WriteDword(const std::string& subkey, const std::string& name, uint32_t number) {
  return WriteValue(subkey, name, RegistryValue::FromDword(number));
}

int RegistryKey::WriteString(const std::string& subkey, const std::string& name,
                             const std::string& text) {
  return WriteValue(subkey, name, RegistryValue::FromText(text));
}

int RegistryKey::WriteBinary(const std::string& subkey, const std::string& name, const void* bytes,
                             size_t size) {
  return WriteValue(subkey, name, RegistryValue::FromBytes(bytes, size));
}

int RegistryKey::Delete(const std::string& subkey, const char* name) {
  // An empty name is not null: it deletes the default value and leaves the key, whereas null
  // removes the whole tree.
  if (name) return store_->DeleteValue(KeyPath(subkey), name) ? 1 : 0;
  return store_->DeleteTree(KeyPath(subkey)) ? 1 : 0;
}

int RegistryKey::CountEntries(const std::string& subkey, int& subkeys, int& values) const {
  auto counts = store_->CountEntries(KeyPath(subkey));
  subkeys = counts ? static_cast<int>(counts->subkeys) : 0;
  values = counts ? static_cast<int>(counts->values) : 0;
  // A key that exists but is empty answers 0 just like a missing one.
  return subkeys != 0 || values != 0 ? 1 : 0;
}

int RegistryKey::Connect(const char*, const std::string&) { return 0; }

int RegistryKey::OnValue(const std::string&, const std::string&, const RegistryValue&, int) {
  return 0;
}

int RegistryKey::OnKey(const std::string&, int) { return 0; }

int RegistryKey::Enumerate(const char* subkey, int flags) {
  return Walk(subkey ? subkey : "", flags, 0);
}

// Goes depth first: a key's values, then each subkey followed at once by its own contents. `path`
// stays relative to the root for the callbacks, while `key` is the full path for the store. With
// kKeys, walking "AudioCD" that holds shell\play\command calls OnKey with "shell" at depth 0,
// "play" at 1 and "command" at 2.
int RegistryKey::Walk(const std::string& path, int flags, int depth) {
  std::string key = KeyPath(path);
  if (!store_->KeyExists(key)) return 0;
  if (flags & kValues) {
    for (size_t i = 0; auto entry = store_->EnumValue(key, i); ++i)
      if (!OnValue(path, entry->name, RegistryValue(entry->value), depth)) return 0;
  }
  for (size_t i = 0; auto name = store_->EnumKey(key, i); ++i) {
    if ((flags & kKeys) && !OnKey(*name, depth)) return 0;
    // A 0 from any depth passes up through every level and ends the whole walk, not just this
    // branch.
    if (!Walk(path.empty() ? *name : path + "\\" + *name, flags, depth + 1)) return 0;
  }
  return 1;
}

}  // namespace kom

namespace {

using kom::kAutoRunKey;
using kom::RegistryKey;
using kom::RegistryValue;

// What a read of a default value into a 1000-byte buffer can take.
constexpr int kDefaultValueBuffer = 1000;

// Sets the default value of `subkey` (below the classes root) to `data` as a String of exactly
// those bytes; the key is opened, never created. 0, or -1 when the key is missing or the write
// fails.
int32_t WriteDefaultText(const std::string& subkey, const std::string& data) {
  if (!platform::KeyStore::User().KeyExists(kom::kClassesRoot + "\\" + subkey)) return -1;
  // Built directly because FromText counts a terminating zero: "play" is stored here as four
  // bytes, not five.
  RegistryValue value(platform::KeyValue{platform::ValueType::String, data});
  return RegistryKey().WriteValue(subkey, "", value) ? 0 : -1;
}

int32_t WriteAutoRun(const std::string& data) { return WriteDefaultText(kAutoRunKey, data); }

}  // namespace

namespace kom {

int ReadAudioCdPlayCommand(std::string& command) {
  RegistryValue value;
  // The limit applies to the raw size, before the text is cut at a zero; on failure `command` is
  // left alone.
  if (!RegistryKey().ReadValue(kPlayCommandKey, "", value) || value.Size() > kDefaultValueBuffer)
    return -1;
  const std::string& data = value.Value().data;
  // Stored text may or may not carry its zero. Without one, find gives npos and substr takes
  // everything.
  command = data.substr(0, data.find('\0'));
  return 0;
}

int WriteAudioCdPlayCommand(const std::string& command) {
  return WriteDefaultText(kPlayCommandKey, command);  // the zero not counted
}

}  // namespace kom

extern "C" {

int32_t EnableAudioCdAutoStart(void) { return WriteAutoRun("play"); }  // the zero not counted

int32_t DisableAudioCdAutoStart(void) {
  // The answer describes the value before the switch: 2 when it could not be read, 1 when its
  // first byte is not zero, 0 when it is empty or starts with a zero. It must be read before the
  // write below replaces it.
  int32_t state = 2;
  RegistryValue old;
  // The old value is read as into a 1000-byte buffer: a longer one counts as unreadable.
  if (RegistryKey().ReadValue(kAutoRunKey, "", old) && old.Size() <= kDefaultValueBuffer)
    state = (old.Size() > 0 && old.GetBinary()[0] != 0) ? 1 : 0;
  // Stores one zero byte, which a later call reads as state 0, while "play" reads as 1. A failed
  // write answers -1 whatever the old state was.
  if (WriteAutoRun(std::string(1, '\0')) != 0) return -1;
  return state;
}

int32_t ADeReg(void) {
  using Keys = kom::FileAssociationKeys;
  RegistryKey classes;
  for (const char* extension : Keys::kExtensions) {
    RegistryValue previous;
    if (classes.ReadValue(extension, Keys::kPreviousOwner, previous)) {
      // The previous owner is written back with its own type before its record is deleted; the
      // other order would lose it if the routine stopped in between.
      classes.WriteValue(extension, "", previous);
      classes.Delete(extension, Keys::kPreviousOwner);
    } else {
      // An extension with no recorded owner is given to "SoundRec".
      classes.WriteString(extension, "", "SoundRec");
    }
  }
  // The null name removes the file class with everything below it.
  classes.Delete(Keys::kFileClass, nullptr);
  return 1;
}

}  // extern "C"
