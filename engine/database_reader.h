// Reads a text database file into a ControlDatabase. The format: "#" comment to the line end,
// "(word" opens a section, ")" closes it, ".word = value" stores an attribute, ": value" a
// numbered item. Values starting with "$" are replaced from the texts table of "texte.txt".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/control_database.h"

namespace engine {

using TextsTable = std::map<std::string, std::string>;

class DatabaseReader {
 public:
  // Opens the file by its name (a file that cannot be read ends the program with "cannot load
  // file") and reads "texte.txt" (as platform::DataFile finds it) into the texts table.
  explicit DatabaseReader(const std::string& fileName);
  // A reader over text held by the caller for the reader's life, with a given texts table.
  DatabaseReader(std::string fileName, std::string_view text, TextsTable texts);

  // Reads the whole text into the database. A missing "=" or "$" text ends the program; an
  // attribute or item line that ends right after "=" or ":" throws DatabaseReadError (what was
  // stored before stays).
  void Parse(ControlDatabase& database);

  // The "$key" line / text line pairs of a texts file; empty when it cannot be read.
  static TextsTable LoadTexts(const std::string& path = "texte.txt");

  const TextsTable& Texts() const { return texts_; }

 private:
  bool AtEnd() const { return position_ >= text_.size(); }
  std::string ReadWord();
  std::string_view ReadRestOfLine();
  std::string ValueOfRest(std::string_view rest) const;
  void OpenSection();
  void CloseSection();
  void ReadAttribute(ControlDatabase& database);
  void ReadItem(ControlDatabase& database);

  std::string fileName_;
  std::string contents_;  // the file's bytes when the reader opened it itself
  std::string_view text_;
  size_t position_ = 0;
  std::vector<std::string> openSections_;
  std::string sectionPath_;  // every open section followed by "."
  // One item counter for the file: "(" leaves it alone, so a nested section's items go on from
  // the count of the items before it, and ")" sets it to 0.
  int32_t itemCounter_ = 0;
  // The highest item number each open section (and the top level) has used: items after a
  // nested section's ")" go on after their own section's items instead of replacing them.
  std::vector<int32_t> usedNumbers_;
  TextsTable texts_;
};

}  // namespace engine
