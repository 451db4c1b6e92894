/*
 * Runs a one-line text input in its own window and hands the result to a control's Text. The
 * control's "new" prepares font and colours; its "Get" then blocks in nested message loops while
 * the window procedure feeds keys and mouse to one shared editor. Both sides meet in globals:
 * OnGet fills TextEditBuffer and clears the flags, Return or Escape sets them, and the loop polls
 * TextEditDone. The editor holds UTF-8 text with caret and anchor as byte offsets, the selection
 * being what lies between them, and after a handled message the whole field is drawn again.
 */
#include "ui/text_edit.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "ui/bitmap_control.h"
#include "ui/bitmap_image.h"
#include "ui/text_draw.h"
#include "ui/text_output.h"
#include "ui/window.h"

namespace ui {

// Carries text both ways: the starting text into the editor, and the accepted text back once
// Return is pressed.
std::string TextEditBuffer;
// Borrowed from a control's font member, so ForgetFont resets it before that font's handle goes.
const Font* ActiveTextEditFont = nullptr;
// Stays 0 when the input ends by a click elsewhere, which is how OnGet tells that case from
// Return.
uint8_t TextEditDone = 0;
uint8_t TextEditCancelled = 0;
platform::WindowId TextEditPreviousFocus = 0;
// False from the moment RunInput shows the field until OnGet has cleaned up.
std::atomic<bool> VisualiserFramesAllowed{true};

namespace {

const std::pair<const char*, engine::AttributeHandler> kAttributeHandlers[] = {
    {"Visible", &engine::IgnoreAttribute},
    {"Engine", &TextEdit::OnEngine},
    {"Get", &TextEdit::OnGet},
};

// The cast is unchecked and relies on these handlers being attached only to controls that Create
// makes.
TextEdit& Self(engine::Control& control) { return static_cast<TextEdit&>(control); }

// A limit in bytes, so text with multi-byte characters reaches it after fewer characters.
constexpr size_t kMaxText = kTextEditBufferSize - 1;
constexpr int kMargin = 4;  // pixels between the field's left edge and the text

platform::WindowSystem* System() { return platform::WindowSystem::Current(); }

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80, while a lead byte such as
// 0xC3 gives 0xC0.
bool Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The start of the character before / after the offset (whole UTF-8 sequences).
size_t Previous(const std::string& text, size_t offset) {
  if (offset == 0) return 0;
  // In the bytes 61 C3 A9, offset 3 steps to 2, finds a continuing byte and goes on to 1, the
  // start of the two-byte character.
  do --offset;
  while (offset > 0 && Continuation(static_cast<uint8_t>(text[offset])));
  return offset;
}

size_t Next(const std::string& text, size_t offset) {
  if (offset >= text.size()) return text.size();
  do ++offset;
  while (offset < text.size() && Continuation(static_cast<uint8_t>(text[offset])));
  return offset;
}

// Inverts the columns [from, to) of the image: the selection's look without a colour of its own.
void Invert(BitmapImage& image, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, image.Width());
  for (int y = 0; y < image.Height(); ++y)
    for (int x = from; x < to; ++x)
      for (int ch = 0; ch < 3; ++ch) image.Row(y)[3 * x + ch] ^= 0xFF;
}

// Does no bounds check: the position must lie inside the image, which the callers ensure by
// clamping first.
void SetPixel(BitmapImage& image, int x, int y, const TextColour& colour) {
  uint8_t* pixel = image.Row(y) + 3 * x;
  pixel[0] = colour.blue, pixel[1] = colour.green, pixel[2] = colour.red;
}

// Paints the columns [from, to) of the image in one colour.
void FillColumns(BitmapImage& image, int from, int to, const TextColour& colour) {
  from = std::max(from, 0);
  to = std::min(to, image.Width());
  for (int y = 0; y < image.Height(); ++y)
    for (int x = from; x < to; ++x) SetPixel(image, x, y, colour);
}

// A one-pixel frame along the image's edges.
void Frame(BitmapImage& image, const TextColour& colour) {
  const int w = image.Width(), h = image.Height();
  // Needs at least one row and column, or h - 1 and w - 1 would fall outside; Render returns early
  // on an empty image.
  for (int x = 0; x < w; ++x) SetPixel(image, x, 0, colour), SetPixel(image, x, h - 1, colour);
  for (int y = 0; y < h; ++y) SetPixel(image, 0, y, colour), SetPixel(image, w - 1, y, colour);
}

// A colour of the control's section ("ColorName.<key>"), `none` when it has none.
int ColourOr(const engine::Control& control, const std::string& key, int none) {
  const std::string text = control.GetPath("ColorName." + key);
  return text.empty() ? none : ParseColour(text);
}

void Paint() {
  platform::WindowSystem* system = System();
  if (!system || !system->Exists(TextEditWindowHandle)) return;
  platform::Area area = system->Geometry(TextEditWindowHandle);
  BitmapImage image;
  TheEditField().Render(image, area.width, area.height);
  if (image.Empty()) return;
  system->Present(TextEditWindowHandle, image.Pixels(), image.Stride(), image.Width(),
                  image.Height(), 0, 0);
  system->Validate(TextEditWindowHandle, {0, 0, area.width, area.height});
}

}  // namespace

