// A control's font: the description the database gives, and the handle made from it.
#pragma once

#include <memory>
#include <string>

#include "ui/font_face.h"

namespace ui {

class DeviceContextProvider;

// Owned by the control that made it. The description fields are plain values that the control
// fills from its attributes before Create. Main thread only.
class Font {
 public:
  Font() = default;
  Font(Font&&) = default;
  Font& operator=(Font&&) = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // All fields to the defaults; no handle, no owner.
  void Reset();
  // A copy of the description only: no handle, no owner.
  Font CopyDescription() const;
  // Makes the handle anew ("Tahoma" exactly is always bold) and selects it into the owner.
  void Create();
  void SelectIntoOwner();
  void SelectInto(DeviceContextProvider& provider);
  // Size of the text in this font, lines broken only at the text's own line ends; 0 x 0 without
  // a handle or for an empty text.
  void Measure(const std::string& text, int& width, int& height) const;
  void DeleteHandle() { handle_.reset(); }
  const std::shared_ptr<const FontHandle>& Handle() const { return handle_; }

  std::string face_name = "Arial";
  bool italic = false;
  bool underline = false;
  int height = 10;      // cell height in pixels
  int escapement = 0;   // tenths of a degree; kept with the description, text is drawn level
  int weight = 400;     // 400 normal, 700 bold
  DeviceContextProvider* owner = nullptr;  // not owned

 private:
  std::shared_ptr<const FontHandle> handle_;
};

}  // namespace ui
