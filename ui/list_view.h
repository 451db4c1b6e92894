// The ListView control: draws the rows of an item model (icon, indentation by level, in trees an
// expander in front, the text in anti-aliased type; selected rows brightened while the owner has
// the focus) into a list buffer as wide as the control plus the horizontal scroll offset, and
// copies the visible part into its window's back buffer. It has no mouse or key handling of its
// own: the list and tree controls and the PopUp that own one call its services directly and read
// its scroll attributes Ystart, Yend, Ytotal, Xstart, Xend and Xtotal back.
//
// Handlers: Visible (true, screencopy, attached.true, screenupdate), Engine (new, delete),
// Scroll (ignored); resize records. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "engine/tree_model.h"
#include "ui/bitmap_image.h"
#include "ui/font.h"

namespace ui {

class Bitmap;

class ListView : public engine::Control {
 public:
  ListView();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnResize(engine::Control& control, base::event& record);

  // --- Services of the owners; the model must be set first (without one they do nothing) ---
  // The row whose band holds y (nearest 0), or the row boundary nearest to y (nearest 1);
  // x is not used. Relies on the row height of the latest draw or measurement.
  int32_t RowAt(int32_t x, int32_t y, int32_t nearest) const;
  // Selection, Selected, Action and TreeNodeAction for a press at the event's point. A press
  // below the last row only empties Action and TreeNodeAction: its owner decides the rest.
  bool Click(const base::mousedownevent& press);
  // Whether y lies below the model's last row (not above the first), by the latest draw.
  bool BelowLastRow(int32_t y) const;
  // The size that all rows of the model need; leaves the model's cursor at its end.
  void MeasureContent(int32_t& contentWidth, int32_t& contentHeight);
  // Renders the rows and copies them into the window's back buffer; nothing reaches the screen.
  void Draw();
  void ScrollHome();
  // The model to show (not owned; the owner keeps it alive while it is set).
  void SetModel(engine::TreeModel* rows) { model = rows; }

  // --- Fields ---
  BitmapImage pattern;     // background tile
  BitmapImage listBuffer;  // (Xstart + Width) x Height after each draw
  int32_t patternWidth = 0;
  int32_t patternHeight = 0;
  int32_t rowHeight = -1;  // line height of the list font; -1 before the first draw or measure
  int32_t rowSpacing = 2;
  std::unique_ptr<Font> font;
  engine::TreeModel* model = nullptr;  // not owned
  int32_t textColour = 0xFFFFFF;       // 0x00BBGGRR

 private:
  int32_t IntAttribute(const char* attribute) const;
  // The Bitmap control of an icon name with its picture loaded; null for the empty name.
  Bitmap* Icon(const std::string& iconName);
  int32_t IconWidth(const std::string& iconName);
  // The icon's picture blended through its Alpha picture at (x, y) of the list buffer.
  void DrawIcon(const std::string& iconName, int32_t x, int32_t y);
  // Draws one row at the cursor; gives the row's right edge.
  int32_t DrawRow(int32_t row, int32_t y, int32_t xstart, int32_t iconWidth, bool tree);
  void LoadBackground();
  void MakeFont();
};

}  // namespace ui
