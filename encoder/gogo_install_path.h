#pragma once
// Where an installed gogo library lies, from the key store. Caller's thread.

#include <optional>
#include <string>

namespace zrtmp3enc {

// The install path value when it is a plain string that fits the 268-byte buffer
// the value has always been read into; nullopt otherwise.
std::optional<std::string> ReadGogoInstallPath();

}  // namespace zrtmp3enc
