/*
 * Turns a message key into finished text and a box on screen. ShowTextMessageV runs the whole
 * path: TextEntry reads the icon word, caption and format from a Texte control, FormatMessageText
 * fills the format, and ShowMessageBox maps integer codes to platform values and the answer back
 * to a code. Convert first brings each argument to the type its conversion letter needs, so a
 * mismatch between data and caller gives a converted value, not undefined behaviour. The default
 * box owner is the only state kept here.
 */
#include "engine/texte.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "engine/window_proc.h"
#include "platform/windows/message_box.h"

namespace engine {

std::unique_ptr<Control> Texte::Create() { return std::make_unique<Texte>(); }

void Texte::Register(ClassRegistry& registry) { registry.Register("Texte", &Texte::Create); }

// --- Arguments ---

bool TextArgument::IsText() const { return std::holds_alternative<std::string>(value_); }

// The last std::get cannot throw, because the other three alternatives have returned by then. %g
// keeps six significant digits: the double 1234567.0 reads "1.23457e+06".
std::string TextArgument::AsText() const {
  if (auto* text = std::get_if<std::string>(&value_)) return *text;
  if (auto* number = std::get_if<int64_t>(&value_)) return std::to_string(*number);
  if (auto* number = std::get_if<uint64_t>(&value_)) return std::to_string(*number);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", std::get<double>(value_));
  return buffer;
}

int64_t TextArgument::AsSigned() const {
  if (auto* text = std::get_if<std::string>(&value_)) return ParseLeadingInt(*text);
  if (auto* number = std::get_if<int64_t>(&value_)) return *number;
  if (auto* number = std::get_if<uint64_t>(&value_)) return static_cast<int64_t>(*number);
  double number = std::get<double>(value_);
  // Casting a double outside the int64_t range is undefined. The bounds sit just inside 2^63
  // (about 9.223e18), and anything past them reads as 0.
  if (!(number > -9.2e18 && number < 9.2e18)) return 0;  // also NaN
  return static_cast<int64_t>(number);
}

// Every type but a stored uint64_t goes through AsSigned, so the double -1.0 ends as 4294967295,
// like the integer -1. Values below -2147483648 keep their 64-bit pattern.
uint64_t TextArgument::AsUnsigned() const {
  if (auto* number = std::get_if<uint64_t>(&value_)) return *number;
  int64_t number = AsSigned();
  // A negative int reads as its 32-bit pattern, as the data's formats expect of an int.
  if (number < 0 && number >= std::numeric_limits<int32_t>::min())
    return static_cast<uint32_t>(static_cast<int32_t>(number));
  return static_cast<uint64_t>(number);
}

double TextArgument::AsDouble() const {
  if (auto* text = std::get_if<std::string>(&value_)) return std::strtod(text->c_str(), nullptr);
  if (auto* number = std::get_if<int64_t>(&value_)) return static_cast<double>(*number);
  if (auto* number = std::get_if<uint64_t>(&value_)) return static_cast<double>(*number);
  return std::get<double>(value_);
}

// --- The formatter ---

namespace {

// One conversion as written: "%", flags, width, precision, length letters, conversion letter.
struct Conversion {
  std::string flags;
  int width = 0;
  int precision = -1;  // none
  char letter = 0;     // 0 when the text ends inside the conversion
  size_t end = 0;      // position after the conversion
};

// No digits give 0, so "%.f" means precision 0 as in printf. Capping after each digit keeps the
// next step at 2047 * 10 + 9 = 20479 at most, so a long run of digits cannot overflow the int.
int ReadCount(std::string_view format, size_t& i) {
  int count = 0;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
    count = count * 10 + (format[i] - '0');
    if (count > static_cast<int>(kFormattedTextLimit)) count = kFormattedTextLimit;
    ++i;
  }
  return count;
}

// Reads the conversion that starts at the "%" at position start.
Conversion ReadConversion(std::string_view format, size_t start) {
  Conversion c;
  size_t i = start + 1;
  while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
    c.flags += format[i++];
  c.width = ReadCount(format, i);
  if (i < format.size() && format[i] == '.') {
    ++i;
    c.precision = ReadCount(format, i);
  }
  // Length letters are read past and dropped, because Convert puts in the ones that match its own
  // casts: "%hd" and "%lld" print alike.
  while (i < format.size() && std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos)
    ++i;
  if (i < format.size()) c.letter = format[i++];
  c.end = i;
  return c;
}

// printf with a format that this file built itself from a checked conversion.
template <class Value>
std::string Printed(const std::string& spec, Value value) {
  // The first call only measures, so a huge double under %f or a width of 2047 still gets a buffer
  // that fits, with one byte more for the terminator. Value must be exactly the type that spec
  // names; the casts in Convert see to that.
  int size = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (size <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(size) + 1);
  std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
  return std::string(buffer.data(), static_cast<size_t>(size));
}

std::string Padded(std::string text, const Conversion& c) {
  // Width counts bytes: "ab" at width 5 gets three spaces in front, or behind with the "-" flag.
  // Longer text is left whole.
  if (c.width > 0 && text.size() < static_cast<size_t>(c.width)) {
    std::string fill(static_cast<size_t>(c.width) - text.size(), ' ');
    text = c.flags.find('-') != std::string::npos ? text + fill : fill + text;
  }
  return text;
}

// These letters must match the cases in Convert. One listed only here would use up an argument and
// print nothing.
bool Known(char letter) {
  return letter != 0 && std::string_view("scdiuxXofFeEgG").find(letter) != std::string_view::npos;
}

// The text of one conversion (of a Known letter) with its argument.
std::string Convert(const Conversion& c, const TextArgument& argument) {
  // Width 0 is the same as none and is left out, but precision 0 must stay: "%.0f" prints 3 where
  // "%f" prints 3.000000.
  std::string spec = "%" + c.flags + (c.width > 0 ? std::to_string(c.width) : "") +
                     (c.precision >= 0 ? "." + std::to_string(c.precision) : "");
  switch (c.letter) {
    case 's': {
      std::string text = argument.AsText();
      if (c.precision >= 0 && text.size() > static_cast<size_t>(c.precision))
        text.resize(static_cast<size_t>(c.precision));
      return Padded(std::move(text), c);
    }
    case 'c': {
      std::string text = argument.AsText();
      // A text gives its first byte, a number its character code, so 65 prints "A". Code 0 gives
      // the empty text, which keeps a NUL out of the result; padding still applies.
      char character = argument.IsText() ? (text.empty() ? '\0' : text[0])
                                         : static_cast<char>(argument.AsSigned());
      return Padded(character ? std::string(1, character) : std::string(), c);
    }
    case 'd':
    case 'i':
      return Printed(spec + "lld", static_cast<long long>(argument.AsSigned()));
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      return Printed(spec + "ll" + c.letter,
                     static_cast<unsigned long long>(argument.AsUnsigned()));
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      return Printed(spec + c.letter, argument.AsDouble());
    default:
      return {};
  }
}

// Cuts text to the limit without leaving half of a UTF-8 character at the end.
void CutToLimit(std::string& text) {
  if (text.size() <= kFormattedTextLimit) return;
  size_t cut = kFormattedTextLimit;
  // Steps back over continuation bytes to the last byte that starts a character, then checks
  // whether that character fits. A three-byte character starting at 2045 would end at 2048, past
  // 2047, so the cut moves to 2045; one starting at 2044 ends at 2047 and stays.
  size_t lead = cut;
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0) {
    unsigned char first = static_cast<unsigned char>(text[lead - 1]);
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (lead - 1 + length > cut) cut = lead - 1;
  }
  text.resize(cut);
}

}  // namespace

