// Small values shared by several subsystems: mime type texts, a text splitter, number reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// "type/subtype", as the item models store it in their items' MimeType attribute.
class MimeTypeName {
 public:
  MimeTypeName(std::string type, std::string subtype);
  const std::string& Joined() const { return joined_; }
  const std::string& Type() const { return type_; }
  const std::string& Subtype() const { return subtype_; }

 private:
  std::string type_;
  std::string subtype_;
  std::string joined_;
};

// Cuts texts into the pieces that a separator ends; what follows the last separator is dropped.
class StringSplitter {
 public:
  void SetSeparator(char separator) { separator_ = separator; }
  // Appends the pieces of text to the parts (earlier parts stay).
  void Split(std::string_view text);
  void Add(std::string piece) { parts.push_back(std::move(piece)); }

  std::vector<std::string> parts;

 private:
  char separator_ = '\r';
};

// Reads a leading decimal number as the data files write it: optional blanks and sign, then
// digits; 0 when there are none. Clamped to the 32-bit range instead of overflowing.
int32_t ParseLeadingInt(std::string_view text);

}  // namespace engine
