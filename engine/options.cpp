/*
 * Moves option values between the control's own section, which holds the values in force, the
 * values map, which is a snapshot for writing, and the options file. The "new" handler has to run
 * first: it takes the defaults while the section still holds the database's values, then lays the
 * file's values over them. Setting an option reaches neither the map nor the file, so Save takes a
 * fresh snapshot before it writes. While adjusting is on, a change also goes through Apply, which
 * turns the option's child nodes into attribute settings on other controls.
 */
#include "engine/options.h"

#include <utility>
#include <vector>

#include "engine/control_engine.h"
#include "engine/texte.h"
#include "platform/files/percent_escape.h"
#include "platform/files/text_file.h"

namespace engine {

namespace {

const std::map<std::string, AttributeHandler> kAttributeHandlers = {
    {"Engine", &Options::OnEngine}, {"Load", &Options::OnLoad}, {"Save", &Options::OnSave},
    {"Set", &Options::OnSet},       {"List", &Options::OnList}, {"Adjust", &Options::OnAdjust},
    {"Visible", &IgnoreAttribute},
};

const char* const kValuePrefix = "Option.";
const char* const kValueSuffix = ".Value";

// The cast is unchecked: it holds because Create attaches the handler table to Options objects
// only.
Options& Self(Control& control) { return static_cast<Options&>(control); }

// The option name of a path "Option.<name>.Value"; empty for any other path.
std::string OptionNameOfValuePath(const std::string& path) {
  const std::string prefix = kValuePrefix, suffix = kValueSuffix;
  // Prefix and suffix could share a dot: "Option.Value" has 12 characters against 7 + 6, passes
  // both comparisons below and would make the length 12 - 7 - 6 wrap around.
  if (path.size() <= prefix.size() + suffix.size()) return {};
  if (path.compare(0, prefix.size(), prefix) != 0) return {};
  if (path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) return {};
  std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  // A dotted name, such as "a.b" from "Option.a.b.Value", addresses a deeper node and not an
  // option, so it is refused.
  return name.find('.') == std::string::npos ? name : std::string();
}

// Text before and after the first ".": option names never hold one, values may.
bool SplitAtFirstDot(const std::string& text, std::string& head, std::string& rest) {
  // "Scale.1.5" gives "Scale" and "1.5"; without a dot both outputs stay untouched.
  size_t dot = text.find('.');
  if (dot == std::string::npos) return false;
  head = text.substr(0, dot);
  rest = text.substr(dot + 1);
  return true;
}

// The first line of a file whose values are %-escaped. It holds no "=", so a reader that does
// not know it skips it; a file without it is read as it stands, as files always were.
const char* const kEscapedMark = "# option values below are %-escaped";

bool NeedsEscape(const std::string& value) {
  // The length 3 keeps the NUL in the search set; made from the bare literal, the string would end
  // before it.
  return value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

std::string OptionsFileText(const std::map<std::string, std::string>& values) {
  bool escaped = false;
  for (const auto& entry : values) escaped = escaped || NeedsEscape(entry.second);
  std::string text = escaped ? std::string(kEscapedMark) + "\r\n" : std::string();
  for (const auto& [name, value] : values) {
    text += kValuePrefix + name + kValueSuffix + "=";
    // One value that needs escaping has them all escaped, since the reader goes by the first line
    // alone and then unescapes every value.
    text += escaped ? platform::PercentEscape(value, platform::EscapeSet::KeepNonAscii) : value;
    text += "\r\n";
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> ReadOptionsFileText(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> values;
  const std::vector<std::string> lines = platform::SplitLines(text);
  const bool escaped = !lines.empty() && lines.front() == kEscapedMark;
  for (const std::string& line : lines) {
    // The first "=" ends the path, so a value may hold more of them: "a=b" comes back whole.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = OptionNameOfValuePath(line.substr(0, equals));
    if (name.empty()) continue;
    std::string value = line.substr(equals + 1);
    if (escaped) {
      // A value broken by hand stays as it was written.
      if (auto plain = platform::PercentUnescape(value, platform::EscapeSet::KeepNonAscii))
        value = std::move(*plain);
    }
    values.emplace_back(name, std::move(value));
  }
  return values;
}

std::unique_ptr<Control> Options::Create() {
  auto options = std::make_unique<Options>();
  options->attributeHandlers = kAttributeHandlers;
  return options;
}

void Options::Register(ClassRegistry& registry) { registry.Register("Options", &Options::Create); }

// --- Handlers ---

bool Options::OnEngine(Control& control, const std::string&, const std::string& value) {
  if (value != "new") return true;
  Options& options = Self(control);
  options.values = options.OptionMap(MapKind::All);
  options.defaults = options.OptionMap(MapKind::WithoutNoDefault);
  options.Load("");
  return true;
}

bool Options::OnLoad(Control& control, const std::string&, const std::string& value) {
  return Self(control).Load(value);
}

bool Options::OnSave(Control& control, const std::string&, const std::string&) {
  return Self(control).Save();
}

bool Options::OnSet(Control& control, const std::string&, const std::string& value) {
  return Self(control).SetOption(value);
}

bool Options::OnList(Control& control, const std::string&, const std::string& value) {
  return Self(control).ListEntry(value);
}

bool Options::OnAdjust(Control& control, const std::string&, const std::string& value) {
  Options& options = Self(control);
  if (value == "true") {
    options.adjusting = true;
    options.ApplyAll();
  } else if (value == "false") {
    options.adjusting = false;
  }
  return true;
}

// --- Values and the options file ---

std::map<std::string, std::string> Options::OptionMap(MapKind kind) const {
  std::map<std::string, std::string> map;
  const AttributeNode* list = section ? section->Child("Option") : nullptr;
  if (!list) return map;
  for (const auto& option : list->Children()) {
    if (kind == MapKind::WithoutNoDefault && option->Child("NoDefault")) continue;
    if (const AttributeNode* value = option->Child("Value")) map[option->key] = value->value;
  }
  return map;
}

bool Options::WriteFile(const std::map<std::string, std::string>& map,
                        platform::FileFailure* failure) const {
  std::string file = Get("File");
  // Leaves failure unfilled, which is how WriteFileOrSay knows that there is no file to name in a
  // box.
  if (file.empty()) return false;
  return platform::WriteFileAtomic(file, OptionsFileText(map), failure);
}

// Only value lines of options that the section defines are taken: the file must not be able to
// rewire targets, commands or the file name itself. Other lines are skipped.
bool Options::ReadFile() {
  std::string file = Get("File");
  if (file.empty()) return false;
  auto bytes = platform::ReadFile(file);
  if (!bytes) return false;
  // An option that the file does not name keeps the value it has in the section; the values map is
  // not updated here.
  for (const auto& [name, value] : ReadOptionsFileText(*bytes))
    if (FindOption(name)) SetPath(kValuePrefix + name + kValueSuffix, value);
  return true;
}

bool Options::Load(const std::string& value) {
  if (value == "Defaults") {
    // Starts from all current values so that options with NoDefault keep theirs in the rewritten
    // file: with A=Off, B=5 and the defaults {A=On}, the file gets A=On and B=5.
    values = OptionMap(MapKind::All);
    for (const auto& [optionName, defaultValue] : defaults) {
      values[optionName] = defaultValue;
      SetPath(kValuePrefix + optionName + kValueSuffix, defaultValue);
    }
    // The reset holds when the file cannot be rewritten: reading the old file back would undo
    // it while answering success.
    if (!WriteFileOrSay(values)) {
      if (adjusting) ApplyAll();
      return false;
    }
  }
  // A file that cannot be read is made from the last snapshot and read back. The snapshot dates
  // from "new", a save or a reset, so options set since then go back to it.
  if (!ReadFile()) {
    WriteFile(values);
    if (!ReadFile()) return false;
  }
  if (adjusting) ApplyAll();
  return true;
}

bool Options::Save() {
  values = OptionMap(MapKind::All);
  return WriteFileOrSay(values);
}

bool Options::WriteFileOrSay(const std::map<std::string, std::string>& map) {
  platform::FileFailure failure;
  if (WriteFile(map, &failure)) return true;
  if (engine && !failure.path.empty())
    ShowTextMessage(*engine, "OptionsNotSaved", box::kOk, failure.path, failure.reason);
  return false;
}

AttributeNode* Options::FindOption(const std::string& optionName) const {
  // The name goes into dotted paths, where one with a dot of its own would reach some other node.
  if (optionName.empty() || optionName.find('.') != std::string::npos || !section) return nullptr;
  AttributeNode* list = section->Child("Option");
  return list ? list->Child(optionName) : nullptr;
}

bool Options::SetOption(const std::string& text) {
  std::string optionName, newValue;
  if (!SplitAtFirstDot(text, optionName, newValue)) return false;
  AttributeNode* option = FindOption(optionName);
  if (!option) return false;
  const AttributeNode* typ = option->Child("Typ");
  if (!typ) return false;
  // Only "On" turns to "Off"; any other state, a missing Value included, becomes "On".
  if (typ->value == "OnOff") newValue = option->ChildValue("Value") == "On" ? "Off" : "On";
  SetPath(kValuePrefix + optionName + kValueSuffix, newValue);
  // Apply reads the value from the node, so it has to follow SetPath.
  if (adjusting) Apply(*option);
  return true;
}

bool Options::ListEntry(const std::string& text) {
  std::string optionName, index;
  if (!SplitAtFirstDot(text, optionName, index)) return false;
  AttributeNode* option = FindOption(optionName);
  if (!option) return false;
  AttributeNode* list = option->Child("List");
  AttributeNode* entry = list ? list->Child(index) : nullptr;
  Set("List", entry ? entry->value : std::string());
  return true;
}

// --- Applying options to the interface ---

void Options::ApplyAll() {
  const AttributeNode* list = section ? section->Child("Option") : nullptr;
  if (!list) return;
  std::vector<std::string> names;  // copied: applying may add nodes to the section
  for (const auto& option : list->Children()) names.push_back(option->key);
  // Each name is looked up again, because applying an earlier option can change the section; a
  // name no longer found is skipped.
  for (const std::string& optionName : names)
    if (AttributeNode* option = FindOption(optionName)) Apply(*option);
}

void Options::Apply(AttributeNode& option) {
  const AttributeNode* typ = option.Child("Typ");
  const AttributeNode* value = option.Child("Value");
  if (!typ || !value) return;
  const std::string current = value->value;
  // Typ names the child that holds the entries: with Typ "List" they are the children of List.
  const AttributeNode* entries = option.Child(typ->value);
  if (!entries) return;
  if (typ->value == "OnOff") {
    ApplyOnOff(option, current);
    return;
  }
  std::vector<std::pair<std::string, std::string>> list;  // copied, as above
  for (const auto& entry : entries->Children()) list.emplace_back(entry->key, entry->value);
  // Each entry runs its Call tail first, then Set or Reset. With entries 0, 1 and 2 and the value
  // 1, entry 1 gets Set while 0 and 2 get Reset; a value that matches no entry resets them all.
  for (const auto& [key, target] : list) {
    RunEntry(option, target, "Call");
    RunEntry(option, target, key == current ? "Set" : "Reset");
  }
}

// Makes up to two settings. The state picks a target from OnOff and the value for it from Control:
// with OnOff.On = "Button.X.Visible" and Control.On = "true", the state "On" sets Visible of X to
// "true". Control.Call is a full target of its own and receives the state itself.
void Options::ApplyOnOff(AttributeNode& option, const std::string& current) {
  std::string type, controlName, attribute;
  const AttributeNode* onOff = option.Child("OnOff");
  const AttributeNode* target = onOff ? onOff->Child(current) : nullptr;
  const AttributeNode* control = option.Child("Control");
  if (target && ParseTypeNameAttribute(target->value, type, controlName, attribute)) {
    if (const AttributeNode* setting = control ? control->Child(current) : nullptr)
      engine->Set(type, controlName, attribute, setting->value);
  }
  const AttributeNode* call = control ? control->Child("Call") : nullptr;
  if (call && ParseTypeNameAttribute(call->value, type, controlName, attribute))
    engine->Set(type, controlName, attribute, current);
}

// Runs one entry (a target Type.Name, or "false") with the tail Control.<which>
// ("Attribute.Value"): "Value" stands for the option's value, "Text<key>" for that message text
// formatted with it.
void Options::RunEntry(AttributeNode& option, const std::string& entryText, const char* which) {
  if (entryText == "false") return;
  const AttributeNode* control = option.Child("Control");
  const AttributeNode* tail = control ? control->Child(which) : nullptr;
  if (!tail) return;
  // The entry "Label.X" and the tail "Caption.Value" join to "Label.X.Caption.Value"; the last dot
  // cuts that into the target "Label.X.Caption" and the value "Value". A dot is always found,
  // since one is added here, but the value itself can hold none.
  std::string joined = entryText + "." + tail->value;
  size_t dot = joined.rfind('.');
  std::string target = joined.substr(0, dot);
  std::string value = joined.substr(dot + 1);
  const std::string current = option.ChildValue("Value");
  if (value == "Value") {
    value = current;
  } else if (value.compare(0, 4, "Text") == 0) {
    // "Text5" asks for the message text with the key "5"; what follows the first four letters is
    // the key.
    value = FormatText(*engine, "T_Texte", value.substr(4), current);
  }
  std::string type, controlName, attribute;
  if (ParseTypeNameAttribute(target, type, controlName, attribute))
    engine->Set(type, controlName, attribute, value);
}

}  // namespace engine