std::string FormatMessageText(std::string_view format, TextArguments arguments) {
  std::string out;
  size_t next = 0;  // the next argument
  size_t i = 0;
  while (i < format.size() && out.size() <= kFormattedTextLimit) {
    size_t percent = format.find('%', i);
    out.append(
        format.substr(i, percent == std::string_view::npos ? format.size() - i : percent - i));
    if (percent == std::string_view::npos) break;
    // Has to come before ReadConversion, which would take the second "%" as an unknown letter and
    // copy both signs.
    if (percent + 1 < format.size() && format[percent + 1] == '%') {
      out += '%';
      i = percent + 2;
      continue;
    }
    // Only a known conversion uses up an argument: "%d%y%s" with 5 and "a" gives "5%ya".
    Conversion c = ReadConversion(format, percent);
    if (!Known(c.letter))
      out.append(format.substr(percent, c.end - percent));  // copied as written
    else if (next < arguments.size())
      out += Convert(c, arguments[next++]);
    i = c.end;
  }
  CutToLimit(out);
  return out;
}

// --- Lookups ---

namespace {

std::string TextEntry(ControlEngine& engine, const std::string& textsName, const std::string& key,
                      const char* field) {
  // Returns before FindOrCreate, so an empty name or key creates no control.
  if (textsName.empty() || key.empty()) return {};
  return engine.FindOrCreate("Texte", textsName).GetPath(key + "." + field);
}

void* g_defaultBoxOwner = nullptr;

const char* const kMessageTexts = "T_Texte";

}  // namespace