// --- The editor ---

EditField& TheEditField() {
  static EditField field;
  return field;
}

// With everything selected, the first character typed replaces the preset text.
void EditField::SetText(const std::string& text) {
  text_ = text.substr(0, kMaxText);
  SelectAll();
  scroll = 0;
}

void EditField::SelectAll() {
  anchor = 0;
  caret = text_.size();
}

// Distance in pixels from the start of the text, without margin or scroll; 0 while no font is set.
int EditField::XOf(size_t offset) const {
  int width = 0, height = 0;
  if (font) font->Measure(text_.substr(0, offset), width, height);
  return width;
}

// With caret and anchor equal this erases nothing and leaves both in place.
void EditField::DeleteSelection() {
  size_t from = std::min(caret, anchor), to = std::max(caret, anchor);
  text_.erase(from, to - from);
  caret = anchor = from;
}

void EditField::Insert(uint8_t byte) {
  // Removed before the length check, so a full text can still be overtyped where something is
  // selected; without a selection the byte is dropped.
  DeleteSelection();
  if (text_.size() >= kMaxText) return;
  text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(caret), static_cast<char>(byte));
  caret = anchor = caret + 1;
}

void EditField::TypeCharacter(uint8_t character) {
  if (character == 8) {  // Backspace
    // Stretches the selection over the character before the caret, so one deletion path serves
    // both cases; at offset 0 it stays empty.
    if (!HasSelection()) anchor = Previous(text_, caret);
    DeleteSelection();
  } else if (character == 1) {  // Control+A
    SelectAll();
  } else if (character >= 32 && character != 127) {
    Insert(character);
  }
}

void EditField::PressKey(platform::Key key, bool shift) {
  size_t to = caret;
  switch (key) {
    case platform::Key::Left:
      // Without Shift an existing selection collapses to its edge instead of moving a character:
      // caret 5 and anchor 2 give 2 for Left and 5 for Right.
      to = !shift && HasSelection() ? std::min(caret, anchor) : Previous(text_, caret);
      break;
    case platform::Key::Right:
      to = !shift && HasSelection() ? std::max(caret, anchor) : Next(text_, caret);
      break;
    case platform::Key::Home:
      to = 0;
      break;
    case platform::Key::End:
      to = text_.size();
      break;
    case platform::Key::Delete:
      if (!HasSelection()) anchor = Next(text_, caret);
      DeleteSelection();
      return;
    default:
      return;
  }
  caret = to;
  // With Shift the anchor stays behind, which is what creates or extends the selection.
  if (!shift) anchor = to;
}

void EditField::PlaceCaret(int x, bool extend) {
  // Finds the character boundary nearest to the click. With no scroll, x = 17 gives target 13;
  // boundaries at 0, 8 and 16 lie 13, 5 and 3 away, so the one at 16 wins. A tie keeps the earlier
  // boundary.
  int target = x - kMargin + scroll;
  size_t best = 0;
  int bestDistance = std::abs(target);
  for (size_t offset = Next(text_, 0); offset > 0; offset = Next(text_, offset)) {
    int distance = std::abs(XOf(offset) - target);
    if (distance < bestDistance) best = offset, bestDistance = distance;
    // Next keeps returning the size at the end of the text, so the loop has to stop here; an empty
    // text never enters it.
    if (offset == text_.size()) break;
  }
  caret = best;
  if (!extend) anchor = best;
}

