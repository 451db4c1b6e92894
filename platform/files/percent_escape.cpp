/*
 * Turns bytes into "%XX" and back; one shared test decides which bytes may stand raw, so decoding
 * with AsciiOnly refuses raw bytes that encoding would have escaped.
 */
#include "platform/files/percent_escape.h"

namespace platform {

namespace {
bool StandsAsIs(unsigned char c, EscapeSet set) {
  if (c <= 0x20 || c == '%' || c == 0x7f) return false;
  return set == EscapeSet::KeepNonAscii || c < 0x7f;
}
}  // namespace

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentEscape(std::string_view text, EscapeSet set) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that a byte such as 0xE9 gives the table indexes 14 and 9, never a negative one.
  for (unsigned char c : text) {
    if (StandsAsIs(c, set)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::optional<std::string> PercentUnescape(std::string_view text, EscapeSet set) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%') {
      // Only AsciiOnly is strict: with KeepNonAscii a raw blank or control byte passes through
      // unchanged.
      if (set == EscapeSet::AsciiOnly && !StandsAsIs(static_cast<unsigned char>(c), set))
        return std::nullopt;
      out.push_back(c);
      continue;
    }
    // Both digits must lie inside the text: "%4" fails here, while "%41" goes on to give 4 * 16 +
    // 1 = 65.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

}  // namespace platform
