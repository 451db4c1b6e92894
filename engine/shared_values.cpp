/*
 * Builds mime type texts, cuts texts at a separator and reads numbers, keeping no state outside
 * the objects.
 */
#include "engine/shared_values.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace engine {

// joined_ is declared last and reads the members, since the parameters have been moved from by
// then.
MimeTypeName::MimeTypeName(std::string type, std::string subtype)
    : type_(std::move(type)), subtype_(std::move(subtype)), joined_(type_ + "/" + subtype_) {}

void StringSplitter::Split(std::string_view text) {
  size_t start = 0;
  for (size_t p = text.find(separator_); p != std::string_view::npos;
       p = text.find(separator_, start)) {
    // Adjacent separators give empty parts.
    parts.emplace_back(text.substr(start, p - start));
    start = p + 1;
  }
}

int32_t ParseLeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  // 2147483648, one above the largest int32_t, so that the smallest one can be read; clamping to
  // it at each digit also keeps magnitude from overflowing.
  const int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) magnitude = limit;
  }
  int64_t result = negative ? -magnitude : magnitude;
  if (result > std::numeric_limits<int32_t>::max()) result = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(result);
}

}  // namespace engine