void EditField::Render(BitmapImage& image, int width, int height) {
  image.Allocate(width, height);
  if (image.Empty() || !font) return;
  const TextColour field = TextColourFromValue(look.field);
  // The line image drawn below can be narrower than the field, so the rest needs its background
  // first.
  FillColumns(image, 0, width, field);
  // At width 100 and scroll 0, a caret at 150 exceeds 100 - 8, so scroll becomes 150 - 100 + 8 =
  // 58 and the caret shows at 4 + 150 - 58 = 96, one margin from the right edge.
  int caretX = XOf(caret);
  // Scrolled so that the caret stays inside the field.
  if (caretX - scroll > width - 2 * kMargin) scroll = caretX - width + 2 * kMargin;
  if (caretX < scroll) scroll = caretX;
  int textWidth = XOf(text_.size());
  int top = std::max(0, (height - font->height) / 2);
  BitmapImage line;
  // The whole text is drawn unscrolled here and a window-wide part copied later. Even an empty
  // text gets 9 columns, room for the caret at column 4.
  line.Allocate(textWidth + 2 * kMargin + 1, height);
  FillColumns(line, 0, line.Width(), field);
  const int from = kMargin + XOf(std::min(caret, anchor));
  const int to = kMargin + XOf(std::max(caret, anchor));
  // A selection colour must be laid down before the text, which blends over it; without one (-1)
  // the columns are inverted after the text, so glyphs and background flip together.
  if (HasSelection() && look.selection >= 0)
    FillColumns(line, from, to, TextColourFromValue(look.selection));
  static const CoverageCurve curve = MakeCoverageCurve();
  TextPaint paint{TextColourFromValue(look.text), &curve};
  DrawTextOver(line, paint, kMargin, top, *font, text_, -1, -1);
  if (HasSelection()) {
    if (look.selection < 0) Invert(line, from, to);
  } else {
    for (int y = top; y < std::min(height, top + font->height); ++y)
      SetPixel(line, kMargin + caretX, y, paint.colour);
  }
  BlitClipped(image, line, scroll, 0, width, height, 0, 0);
  // Drawn last, so scrolled text cannot cover the frame.
  if (look.frame >= 0) Frame(image, TextColourFromValue(look.frame));
}

BoxPlace FitBox(int x, int width, int left, int right) {
  // An empty or reversed range means no bounds. Otherwise x = 80, width = 50 in 0 to 100 moves to
  // x = 50, and a width of 150 shrinks to 100 at x = 0. Limiting the width first keeps right -
  // width from falling below left.
  if (right <= left) return {x, width};
  width = std::min(width, right - left);
  return {std::clamp(x, left, right - width), width};
}

// --- The field's window ---

void TextEditWindowProc(const platform::WindowMessage& message) {
  using platform::MessageKind;
  EditField& field = TheEditField();
  platform::WindowSystem* system = System();
  bool shift = message.keyFlags & platform::kShiftHeld;
  // Cases that break go on to the repaint at the end; those that return leave the picture as it
  // is.
  switch (message.kind) {
    case MessageKind::KeyDown:
      if (message.key == platform::Key::Return) {
        // The only place where typed text reaches the buffer; Escape leaves the starting text
        // there.
        TextEditBuffer = field.Text().substr(0, kMaxText);
        TextEditDone = 1;
        TextEditCancelled = 0;
      } else if (message.key == platform::Key::Escape) {
        TextEditDone = 1;
        TextEditCancelled = 1;
      } else {
        field.PressKey(message.key, shift);
      }
      break;
    case MessageKind::Char:
      field.TypeCharacter(message.character);
      break;
    case MessageKind::LButtonDown:
      if (system) {
        system->SetKeyboardFocus(message.window);
        // Keeps the drag's mouse messages coming to this window when the cursor leaves it, until
        // the button is released.
        system->SetCapture(message.window);
      }
      field.PlaceCaret(message.x, shift);
      break;
    case MessageKind::MouseMove:
      if (!(message.keyFlags & platform::kLeftButton)) return;
      field.PlaceCaret(message.x, true);
      break;
    case MessageKind::LButtonUp:
      if (system) system->ReleaseCapture();
      return;
    case MessageKind::Paint:
      break;
    default:
      return;
  }
  Paint();
}

void OpenEditField(const EditLook& look) {
  platform::WindowSystem* system = System();
  if (!system || !system->Exists(TextEditWindowHandle)) return;
  system->SetWindowProcedure(TextEditWindowHandle, &TextEditWindowProc);
  system->SetKeyboardFocus(TextEditWindowHandle);
  EditField& field = TheEditField();
  // Must be set before the paint below, since the editor measures and draws with it.
  field.font = ActiveTextEditFont;
  field.look = look;
  // Filled at each opening (not at each paint), so a repaint keeps what the user typed.
  field.SetText(TextEditBuffer);
  Paint();
}

// --- The control ---

TextEdit::~TextEdit() { ForgetFont(); }

