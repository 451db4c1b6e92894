// The Bitmap control: one picture at its position in its window, built from a BMP file (whole,
// or a tile cut from it and repeated over the control's size) with an optional text label.
// Buttons show their states through Bitmap controls; lists draw icons from their pictures.
//
// Handlers: Visible (true, screenupdate), Engine (new), Load, SetText; resize and mouse-down
// records. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "ui/bitmap_image.h"

namespace ui {

class Bitmap : public engine::Control {
 public:
  Bitmap();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnLoad(engine::Control& control, const std::string&, const std::string& value);
  static bool OnSetText(engine::Control& control, const std::string&, const std::string& value);
  static bool OnResize(engine::Control& control, base::event& record);

  // Builds the picture once from File (a later File set before Load still counts).
  void LoadPicture();
  // Builds the picture again at the current size, reading the file anew.
  void Rebuild();

  bool loaded = false;
  BitmapImage picture;  // the control's own image, width x height; read by buttons and lists
  bool hasText = false;
  std::string creationLabel;

 private:
  void Build(const BitmapImage& file, int width, int height);
  void DrawText();
  // The label that SetText makes of the value, by Text.Mode and Text.Lower.
  std::string NewLabel(const std::string& value) const;
};

// The picture of the Bitmap control of that name, found or created; null when the name is
// empty or names a control of another type.
BitmapImage* BitmapPictureOf(engine::ControlEngine& controls, const std::string& name);

// A colour text 0xBBGGRR (with or without "0x"); white when it holds no hexadecimal digits.
int ParseColour(const std::string& text);

}  // namespace ui
