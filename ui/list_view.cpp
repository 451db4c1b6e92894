/*
 * Sets up the list view, answers its attributes and resize records, and turns points into rows of
 * the item model. The constructor enters two handler tables; the Engine value "new" then prepares
 * pattern, font and buffer and clears the model, so an owner sets its model after that. Scroll
 * offsets travel as attribute text, while rowHeight comes from the latest draw or measurement.
 * Click needs both, plus the X that drawing stored in the row, so a draw has to come first.
 */
#include "ui/list_view.h"

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "ui/bitmap_control.h"
#include "ui/window_surface.h"

namespace ui {

namespace {

const std::pair<const char*, engine::AttributeHandler> kAttributeHandlers[] = {
    {"Visible", &ListView::OnVisible},
    {"Engine", &ListView::OnEngine},
    {"Scroll", &engine::IgnoreAttribute},
};

const std::pair<base::EventClass, engine::EventHandler> kEventHandlers[] = {
    {base::EventClass::Resize, &ListView::OnResize},
};

// The cast is unchecked: these handlers may be entered for a ListView only.
ListView& Self(engine::Control& control) { return static_cast<ListView&>(control); }

// Hands the list view's visibility change on to the controls attached to it.
void ApplyToAttached(ListView& view, const char* value) {
  view.attachGroup.SetAssignment("Visible", value);
  view.attachGroup.Apply();
}

void FlushOwnRectangle(ListView& view) {
  if (WindowSurface* surface = view.GetSurface())
    surface->Flush(view.x, view.y, view.width, view.height);
}

}  // namespace

ListView::ListView() {
  for (const auto& [attribute, handler] : kAttributeHandlers) attributeHandlers[attribute] = handler;
  for (const auto& [eventClass, handler] : kEventHandlers) eventHandlers[eventClass] = handler;
}

std::unique_ptr<engine::Control> ListView::Create() { return std::make_unique<ListView>(); }

void ListView::Register(engine::ClassRegistry& registry) { registry.Register("ListView", &Create); }

int32_t ListView::IntAttribute(const char* attribute) const {
  return engine::ParseLeadingInt(Get(attribute));
}

// "true" draws without flushing, "screencopy" flushes what the back buffer already holds, and
// "screenupdate" does both and then passes the value on to the attached controls. Other values
// count as handled and do nothing.
bool ListView::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  ListView& view = Self(control);
  if (value == "true") {
    view.Draw();
    view.Invalidate();
  } else if (value == "screencopy") {
    FlushOwnRectangle(view);
    ApplyToAttached(view, "screencopy");
  } else if (value == "attached.true") {
    ApplyToAttached(view, "true");
  } else if (value == "screenupdate") {
    view.Draw();
    view.Invalidate();
    FlushOwnRectangle(view);
    ApplyToAttached(view, "screenupdate");
  }
  return true;
}

bool ListView::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  ListView& view = Self(control);
  if (value == "new") {
    view.SetInt("Hilite", -1);
    // Starting values only: Draw overwrites the ends and totals, but just reads Xstart and Ystart.
    for (const char* zero : {"Xstart", "Xend", "Ystart", "Yend"}) view.SetInt(zero, 0);
    view.SetInt("Xtotal", 1);
    view.SetInt("Ytotal", 1);
    view.LoadBackground();
    view.MakeFont();
    std::string colour = view.GetPath("Font.Color");
    view.textColour = ParseColour(colour.empty() ? "FFFFFFFF" : colour);
    view.rowSpacing = 2;
    view.model = nullptr;
    // Until a draw or measurement, -1 plus the spacing of 2 makes the row divisor 1, not 0.
    view.rowHeight = -1;
    view.listBuffer.Allocate(view.width, view.height);
    view.attachGroup.SetAssignment("Visible", "screenupdate");
  } else if (value == "delete") {
    // Without a font, Draw and MeasureContent return early.
    view.font.reset();
  }
  return true;
}

bool ListView::OnResize(engine::Control& control, base::event& record) {
  ListView& view = Self(control);
  auto& resize = static_cast<base::resizeevent&>(record);
  if (resize.kind == 3 || resize.kind == 4) return true;
  // Kind 0 and a disabled control get the new buffer size but no drawing; the next Draw fills it.
  view.listBuffer.Allocate(view.width, view.height);
  if (view.enabled && resize.kind != 0) view.Draw();
  return true;
}

