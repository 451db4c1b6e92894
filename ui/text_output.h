// The TextOutput control: one text in anti-aliased type at a fixed place of its window (play
// time, titles, dialog texts, the quick tip), drawn over a tiled background pattern or on a
// black box. Setting Text redraws it; a click runs its Function reference.
//
// Handlers: Visible, Engine, Text; mouse-down and resize records. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "ui/bitmap_image.h"
#include "ui/font.h"

namespace ui {

class TextOutput : public engine::Control {
 public:
  TextOutput();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnText(engine::Control& control, const std::string&, const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnResize(engine::Control& control, base::event& record);

  // Draws the text into the back buffer (over the pattern, or on a black box).
  void Draw();

  BitmapImage work;     // the control's area tiled with the pattern; empty without background
  BitmapImage pattern;  // PatternX x PatternY from the background's file
  Font font;
  int colour = 0xFFFFFF;  // 0x00BBGGRR

 private:
  void LoadBackground();
  // The work image at the control's size, tiled from the pattern anew.
  void RetileWork();
};

// The font's description from Font.Size (16 when empty) and Font.Name ("Arial" when empty),
// made into a handle without owner.
void MakeControlFont(const engine::Control& control, Font& font);

// The colour 0x00BBGGRR that the control's Color names in its ColorName table; white when the
// name has no entry holding a hexadecimal number.
int NamedColour(const engine::Control& control);

}  // namespace ui
