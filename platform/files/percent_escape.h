// "%XX" escaping of texts kept on one line of a file or a wire, and the hex digits behind it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Which bytes stand as they are: both sets escape blanks, control bytes, DEL and '%';
// AsciiOnly also escapes every byte above 0x7e.
enum class EscapeSet { KeepNonAscii, AsciiOnly };

std::string PercentEscape(std::string_view text, EscapeSet set);
// nullopt for a broken "%XX", or (AsciiOnly) a byte that should have come escaped.
std::optional<std::string> PercentUnescape(std::string_view text, EscapeSet set);
// 0..15 for a hexadecimal digit of either case, else -1.
int HexDigit(char c);

}  // namespace platform