// The top-left PatternX x PatternY pixels of the background Bitmap's file; the Bitmap control
// itself is not made.
void ListView::LoadBackground() {
  std::string background = Get("Background");
  patternWidth = engine::ParseLeadingInt(engine->Get("Bitmap", background, "PatternX"));
  patternHeight = engine::ParseLeadingInt(engine->Get("Bitmap", background, "PatternY"));
  BitmapImage file;
  std::string fileName = engine->Get("Bitmap", background, "File");
  if (!fileName.empty()) file.Load(fileName);
  // The pattern gets its size even when no File is named, as Draw fills the list buffer from it.
  pattern.Allocate(patternWidth, patternHeight);
  BlitClipped(pattern, file, 0, 0, patternWidth, patternHeight, 0, 0);
  if (!fileName.empty()) file.Free();
}

void ListView::MakeFont() {
  font = std::make_unique<Font>();
  font->Reset();
  std::string size = GetPath("Font.Size");
  std::string face = GetPath("Font.Name");
  // Size and face go in before Create, which makes the font from them.
  font->height = size.empty() ? 16 : engine::ParseLeadingInt(size);
  font->face_name = face.empty() ? "Arial" : face;
  font->owner = nullptr;
  font->Create();
}

// Changes the attributes only; the rows move at the next Draw.
void ListView::ScrollHome() {
  Set("Xstart", "0");
  Set("Ystart", "0");
}

// With Ystart 5, row height 16 and spacing 2, a point 30 pixels down gives 5 + 30 / 18 = 6 for
// nearest 0, and 5 + (30 + 8) / 18 = 7 for nearest 1. Ystart is not clamped here, so owners must
// keep it in range.
int32_t ListView::RowAt(int32_t, int32_t py, int32_t nearest) const {
  int32_t ystart = IntAttribute("Ystart");
  if (rowHeight == 0) return ystart + (py - y);
  return ystart + (py - y + nearest * (rowHeight / 2)) / (rowHeight + rowSpacing);
}

bool ListView::BelowLastRow(int32_t py) const {
  if (!model || rowHeight == 0 || py < y) return false;
  // Three rows of 18 pixels from Ystart 0: 53 pixels down is row 2, 54 gives 3 and so lies below.
  return RowAt(0, py, 0) >= model->Count();
}

bool ListView::Click(const base::mousedownevent& press) {
  if (!model) return false;
  int32_t ystart = IntAttribute("Ystart");
  Set("Action", "");
  Set("TreeNodeAction", "");
  if (rowHeight == 0) {
    model->selection.Clear();
    Set("Selected", "");
    return false;
  }
  int32_t k = (press.y - y) / (rowHeight + rowSpacing);
  if (k < 0) return true;  // above the first row: nothing to click
  // The cursor has to stand on the pressed row, since the attribute and icon reads below take the
  // row at the cursor.
  model->Seek(ystart);
  for (int32_t step = 0; step < k && !model->AtEnd(); ++step) model->Next();
  if (model->AtEnd()) return true;
  int32_t row = ystart + k;
  if (!model->GetAttribute("TreeNodeIcon").empty()) {
    // Undoes DrawRow's sum for X. At level 1 with icons 16 wide and no horizontal scroll, X is x +
    // 51, so textStart is 48: offsets below 16 are indentation, and 17 to 32 hit the expander.
    int32_t textStart = engine::ParseLeadingInt(model->GetAttribute("X")) - x - 3;
    int32_t iconWidth = IconWidth(model->ItemIcon());
    int32_t offset = press.x - x;
    if (offset < textStart - 2 * iconWidth) return true;  // in the indentation
    if (offset > textStart - 2 * iconWidth && offset <= textStart - iconWidth) {
      SetInt("TreeNodeAction", row);  // on the expander: the owner opens or closes the node
      OnVisible(*this, "Visible", "screenupdate");
      return true;
    }
  }
  if (press.doubleClick == 1) {
    SetInt("Selected", row);
    SetInt("Action", row);
    return true;
  }
  if (press.doubleClick != 0) return false;
  bool multiple = Get("Selection") == "MultiSelection";
  // Range and toggle presses leave Selected as it was; only a plain press or a double click writes
  // it.
  if (multiple && press.modifier == 1) {
    model->selection.SelectRange(row);
  } else if (multiple && press.modifier == 2) {
    model->selection.Toggle(row);
  } else {
    // A plain press on a selected row keeps the whole selection and skips the redraw.
    if (model->selection.IsSelected(row)) return true;
    model->selection.Clear();
    model->selection.Select(row);
    SetInt("Selected", row);
  }
  OnVisible(*this, "Visible", "screenupdate");
  return true;
}

}  // namespace ui
