// The field format of the installer's text files ("inst", "iliste", the install record): a field
// ends at a comma or a line end, a field in double quotes may hold commas, leading blanks are
// dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// Every field of the text, in file order.
std::vector<std::string> SplitDelimitedFields(std::string_view text);

// The fields of a file; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ReadDelimitedFields(const std::string& path);

// One field as the record writer puts it: in double quotes, the line ended by CR LF.
std::string QuotedFieldLine(std::string_view text);

// Text from the shipped files as UTF-8: valid UTF-8 stays, other bytes are read as Windows-1252.
std::string ToUtf8(std::string_view bytes);

}  // namespace install
