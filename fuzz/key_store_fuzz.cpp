// The key store's file: every key and value is read back, and one change is written and read.
#include <functional>

#include "fuzz/fuzz_support.h"
#include "platform/places/key_store.h"

namespace {

void Walk(const platform::KeyStore& store, const std::string& key, int depth) {
  for (size_t i = 0; auto value = store.EnumValue(key, i); ++i) store.GetValue(key, value->name);
  if (depth > 8) return;
  for (size_t i = 0; auto sub = store.EnumKey(key, i); ++i)
    Walk(store, key.empty() ? *sub : key + "\\" + *sub, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::KeyStore store(fuzz::InputFile(data, size, "keys.txt"));
  Walk(store, "", 0);
  store.CountEntries("Software");
  store.SetString("Software\\Fuzz", "Name", "value");
  store.GetMultiString("Software\\Fuzz", "Name");
  return 0;
}
