/*
 * Keeps a control's picture as finished pixels and puts it on the window's surface when asked. The
 * static handlers get the base control, cast it with Self and work on its fields. The first build
 * goes through LoadPicture, a resize or a new label through Rebuild. Both read the file into a
 * temporary image, hand it to Build and then paint the label, so text lands on fresh pixels.
 */
#include "ui/bitmap_control.h"

#include <cctype>
#include <cstdlib>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "ui/font.h"
#include "ui/font_face.h"
#include "ui/text_draw.h"
#include "ui/window_surface.h"

namespace ui {

using engine::ParseLeadingInt;

namespace {

Bitmap& Self(engine::Control& control) { return static_cast<Bitmap&>(control); }

// The small letter of a capital of the Latin, Greek and Cyrillic alphabets; others unchanged.
char32_t LowerLetter(char32_t c) {
  const bool latin1 = c >= 0xC0 && c <= 0xDE && c != 0xD7;
  if ((c >= 'A' && c <= 'Z') || latin1 || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F))
    return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c == 0x178) return 0xFF;
  // Latin Extended-A pairs its capitals and small letters, capital first.
  const bool evenCapital = (c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177);
  // In these two stretches the capitals have odd codes, so 0x139 becomes 0x13A. Above, 0x130 is
  // left out because the next code, 0x131, is not its small letter.
  const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1)) return c + 1;
  return c;
}

// Character by character, as the text is shown (a byte outside UTF-8 counts as Latin-1).
std::string Lower(const std::string& text) {
  std::string lower;
  lower.reserve(text.size());
  for (char32_t c : DecodeText(text)) AppendUtf8(lower, LowerLetter(c));
  return lower;
}

}  // namespace

int ParseColour(const std::string& text) {
  const char* start = text.c_str();
  while (*start == ' ') ++start;
  // Skipped by hand so that a bare "0x" has no digits left and gives white; strtoul would take its
  // 0 as a number and give black.
  if (start[0] == '0' && (start[1] == 'x' || start[1] == 'X')) start += 2;
  char* end = nullptr;
  unsigned long value = std::strtoul(start, &end, 16);
  if (end == start) return 0xFFFFFF;
  return static_cast<int>(value & 0xFFFFFF);
}

BitmapImage* BitmapPictureOf(engine::ControlEngine& controls, const std::string& name) {
  if (name.empty()) return nullptr;
  auto* bitmap = dynamic_cast<Bitmap*>(&controls.FindOrCreate("Bitmap", name));
  return bitmap ? &bitmap->picture : nullptr;
}

Bitmap::Bitmap() {
  attributeHandlers["Visible"] = &Bitmap::OnVisible;
  attributeHandlers["Engine"] = &Bitmap::OnEngine;
  attributeHandlers["Load"] = &Bitmap::OnLoad;
  attributeHandlers["SetText"] = &Bitmap::OnSetText;
  eventHandlers[base::EventClass::Resize] = &Bitmap::OnResize;
  eventHandlers[base::EventClass::MouseDown] = &engine::IgnoreEvent;
}

std::unique_ptr<engine::Control> Bitmap::Create() { return std::make_unique<Bitmap>(); }

void Bitmap::Register(engine::ClassRegistry& registry) { registry.Register("Bitmap", &Create); }

bool Bitmap::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  Bitmap& self = Self(control);
  if (value != "true" && value != "screenupdate") return true;
  WindowSurface* surface = self.GetSurface();
  if (!surface) return true;
  surface->DrawBitmap(self.picture, self.x, self.y);
  if (value == "screenupdate") surface->Flush(self.x, self.y, self.width, self.height);
  return true;
}

bool Bitmap::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  Bitmap& self = Self(control);
  if (value != "new") return true;
  std::string label = self.GetPath("Text.Label");
  if (!label.empty()) {
    // Kept apart from Text.Label, which SetText overwrites, so that an appended label starts from
    // this text and not from the last result. Both fields must be set before LoadPicture, which
    // paints the label.
    self.creationLabel = label;
    self.hasText = true;
  }
  self.LoadPicture();
  return true;
}

bool Bitmap::OnLoad(engine::Control& control, const std::string&, const std::string&) {
  Self(control).LoadPicture();
  return true;
}

bool Bitmap::OnResize(engine::Control& control, base::event& record) {
  Bitmap& self = Self(control);
  auto& resize = static_cast<base::resizeevent&>(record);
  if (resize.kind == 3 || resize.kind == 4) return true;
  // Rebuild takes the size from the control's width and height, not from the record. Kind 0 renews
  // the picture without drawing it.
  self.Rebuild();
  if (self.enabled && resize.kind != 0)
    if (WindowSurface* surface = self.GetSurface()) surface->DrawBitmap(self.picture, self.x, self.y);
  return true;
}

