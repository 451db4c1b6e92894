// Message texts and message boxes. Every text the program shows in a box, and a few it formats
// into controls, live in the database section of a Texte control (the program uses T_Texte):
// per key a Type (the icon word), a Header (the caption) and a Text (a format that the caller
// fills). Formats come from data, so they are filled by a typed formatter that cannot misread
// its arguments. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "engine/database_reader.h"

namespace engine {

class ControlEngine;

// A Texte control: a plain control whose section is read through GetPath; no handlers.
class Texte : public Control {
 public:
  static std::unique_ptr<Control> Create();
  static void Register(ClassRegistry& registry);
};

// One argument of a message format: a text, an integer or a floating-point number.
class TextArgument {
 public:
  TextArgument(std::string text) : value_(std::move(text)) {}
  TextArgument(std::string_view text) : value_(std::string(text)) {}
  TextArgument(const char* text) : value_(std::string(text ? text : "")) {}
  template <class Integer>
  requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>)
      TextArgument(Integer number) {
    if constexpr (std::is_signed_v<Integer>)
      value_ = static_cast<int64_t>(number);
    else
      value_ = static_cast<uint64_t>(number);
  }
  TextArgument(double number) : value_(number) {}

  bool IsText() const;
  // The argument as a conversion asks for it; a text gives its leading number.
  std::string AsText() const;
  int64_t AsSigned() const;
  uint64_t AsUnsigned() const;
  double AsDouble() const;

 private:
  std::variant<std::string, int64_t, uint64_t, double> value_;
};

using TextArguments = std::span<const TextArgument>;

// The most characters a formatted text holds.
constexpr size_t kFormattedTextLimit = 2047;

// Fills a printf-style format with the arguments in order: %s %d %i %u %x %X %c %f (with
// flags, width and precision), %% for "%". A conversion without an argument gives the empty
// text; an unknown conversion is copied as written. The result is cut at kFormattedTextLimit.
std::string FormatMessageText(std::string_view format, TextArguments arguments);

// The text of a "$" key in a table read from "texte.txt", for the boxes shown before the
// database is loaded; "text < key > missing" when the table lacks it.
std::string TextOfTable(const TextsTable& texts, const std::string& key);

// The key's Type, Header and formatted Text in the texts control of that name (found or
// created as type "Texte"); the empty text when the entry is missing.
std::string GetTextType(ControlEngine& engine, const std::string& textsName,
                        const std::string& key);
std::string GetTextHeader(ControlEngine& engine, const std::string& textsName,
                          const std::string& key);
std::string FormatTextV(ControlEngine& engine, const std::string& textsName, const std::string& key,
                        TextArguments arguments);
template <class... Arguments>
std::string FormatText(ControlEngine& engine, const std::string& textsName, const std::string& key,
                       Arguments&&... arguments) {
  const std::array<TextArgument, sizeof...(Arguments)> list{
      TextArgument(std::forward<Arguments>(arguments))...};
  return FormatTextV(engine, textsName, key, list);
}

// Codes as the callers pass them. Type: 0 question, 1 information, 2 warning, 3 error, other no
// icon. Buttons: 0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Retry Cancel, 4 Yes No, 5 Yes No
// Cancel, other OK. Result: 1 OK, 2 Cancel or Abort, 3 Ignore, 4 Retry, 5 Yes, 6 No, 0 none.
int ShowMessageBox(void* owner, const std::string& caption, const std::string& text, int typeCode,
                   int buttonCode);
// The button and answer codes callers use most, by name.
namespace box {
constexpr int kOk = 0, kOkCancel = 1, kYesNo = 4, kYesNoCancel = 5;
constexpr int kAnswerCancel = 2, kAnswerYes = 5, kAnswerNo = 6;
}  // namespace box
// The icon code of a Type word: Question 0, Information 1, Warning 2, Error 3, any other 1.
int TextTypeCode(const std::string& typeWord);

// The box of a T_Texte key; a key without Text shows "text < key > missing". A null owner
// means the main window.
int ShowTextMessageV(ControlEngine& engine, void* owner, const std::string& key, int buttonCode,
                     TextArguments arguments);
template <class... Arguments>
int ShowTextMessage(ControlEngine& engine, const std::string& key, int buttonCode,
                    Arguments&&... arguments) {
  const std::array<TextArgument, sizeof...(Arguments)> list{
      TextArgument(std::forward<Arguments>(arguments))...};
  return ShowTextMessageV(engine, nullptr, key, buttonCode, list);
}

// The platform window that owns boxes shown without an owner: the one set here, else the main
// window (MainWindowHandle as the platform's window id), else none.
void SetDefaultBoxOwner(void* window);
void* DefaultBoxOwner();

}  // namespace engine
