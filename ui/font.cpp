/*
 * Turns a font description into a shared drawing handle and hands it to a device context; with no
 * handle, selecting does nothing and measuring gives 0 x 0.
 */
#include "ui/font.h"

#include "ui/drawing_context.h"

namespace ui {

void Font::Reset() {
  *this = Font();
}

Font Font::CopyDescription() const {
  Font copy;
  copy.face_name = face_name;
  copy.italic = italic;
  copy.underline = underline;
  copy.height = height;
  copy.escapement = escapement;
  copy.weight = weight;
  return copy;
}

void Font::Create() {
  // The 700 is stored in the field, so a description copied after this call carries it too.
  if (face_name == "Tahoma") weight = 700;
  handle_ = FontHandle::Make({face_name, height, weight, italic, underline});
  SelectIntoOwner();
}

void Font::SelectIntoOwner() {
  if (owner) SelectInto(*owner);
}

void Font::SelectInto(DeviceContextProvider& provider) {
  if (!handle_) return;
  if (DrawingContext* context = provider.DeviceContext()) context->SelectFont(handle_);
}

void Font::Measure(const std::string& text, int& width, int& height) const {
  width = height = 0;
  if (!handle_) return;
  handle_->Measure(TextLines(text), width, height);
}

}  // namespace ui
