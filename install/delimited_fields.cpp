/*
 * Splits text into fields at commas and line ends, formats quoted fields, and converts bytes to
 * UTF-8. SplitDelimitedFields and NextField share one position: the first skips line ends, the
 * second moves it past one field and its delimiter. Splitting works on the raw bytes; the
 * conversion is a separate step left to the caller.
 */
#include "install/delimited_fields.h"

#include "platform/files/text_file.h"

namespace install {
namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Reads one field starting at pos; leaves pos after its delimiter.
std::string NextField(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  std::string field;
  // The text "a,b" in quotes stays one field. Without a closing quote the field takes the rest of
  // the text, commas and line ends included.
  if (pos < text.size() && text[pos] == '"') {
    size_t close = text.find('"', pos + 1);
    size_t end = close == std::string_view::npos ? text.size() : close;
    field.assign(text.substr(pos + 1, end - pos - 1));
    pos = close == std::string_view::npos ? text.size() : close + 1;
    // Whatever follows the closing quote up to the delimiter is not part of the field.
    while (pos < text.size() && text[pos] != ',' && !IsLineEnd(text[pos])) ++pos;
  } else {
    size_t end = pos;
    while (end < text.size() && text[end] != ',' && !IsLineEnd(text[end])) ++end;
    field.assign(text.substr(pos, end - pos));
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    pos = end;
  }
  if (pos < text.size()) {
    // CR LF counts as one delimiter.
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
    ++pos;
  }
  return field;
}

}  // namespace

std::vector<std::string> SplitDelimitedFields(std::string_view text) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos < text.size()) {
    // Blank lines give no field, as the line-end after a field already ended it.
    if (IsLineEnd(text[pos])) {
      ++pos;
      continue;
    }
    // Two commas in a row give an empty field, so "a,,b" has three fields, but a comma at the very
    // end adds none: "a," has one.
    fields.push_back(NextField(text, pos));
  }
  return fields;
}

std::optional<std::vector<std::string>> ReadDelimitedFields(const std::string& path) {
  std::optional<std::string> bytes = platform::ReadFile(path);
  if (!bytes) return std::nullopt;
  return SplitDelimitedFields(*bytes);
}

std::string QuotedFieldLine(std::string_view text) {
  return "\"" + std::string(text) + "\"\r\n";
}

namespace {

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte tell how many bytes follow: 0xC3 is 110 00011, so one. The
    // value 4 marks a byte that cannot start a sequence, such as 0x80.
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
    // A sequence cut off by the end fails: 0xC3 as the last of 3 bytes gives 2 + 1 >= 3.
    if (extra == 4 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Three bytes are enough for ToUtf8, whose largest value is 0x2122. For example, 0x20AC becomes E2
// 82 AC.
void AppendCodePoint(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252 for 0x80..0x9F; unassigned places keep their Latin-1 meaning.
constexpr unsigned kCp1252High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

}  // namespace

std::string ToUtf8(std::string_view bytes) {
  // The text is judged as a whole: one invalid byte makes all of it be read as Windows-1252.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    AppendCodePoint(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
  }
  return out;
}

}  // namespace install
