// Case folding as the listings and models use it: the letters A to Z only, every other byte
// (UTF-8 included) left as it is.
#pragma once

#include <string>

namespace browsers {

inline std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace browsers
