/*
 * Looks up the gogo install path in the key store and cuts its text at the first zero byte, so
 * "ab", a zero and "cd" give "ab"; an empty result counts as no path.
 */
#include "encoder/gogo_install_path.h"

#include "encoder/encoder_loader.h"
#include "platform/places/key_store.h"

namespace zrtmp3enc {

std::optional<std::string> ReadGogoInstallPath() {
  constexpr size_t kBufferBytes = 268;  // text and its terminating zero
  std::optional<platform::KeyValue> value = platform::KeyStore::User().GetValue(kGogoKey, kGogoValue);
  if (!value || value->type != platform::ValueType::String || value->data.size() > kBufferBytes) return std::nullopt;
  std::string path = value->data.substr(0, value->data.find('\0'));
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace zrtmp3enc
