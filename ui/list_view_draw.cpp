// Rendering and measuring of the list view's rows.
#include <algorithm>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "ui/bitmap_control.h"
#include "ui/list_view.h"
#include "ui/text_draw.h"
#include "ui/window_surface.h"

namespace ui {

namespace {

const CoverageCurve& Curve() {
  static const CoverageCurve curve = MakeCoverageCurve();
  return curve;
}

// A Bitmap control's picture, built on first use.
Bitmap* LoadedBitmap(engine::ControlEngine& controls, const std::string& name) {
  if (name.empty()) return nullptr;
  auto* bitmap = dynamic_cast<Bitmap*>(&controls.FindOrCreate("Bitmap", name));
  if (bitmap) bitmap->LoadPicture();
  return bitmap;
}

}  // namespace

Bitmap* ListView::Icon(const std::string& iconName) { return LoadedBitmap(*engine, iconName); }

int32_t ListView::IconWidth(const std::string& iconName) {
  Bitmap* icon = Icon(iconName);
  return icon ? engine::ParseLeadingInt(icon->Get("Width")) : 0;
}

void ListView::DrawIcon(const std::string& iconName, int32_t px, int32_t py) {
  Bitmap* icon = Icon(iconName);
  if (!icon) return;
  Bitmap* mask = LoadedBitmap(*engine, icon->Get("Alpha"));
  if (mask) listBuffer.BlendMasked(icon->picture, mask->picture, px, py);
}

int32_t ListView::DrawRow(int32_t row, int32_t py, int32_t xstart, int32_t iconWidth, bool tree) {
  const int32_t s = rowSpacing, h = rowHeight;
  const int32_t column = tree ? 2 * iconWidth : iconWidth;
  const int32_t indent = model->Level() * iconWidth;
  if (tree) {
    DrawIcon(model->GetAttribute("TreeNodeIcon"), indent, py);
    DrawIcon(model->ItemIcon(), indent + iconWidth, py);
  } else {
    DrawIcon(model->ItemIcon(), indent, py);
  }
  const int32_t textX = indent + column + 3;
  TextPaint paint{TextColourFromValue(textColour), &Curve()};
  // Only what can show in the row is drawn: a name of millions of characters costs what its
  // first few do. Its width then counts up to the row's end, so scrolling right shows more.
  const int32_t textRoom = xstart + width - column + 3;
  int32_t textWidth = DrawTextOver(listBuffer, paint, textX, py, *font,
                                   VisibleStart(*font, model->ItemName(), textRoom), textRoom,
                                   height - s / 2 - py);
  model->SetAttribute("X", std::to_string(x - xstart + textX));
  model->SetAttribute("Y", std::to_string(y + py));
  if (model->HasFocus && model->selection.IsSelected(row))
    listBuffer.ScaleChannels(indent, py, xstart + width - indent,
                             std::min(h + s, height - s / 2 - py), 2.0f, 2.0f, 2.0f);
  return textWidth + 4 + indent + column;
}

void ListView::Draw() {
  if (!model || !font) return;
  // Owners keep the scroll offsets in range; out-of-range values are clamped here so that the
  // buffer size and the first row stay valid.
  int32_t xstart = std::max(0, IntAttribute("Xstart"));
  int32_t ystart = std::clamp(IntAttribute("Ystart"), 0, std::max(0, model->Count()));
  const int32_t s = rowSpacing;
  listBuffer.Allocate(xstart + width, height);
  listBuffer.FillFrom(pattern);
  WindowSurface* surface = GetSurface();
  if (surface) surface->SetTextColor(textColour);
  rowHeight = TextLineHeight(*font);

  model->Seek(ystart);
  int32_t iconWidth = model->AtEnd() ? 0 : IconWidth(model->ItemIcon());
  bool tree = !model->AtEnd() && !model->GetAttribute("TreeNodeIcon").empty();
  int32_t py = s / 2, row = ystart, widest = 0;
  while (!model->AtEnd() && py < height) {
    widest = std::max(widest, DrawRow(row, py, xstart, iconWidth, tree));
    py += rowHeight + s;
    ++row;
    model->Next();
  }
  if (py > height && row > 0) --row;  // the last drawn row did not fit entirely

  SetInt("Ytotal", model->Count());
  SetInt("Yend", row);
  SetInt("Xtotal", widest);
  SetInt("Xend", std::min(xstart + width, widest));
  if (surface) BlitClipped(surface->BackBuffer(), listBuffer, xstart, 0, width, height, x, y);
}

void ListView::MeasureContent(int32_t& contentWidth, int32_t& contentHeight) {
  contentWidth = 2;
  contentHeight = 2;
  if (!model || !font) return;
  rowHeight = TextLineHeight(*font);
  model->Seek(0);
  int32_t iconWidth = 0, column = 0;
  if (!model->AtEnd()) {
    iconWidth = IconWidth(model->ItemIcon());
    column = model->GetAttribute("TreeNodeIcon").empty() ? iconWidth : 2 * iconWidth;
  }
  // Large fonts are measured at four times their height, as they are drawn.
  Font measure = font->CopyDescription();
  bool enlarged = measure.height >= 10;
  if (enlarged) measure.height *= 4;
  measure.Create();
  int32_t widest = 0;
  for (; !model->AtEnd(); model->Next()) {
    int textWidth = 0, textHeight = 0;
    measure.Measure(model->ItemName(), textWidth, textHeight);
    if (enlarged) textWidth = (textWidth + 3) / 4;
    widest = std::max(widest, column + model->Level() * iconWidth + textWidth + 4);
  }
  contentWidth = widest + 2;
  contentHeight = model->Count() * (rowSpacing + rowHeight) + 2;
}

}  // namespace ui
