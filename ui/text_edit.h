// The TextEdit control asks the user for one line of text in place (a new file or folder name):
// a caller sets its position and then its Get attribute to the proposed text; a small scene
// with an edit field opens there with the text selected, and Get returns only when the user
// has pressed Return (the typed text becomes Text), Escape, or clicked outside the field (Text
// becomes empty). Meanwhile a nested loop keeps every other window working.
//
// The field is the child window that the framework makes inside a window titled "[Control]..."
// (TextEditWindowHandle); EditField is its single-line editor and TextEditWindowProc its own
// procedure. A caller may bound the box by the list it edits a name of (Left and Right, in the
// window's coordinates, good for one input). Handlers: Visible (ignored), Engine, Get. Main
// thread only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "platform/windows/window_system.h"
#include "ui/font.h"

namespace ui {

class BitmapImage;

// --- Program-wide state shared by the control and the field's procedure ---
inline constexpr size_t kTextEditBufferSize = 2048;  // text and terminator
extern std::string TextEditBuffer;                   // at most kTextEditBufferSize - 1 bytes
extern const Font* ActiveTextEditFont;               // of the TextEdit made last, or none
extern uint8_t TextEditDone, TextEditCancelled;      // set on Return and Escape
extern platform::WindowId TextEditPreviousFocus;     // keyboard focus before the input
// Cleared while a text input is open: the visualiser draws no frames meanwhile. Read by the
// visualiser's frame thread.
extern std::atomic<bool> VisualiserFramesAllowed;

// The colours of the field, 0x00BBGGRR; -1 for none: no frame, and a selection shown inverted.
struct EditLook {
  int text = 0xFFFFFF;
  int field = 0x000000;
  int frame = -1;
  int selection = -1;
};

// Where the box stands and how wide it is: at x with its own width, moved left and narrowed
// only as far as it must to stay within [left, right) when that is a span.
struct BoxPlace {
  int x = 0;
  int width = 0;
};
BoxPlace FitBox(int x, int width, int left, int right);

// A single-line editor: text (UTF-8 bytes), caret and selection, drawn in one font and its
// look's colours. Typed bytes arrive one at a time; the caret moves by whole characters.
class EditField {
 public:
  // The text (cut to the buffer's size), all of it selected, scrolled to the start.
  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }
  void SelectAll();
  bool HasSelection() const { return caret != anchor; }
  // A typed byte: printable bytes replace the selection; Backspace deletes; Control+A selects
  // all; Return, Escape and other control bytes type nothing.
  void TypeCharacter(uint8_t character);
  // Left, Right, Home, End (extending the selection with Shift) and Delete.
  void PressKey(platform::Key key, bool shift);
  // Puts the caret at the character nearest to x (field coordinates); extends with `extend`.
  void PlaceCaret(int x, bool extend);
  // Draws the visible part into image (width x height), scrolled so that the caret shows.
  void Render(BitmapImage& image, int width, int height);

  size_t caret = 0;   // byte offset
  size_t anchor = 0;  // the selection's other end
  int scroll = 0;     // pixels of text left of the field's edge
  const Font* font = nullptr;
  EditLook look;

 private:
  int XOf(size_t offset) const;  // text pixels before the offset
  void DeleteSelection();
  void Insert(uint8_t byte);

  std::string text_;
};

// The field of the program's text input (one for the program).
EditField& TheEditField();

// The procedure of the edit field's window: keys, typed characters, mouse and paint.
void TextEditWindowProc(const platform::WindowMessage& message);

// Makes the edit field ready for an input: its procedure, the text of TextEditBuffer all
// selected, the active font and the look, the keyboard focus, and a paint.
void OpenEditField(const EditLook& look);

class TextEdit : public engine::Control {
 public:
  ~TextEdit() override;
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  // The modal input; returns when it has ended, with Text written.
  static bool OnGet(engine::Control& control, const std::string&, const std::string& value);

  Font font;
  EditLook look;  // from Color with ColorName.*, and ColorName.Field, .Frame and .Selection
  std::string lastText;

 private:
  // Steps 3 to 7 of an input: window and scene shown, the field run until it ends.
  void RunInput();
  void ForgetFont();
};

}  // namespace ui
