// The Options control: one option set (the program has O_General and O_Animation). Each option
// is a node Option.<name> of the control's own section with its Value, its Typ, the values it can
// take and the settings that make the interface follow it. The control loads the values from
// its options file (the File attribute, lines "Option.<name>.Value=<value>" with CR LF, names
// in byte order), saves them there, resets them to their defaults, toggles on/off options and,
// while adjusting is on, applies an option to the controls that depend on it whenever it
// changes. Other parts read a value as get(Options, set, "Option.<name>.Value"). Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "platform/files/output_file.h"

namespace engine {

// The options file's text for these values ("Option.<name>.Value=<value>" lines, CR LF). A
// value holding a line break or a NUL cannot start another option: such a file begins with a
// mark line and every value in it is %-escaped.
std::string OptionsFileText(const std::map<std::string, std::string>& values);
// The option names and values an options file's text gives, in file order: every line
// "Option.<name>.Value=<value>" (a name without "."); other lines are skipped.
std::vector<std::pair<std::string, std::string>> ReadOptionsFileText(std::string_view text);

class Options : public Control {
 public:
  static std::unique_ptr<Control> Create();
  static void Register(ClassRegistry& registry);

  // Attribute handlers.
  // "new": takes the values and defaults from the section, then loads the options file.
  static bool OnEngine(Control& control, const std::string& attribute, const std::string& value);
  // "" loads the file; "Defaults" first resets every option without NoDefault and rewrites it
  // (false, with the reset kept in force, when it cannot be rewritten).
  static bool OnLoad(Control& control, const std::string& attribute, const std::string& value);
  // Any value: writes the current values to the options file.
  static bool OnSave(Control& control, const std::string& attribute, const std::string& value);
  // "<name>.<value>": sets the option (an OnOff option toggles whatever the value says).
  static bool OnSet(Control& control, const std::string& attribute, const std::string& value);
  // "<name>.<index>": leaves the entry of the option's List in the own attribute List (empty
  // for a missing entry); false, changing nothing, for an unknown option.
  static bool OnList(Control& control, const std::string& attribute, const std::string& value);
  // "true" switches adjusting on and applies every option; "false" switches it off.
  static bool OnAdjust(Control& control, const std::string& attribute, const std::string& value);

  bool Load(const std::string& value);
  // False when the file could not be written: the old file is left as it was, and a box names
  // the file and the system's reason.
  bool Save();
  bool SetOption(const std::string& text);
  bool ListEntry(const std::string& text);
  void ApplyAll();

  // The values to write, by option name.
  std::map<std::string, std::string> values;
  // The database values of the options without NoDefault, taken once at "new".
  std::map<std::string, std::string> defaults;
  bool adjusting = false;

 private:
  enum class MapKind { All, WithoutNoDefault };
  std::map<std::string, std::string> OptionMap(MapKind kind) const;
  bool WriteFile(const std::map<std::string, std::string>& map,
                 platform::FileFailure* failure = nullptr) const;
  bool ReadFile();
  // The user's choices would be lost without a word: a failure shows a box naming the file
  // and the system's reason.
  bool WriteFileOrSay(const std::map<std::string, std::string>& map);
  AttributeNode* FindOption(const std::string& optionName) const;
  void Apply(AttributeNode& option);
  void ApplyOnOff(AttributeNode& option, const std::string& current);
  void RunEntry(AttributeNode& option, const std::string& entryText, const char* which);
};

}  // namespace engine
