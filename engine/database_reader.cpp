/*
 * Turns database text into SetAbsolute calls in one forward pass. Parse looks at one character at
 * a time and hands over to a helper when it meets a mark; each helper reads on from the shared
 * position and leaves it behind what it consumed. Open sections build up a dotted path that is put
 * in front of every attribute and item key. Attribute values that start with "$" are swapped for
 * entries of the texts table.
 */
#include "engine/database_reader.h"

#include <algorithm>
#include <cstdio>

#include "engine/fatal_exit.h"
#include "platform/files/text_file.h"
#include "platform/places/places.h"

namespace engine {
namespace {

bool IsSpace(char c) {
  // A fixed set, so the result does not depend on the locale and bytes of non-ASCII text never
  // count as blanks.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

DatabaseReader::DatabaseReader(const std::string& fileName) : fileName_(fileName) {
  auto bytes = platform::ReadFile(platform::DataFile(fileName));
  if (!bytes) FatalMessage("database error", "cannot load file " + fileName);
  contents_ = std::move(*bytes);
  // A view into contents_, which must therefore be filled first and not changed afterwards.
  text_ = contents_;
  texts_ = LoadTexts();
}

// The text is only viewed, so the caller must keep it alive until parsing is done.
DatabaseReader::DatabaseReader(std::string fileName, std::string_view text, TextsTable texts)
    : fileName_(std::move(fileName)), text_(text), texts_(std::move(texts)) {}

TextsTable DatabaseReader::LoadTexts(const std::string& path) {
  TextsTable texts;
  auto lines = platform::ReadTextLines(platform::DataFile(path));
  // A missing texts file is no error here, but any "$" value then ends in the fatal message of
  // ReadAttribute.
  if (!lines) return texts;
  // A key line takes the next line as its text, also when that line is the file's last one
  // and has no line end.
  for (size_t i = 0; i + 1 < lines->size();) {
    if (!(*lines)[i].empty() && (*lines)[i][0] == '$') {
      // The key keeps its "$", so ReadAttribute can look up the raw value. Stepping over both
      // lines means that a text starting with "$" is not taken for a key.
      texts[(*lines)[i]] = (*lines)[i + 1];
      i += 2;
    } else {
      ++i;
    }
  }
  return texts;
}

// Line ends count as blanks, so the word may stand on a later line; at the end of the text it is
// empty.
std::string DatabaseReader::ReadWord() {
  while (!AtEnd() && IsSpace(text_[position_])) ++position_;
  size_t start = position_;
  while (!AtEnd() && !IsSpace(text_[position_])) ++position_;
  return std::string(text_.substr(start, position_ - start));
}

// The rest of the current line without its line end (LF, CR LF or CR), which is consumed.
std::string_view DatabaseReader::ReadRestOfLine() {
  size_t start = position_;
  while (!AtEnd() && text_[position_] != '\n' && text_[position_] != '\r') ++position_;
  std::string_view rest = text_.substr(start, position_ - start);
  if (!AtEnd()) {
    bool cr = text_[position_] == '\r';
    ++position_;
    if (cr && !AtEnd() && text_[position_] == '\n') ++position_;
  }
  return rest;
}

// The value is the rest of the line without its first character (normally the blank).
std::string DatabaseReader::ValueOfRest(std::string_view rest) const {
  if (rest.empty()) throw DatabaseReadError(fileName_ + ": line ends right after \"=\" or \":\"");
  return std::string(rest.substr(1));
}

void DatabaseReader::OpenSection() {
  std::string word = ReadWord();
  sectionPath_ += word + ".";
  openSections_.push_back(std::move(word));
  usedNumbers_.push_back(0);
}

void DatabaseReader::CloseSection() {
  if (openSections_.empty()) return;  // an unbalanced ")" closes nothing
  // Removes the name and its dot: "Gui.ok." without "ok" becomes "Gui.".
  sectionPath_.resize(sectionPath_.size() - openSections_.back().size() - 1);
  openSections_.pop_back();
  usedNumbers_.pop_back();
  itemCounter_ = 0;
}

void DatabaseReader::ReadAttribute(ControlDatabase& database) {
  std::string attribute = ReadWord();
  std::string equals = ReadWord();
  // Words end only at white space, so the "=" needs blanks around it.
  if (equals != "=") FatalMessage(fileName_ + " in line : \n" + equals, "database error ");
  std::string value = ValueOfRest(ReadRestOfLine());
  if (!value.empty() && value[0] == '$') {
    auto text = texts_.find(value);
    if (text == texts_.end())
      FatalMessage("locale text missing", value, platform::BoxIcon::Information);
    value = text->second;
  }
  database.SetAbsolute(sectionPath_ + attribute, value);
}

void DatabaseReader::ReadItem(ControlDatabase& database) {
  // An inner section counts on from the outer one, and the outer one resumes after its own last
  // number. After outer items 1 and 2 the first inner item gets 3; closing resets the counter, and
  // the next outer item is also 3.
  itemCounter_ = std::max(itemCounter_, usedNumbers_.back()) + 1;
  usedNumbers_.back() = itemCounter_;
  const int32_t number = itemCounter_;
  char key[16];
  // Padding to eight digits makes text order match number order: "00000002" sorts before
  // "00000010".
  std::snprintf(key, sizeof key, "%08d", static_cast<int>(number));
  std::string value = ValueOfRest(ReadRestOfLine());
  database.SetAbsolute(sectionPath_ + key, value);
}

void DatabaseReader::Parse(ControlDatabase& database) {
  position_ = 0;
  openSections_.clear();
  sectionPath_.clear();
  itemCounter_ = 0;
  // One entry more than there are open sections, so items outside every section have a counter
  // too.
  usedNumbers_.assign(1, 0);
  while (!AtEnd()) {
    switch (text_[position_++]) {
      case '#':
        // Skips the whole line, so marks inside a comment are not acted on.
        ReadRestOfLine();
        break;
      case '(':
        OpenSection();
        break;
      case ')':
        CloseSection();
        break;
      case '.':
        ReadAttribute(database);
        break;
      case ':':
        ReadItem(database);
        break;
      default:
        break;  // free text between constructs
    }
  }
}

}  // namespace engine