std::unique_ptr<engine::Control> TextEdit::Create() {
  auto control = std::make_unique<TextEdit>();
  for (const auto& [attribute, handler] : kAttributeHandlers)
    control->attributeHandlers[attribute] = handler;
  return control;
}

void TextEdit::Register(engine::ClassRegistry& registry) { registry.Register("TextEdit", &Create); }

void TextEdit::ForgetFont() {
  // The comparisons matter: another control's font may be the one in use, and that must stay set.
  if (ActiveTextEditFont == &font) ActiveTextEditFont = nullptr;
  if (TheEditField().font == &font) TheEditField().font = nullptr;
  font.DeleteHandle();
}

bool TextEdit::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  TextEdit& self = Self(control);
  if (value == "new") {
    MakeControlFont(self, self.font);
    ActiveTextEditFont = &self.font;
    self.look.text = NamedColour(self);
    self.look.field = ColourOr(self, "Field", 0x000000);
    // -1 stands for no colour, as 0 is a valid one (black): no frame is drawn, and the selection
    // is inverted.
    self.look.frame = ColourOr(self, "Frame", -1);
    self.look.selection = ColourOr(self, "Selection", -1);
  } else if (value == "delete") {
    self.ForgetFont();
  }
  return true;
}

// Blocks until the input ends. An early return leaves TextEditDone at 0, which OnGet turns into a
// cancelled input, and OnGet also does the cleaning up.
void TextEdit::RunInput() {
  platform::WindowSystem* system = System();
  auto* window = dynamic_cast<Window*>(GetWindow());
  if (!system || !window) return;
  window->ReadGeometry();
  const BoxPlace box = FitBox(x, window->width, engine::ParseLeadingInt(Get("Left")),
                              engine::ParseLeadingInt(Get("Right")));
  window->SetInt("X", box.x);
  window->SetInt("Y", y);
  window->ReadGeometry();
  window->SetVisible("Visible", "create");
  engine->Set("Szene", Get("Szene"), "Visible", "true");
  VisualiserFramesAllowed = false;
  // Without its field (a window not titled "[Control]...") there is nothing to type into.
  if (!system->Exists(TextEditWindowHandle)) return;
  // Narrowed to its list (never wider than the window was made), field and window alike.
  const platform::WindowId boxWindow = system->Parent(TextEditWindowHandle);
  const platform::Area placed = system->Geometry(boxWindow);
  system->Move(boxWindow, placed.x, placed.y, box.width, placed.height);
  system->Move(TextEditWindowHandle, 0, 0, box.width, placed.height);
  OpenEditField(look);
  // The press that started the input is still held: it must not end it.
  if (!system->RunNested([&] { return !(system->ButtonsHeld() & platform::kLeftButton); }))
    return;
  // Ends on Return or Escape, or when a left or right button is held over anything but the field
  // window itself, its parent included.
  system->RunNested([&] {
    constexpr uint32_t kButtons = platform::kLeftButton | platform::kRightButton;
    bool outside = (system->ButtonsHeld() & kButtons) &&
                   system->WindowAtCursor() != TextEditWindowHandle;
    return outside || TextEditDone == 1;
  });
}

bool TextEdit::OnGet(engine::Control& control, const std::string&, const std::string& value) {
  TextEdit& self = Self(control);
  TextEditBuffer = value.substr(0, kMaxText);
  TextEditDone = 0;
  // Only Return and Escape set the flags: every input starts uncancelled.
  TextEditCancelled = 0;
  self.ReadGeometry();
  platform::WindowSystem* system = System();
  // Remembered before RunInput moves the focus to the field, and given back below.
  TextEditPreviousFocus = system ? system->KeyboardFocus() : 0;
  // A failure thrown as a string is printed and goes no further, so the scene, bounds, focus and
  // visualiser flag are still restored.
  try {
    self.RunInput();
  } catch (const std::string& failure) {
    std::cout << failure << std::endl;
  }
  self.engine->Set("Szene", self.Get("Szene"), "Visible", "false");
  // The bounds were the caller's for this input alone.
  self.Set("Left", "");
  self.Set("Right", "");
  if (system) system->SetKeyboardFocus(TextEditPreviousFocus);
  VisualiserFramesAllowed = true;
  // A click outside the field or the end of the program cancels the input as Escape does.
  if (TextEditDone != 1) TextEditCancelled = 1;
  // Cancelling empties Text and lastText; it does not bring back the value from before the input.
  if (TextEditCancelled == 1) {
    self.lastText.clear();
    self.SetValue("Text", "");
  } else {
    self.lastText = TextEditBuffer;
    self.Set("Text", TextEditBuffer);
  }
  return true;
}

}  // namespace ui
