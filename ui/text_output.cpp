/*
 * Draws a control's text into its window's surface, either composed first in an image tiled with a
 * pattern or straight onto the surface. Create copies two handler tables into the new control; the
 * Engine value "new" then makes the font and loads the pattern, which has to come before the first
 * drawing. Text changes, Visible and some resize records end in Draw, which reads colour, flags
 * and text from the attributes anew. Whether work is empty decides between the two ways of
 * drawing.
 */
#include "ui/text_output.h"

#include <utility>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "ui/bitmap_control.h"
#include "ui/text_draw.h"
#include "ui/window_surface.h"

namespace ui {

namespace {

const std::pair<const char*, engine::AttributeHandler> kAttributeHandlers[] = {
    {"Visible", &TextOutput::OnVisible},
    {"Engine", &TextOutput::OnEngine},
    {"Text", &TextOutput::OnText},
};

const std::pair<base::EventClass, engine::EventHandler> kEventHandlers[] = {
    {base::EventClass::MouseDown, &TextOutput::OnMouseDown},
    {base::EventClass::Resize, &TextOutput::OnResize},
};

TextOutput& Self(engine::Control& control) { return static_cast<TextOutput&>(control); }

using engine::ParseLeadingInt;

// A number of pixels, or the fallback when the text holds none.
int SizeOr(const std::string& text, int fallback) {
  // The sign is stepped over so that the test falls on the first digit. "0" counts as a number and
  // stays 0, while "", "-" and "abc" give the fallback.
  size_t digit = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  bool number = digit < text.size() && text[digit] >= '0' && text[digit] <= '9';
  return number ? ParseLeadingInt(text) : fallback;
}

}  // namespace

void MakeControlFont(const engine::Control& control, Font& font) {
  int size = ParseLeadingInt(control.GetPath("Font.Size"));
  std::string face = control.GetPath("Font.Name");
  font.Reset();
  font.face_name = face.empty() ? "Arial" : face;
  font.height = size ? size : 16;
  font.owner = nullptr;
  font.Create();
}

TextOutput::TextOutput() = default;

std::unique_ptr<engine::Control> TextOutput::Create() {
  auto control = std::make_unique<TextOutput>();
  for (const auto& [attribute, handler] : kAttributeHandlers)
    control->attributeHandlers[attribute] = handler;
  for (const auto& [eventClass, handler] : kEventHandlers)
    control->eventHandlers[eventClass] = handler;
  return control;
}

void TextOutput::Register(engine::ClassRegistry& registry) {
  registry.Register("TextOutput", &Create);
}

int NamedColour(const engine::Control& control) {
  return ParseColour(control.GetPath("ColorName." + control.Get("Color")));
}

void TextOutput::LoadBackground() {
  std::string background = Get("Background");
  if (background.empty()) return;
  BitmapImage file;
  file.Load(engine->Get("Bitmap", background, "File"));
  // Without a usable pattern size the whole picture is the pattern.
  int patternX = SizeOr(engine->Get("Bitmap", background, "PatternX"), file.Width());
  int patternY = SizeOr(engine->Get("Bitmap", background, "PatternY"), file.Height());
  // A 64 x 64 picture with PatternX "16" and no PatternY gives a 16 x 64 pattern. It is copied out
  // because file is freed below, while RetileWork needs the pattern for later drawings.
  pattern.Allocate(patternX, patternY);
  pattern.CopyRect(file, 0, 0, patternX, patternY, 0, 0);
  work.Allocate(width, height);
  work.FillFrom(pattern);
  file.Free();
}

void TextOutput::RetileWork() {
  // After a relayout the area may have grown: the pattern covers the area as it is now.
  if (work.Width() != width || work.Height() != height) work.Allocate(width, height);
  // This also wipes the text of the drawing before, which Draw left in work.
  work.FillFrom(pattern);
}

void TextOutput::Draw() {
  WindowSurface* surface = GetSurface();
  if (!surface) return;
  colour = NamedColour(*this);
  surface->SetTextColor(colour);
  // Either attribute suffices. The flags are shared by the text drawing, so they are set before it
  // and cleared at the end; a flag left on would carry over to the next control's text.
  TextNoAntiAliasing = Get("NoAlising") == "true" || Get("AntiAliasing") == "false";
  TextCentring = Get("Center") == "true";
  if (!work.Empty()) {
    RetileWork();
    surface->DrawTextInto(work, ParseLeadingInt(Get("ShiftX")), ParseLeadingInt(Get("ShiftY")),
                          font, Get("Text"), width, height);
    surface->DrawBitmapRect(work, x, y, width, height);
  } else {
    surface->DrawText(x, y, font, Get("Text"), width, height);
  }
  TextNoAntiAliasing = false;
  TextCentring = false;
}

// "true" leaves the window to a later paint through Invalidate, while "clear" and "screenupdate"
// flush the area at once. Other values, "false" among them, change nothing.
bool TextOutput::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  TextOutput& self = Self(control);
  WindowSurface* surface = self.GetSurface();
  if (value == "true") {
    self.Draw();
    self.Invalidate();
  } else if (value == "clear") {
    if (!self.work.Empty() && surface) {
      self.RetileWork();
      surface->DrawBitmapRect(self.work, self.x, self.y, self.width, self.height);
    }
    self.SetValue("Text", "");
    self.Invalidate();
    if (surface) surface->Flush(self.x, self.y, self.width, self.height);
  } else if (value == "screenupdate") {
    if (surface) surface->Flush(self.x, self.y, self.width, self.height);
  }
  return true;
}

bool TextOutput::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  TextOutput& self = Self(control);
  if (value == "new") {
    MakeControlFont(self, self.font);
    self.colour = NamedColour(self);
    self.LoadBackground();
  } else if (value == "delete") {
    self.font.DeleteHandle();
  }
  return true;
}

bool TextOutput::OnText(engine::Control& control, const std::string&, const std::string& value) {
  TextOutput& self = Self(control);
  // Stored before drawing, because Draw takes the text from the attribute and not from value.
  self.Set("Text", value);
  // Called directly, so a disabled control shows its new text too.
  self.Draw();
  self.Invalidate();
  return true;
}

bool TextOutput::OnMouseDown(engine::Control& control, base::event& record) {
  TextOutput& self = Self(control);
  auto& press = static_cast<base::mouseevent&>(record);
  if (self.HitTest(press.x, press.y)) self.CallFunction();
  return true;
}

bool TextOutput::OnResize(engine::Control& control, base::event& record) {
  TextOutput& self = Self(control);
  int kind = static_cast<base::resizeevent&>(record).kind;
  // Kind 1, which ResizeTo in ui/window_control.cpp uses, draws again; kinds 0, 3 and 4 do not,
  // nor does a disabled control.
  if (kind != 0 && kind != 3 && kind != 4 && self.enabled) self.Draw();
  return true;
}

}  // namespace ui