void Bitmap::LoadPicture() {
  if (loaded) return;
  std::string file = Get("File");
  if (file.empty()) return;
  BitmapImage temporary;
  temporary.Load(file);
  // Size is only tested for being present; the numbers come from Width and Height. Without it the
  // file's own size is used and written back to those attributes.
  if (Get("Size").empty()) {
    width = temporary.Width();
    height = temporary.Height();
    SetInt("Width", width);
    SetInt("Height", height);
  } else {
    width = ParseLeadingInt(Get("Width"));
    height = ParseLeadingInt(Get("Height"));
  }
  Build(temporary, width, height);
  if (hasText) DrawText();
  loaded = true;
  temporary.Free();  // the control keeps only its own picture
}

// Unlike LoadPicture it ignores loaded and keeps the present size. Without a File the temporary
// image stays empty and the label gets a black ground.
void Bitmap::Rebuild() {
  BitmapImage temporary;
  std::string file = Get("File");
  if (!file.empty()) temporary.Load(file);
  Build(temporary, width, height);
  if (hasText) DrawText();
  temporary.Free();
}

// Without a pattern the file fills the picture from the top left, repeated or cut but not scaled.
// With one, a tile is cut at the offset and repeated: PatternX 8, PatternY -6 and OffsetX 20 take
// an 8 x 6 tile from column 20 and lay it from the bottom edge up.
void Bitmap::Build(const BitmapImage& file, int pictureWidth, int pictureHeight) {
  int patternX = ParseLeadingInt(Get("PatternX"));
  int patternY = ParseLeadingInt(Get("PatternY"));
  bool reversed = patternY < 0;
  if (reversed) patternY = -patternY;
  int offsetX = 0, offsetY = 0;
  if (!Get("OffsetX").empty()) {
    offsetX = ParseLeadingInt(Get("OffsetX"));
    offsetY = ParseLeadingInt(Get("OffsetY"));
  }
  picture.Free();
  if (patternX <= 0 || patternY <= 0) {
    picture.Allocate(pictureWidth, pictureHeight);
    picture.FillFrom(file);
  } else {
    BitmapImage tile;
    tile.Allocate(patternX, patternY);
    tile.CopyRect(file, 0, 0, patternX, patternY, offsetX, offsetY);
    picture.Allocate(pictureWidth, pictureHeight);
    picture.SetReversedTiling(reversed);
    picture.FillFrom(tile);
  }
  // With an offset, the file itself is then laid over the result from the top left, cut to the
  // picture's size.
  if (offsetX != 0 || offsetY != 0)
    picture.CopyRect(file, 0, 0, file.Width(), file.Height(), 0, 0);
}

void Bitmap::DrawText() {
  Font font;
  int size = ParseLeadingInt(GetPath("Text.Font.Size"));
  font.height = size ? size : 12;
  std::string face = GetPath("Text.Font.Name");
  font.face_name = face.empty() ? "Arial" : face;
  font.Create();
  // Text colour belongs to the window's surface; a control without a window draws with its own.
  WindowSurface own;
  WindowSurface* surface = GetSurface();
  if (!surface) surface = &own;
  surface->SetTextColor(ParseColour(GetPath("Text.Color")));
  bool centred = GetPath("Text.Center") == "true";
  // Set just for the DrawTextInto call and cleared after it, so one label's choices do not carry
  // over to the next text.
  TextCentring = centred;
  TextNoAntiAliasing = GetPath("Text.AntiAliasing") == "false";
  surface->DrawTextInto(picture, centred ? 0 : ParseLeadingInt(GetPath("Text.X")),
                        ParseLeadingInt(GetPath("Text.Y")), font, GetPath("Text.Label"),
                        width, height);
  TextCentring = false;
  TextNoAntiAliasing = false;
}

// With the creation label "Vol" and the value "High", Lower "all" gives "vol-high", and Mode and
// Lower both "append" give "Vol-high"; otherwise the label is "High". A single space is joined
// without the dash.
std::string Bitmap::NewLabel(const std::string& value) const {
  std::string separator = value == " " ? "" : "-";
  std::string lower = GetPath("Text.Lower");
  if (lower == "all") return Lower(creationLabel + separator + value);
  if (GetPath("Text.Mode") == "append" && lower == "append")
    return creationLabel + Lower(separator + value);
  return value;
}

bool Bitmap::OnSetText(engine::Control& control, const std::string&, const std::string& value) {
  Bitmap& self = Self(control);
  // Stored first because Rebuild paints from Text.Label. The whole picture is rebuilt since the
  // old letters are part of its pixels.
  self.SetPath("Text.Label", self.NewLabel(value));
  self.Rebuild();
  if (self.GetPath("Text.ScreenUpdate") == "true") {
    if (WindowSurface* surface = self.GetSurface()) {
      surface->DrawBitmap(self.picture, self.x, self.y);
      surface->Flush(self.x, self.y, self.width, self.height);
    }
  }
  return true;
}

}  // namespace ui