std::string GetTextType(ControlEngine& engine, const std::string& textsName,
                        const std::string& key) {
  return TextEntry(engine, textsName, key, "Type");
}

std::string GetTextHeader(ControlEngine& engine, const std::string& textsName,
                          const std::string& key) {
  return TextEntry(engine, textsName, key, "Header");
}

std::string FormatTextV(ControlEngine& engine, const std::string& textsName, const std::string& key,
                        TextArguments arguments) {
  std::string format = TextEntry(engine, textsName, key, "Text");
  if (format.empty()) return {};
  return FormatMessageText(format, arguments);
}

// --- Boxes ---

namespace {

platform::BoxIcon IconOf(int typeCode) {
  switch (typeCode) {
    case 0:
      return platform::BoxIcon::Question;
    case 1:
      return platform::BoxIcon::Information;
    case 2:
      return platform::BoxIcon::Warning;
    case 3:
      return platform::BoxIcon::Error;
    default:
      return platform::BoxIcon::None;
  }
}

platform::BoxButtons ButtonsOf(int buttonCode) {
  switch (buttonCode) {
    case 1:
      return platform::BoxButtons::OkCancel;
    case 2:
      return platform::BoxButtons::AbortRetryIgnore;
    case 3:
      return platform::BoxButtons::RetryCancel;
    case 4:
      return platform::BoxButtons::YesNo;
    case 5:
      return platform::BoxButtons::YesNoCancel;
    default:
      return platform::BoxButtons::Ok;
  }
}

int ResultOf(platform::BoxAnswer answer) {
  switch (answer) {
    case platform::BoxAnswer::Ok:
      return 1;
    // Abort shares the code of Cancel, so a caller that tests box::kAnswerCancel covers both.
    case platform::BoxAnswer::Cancel:
    case platform::BoxAnswer::Abort:
      return 2;
    case platform::BoxAnswer::Ignore:
      return 3;
    case platform::BoxAnswer::Retry:
      return 4;
    case platform::BoxAnswer::Yes:
      return 5;
    case platform::BoxAnswer::No:
      return 6;
    default:
      return 0;
  }
}

}  // namespace

int ShowMessageBox(void* owner, const std::string& caption, const std::string& text, int typeCode,
                   int buttonCode) {
  platform::MessageBoxRequest request{caption, text, IconOf(typeCode), ButtonsOf(buttonCode),
                                      owner ? owner : DefaultBoxOwner()};
  return ResultOf(platform::ShowMessageBox(request));
}

std::string TextOfTable(const TextsTable& texts, const std::string& key) {
  auto found = texts.find(key);
  return found != texts.end() ? found->second : "text < " + key + " > missing";
}

// The match is exact, case included. A missing entry has an empty Type and so gets 1, the
// information icon.
int TextTypeCode(const std::string& typeWord) {
  if (typeWord == "Question") return 0;
  if (typeWord == "Warning") return 2;
  if (typeWord == "Error") return 3;
  return 1;
}

int ShowTextMessageV(ControlEngine& engine, void* owner, const std::string& key, int buttonCode,
                     TextArguments arguments) {
  int typeCode = TextTypeCode(GetTextType(engine, kMessageTexts, key));
  std::string header = GetTextHeader(engine, kMessageTexts, key);
  std::string text = FormatTextV(engine, kMessageTexts, key, arguments);
  if (text.empty()) text = "text < " + key + " > missing";
  return ShowMessageBox(owner, header, text, typeCode, buttonCode);
}

void SetDefaultBoxOwner(void* window) { g_defaultBoxOwner = window; }

// The main window carries its platform id in the owner, as the platform responder reads it.
void* DefaultBoxOwner() {
  if (g_defaultBoxOwner) return g_defaultBoxOwner;
  // The pointer only carries an id and must not be dereferenced. While MainWindowHandle is 0 it
  // becomes null, which means no owner.
  return reinterpret_cast<void*>(static_cast<uintptr_t>(MainWindowHandle));
}

}  // namespace engine
