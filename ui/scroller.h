// The Scroller control: a skinned scroll bar bound to a target control (usually a list) that
// publishes its scroll window as Xstart/Xend/Xtotal or Ystart/Yend/Ytotal. It draws two arrows,
// a track and a three-part bar from Bitmap pictures, and sets the target's start when it is
// clicked or its bar is dragged. It attaches itself to the target, which passes its Visible
// updates on, so it redraws whenever the target scrolls.
//
// Handlers: Visible, Engine; mouse down, move and up, resize records. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "ui/bitmap_image.h"

namespace ui {

class Scroller : public engine::Control {
 public:
  Scroller();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnMouseMove(engine::Control& control, base::event& record);
  static bool OnMouseUp(engine::Control& control, base::event& record);
  static bool OnResize(engine::Control& control, base::event& record);

  // Reads the target's window, places the bar and draws the whole scroller into the back buffer.
  void Draw();
  // start, end, total from the target (start 0, end 0, total 1 without a target).
  void ReadTarget();
  // Bar position, end and middle length from the scroll window and the track.
  void ComputeBar();
  // The start that puts the bar's first cap at position p (relative to the scroller's origin).
  int32_t PosToStart(int32_t p) const;
  // Writes start to the target and makes it redraw at once.
  void Apply();
  void StepBack();
  void StepForward();
  void PageBack();
  void PageForward();
  void SetStart(int32_t value);
  // The track and caps from the pictures and the own size (the first step of Draw).
  void MeasureTrack();

  BitmapImage composition;
  BitmapImage background;
  BitmapImage up;
  BitmapImage down;
  BitmapImage barTop;
  BitmapImage barBottom;
  BitmapImage bar;
  std::string targetType, targetName;
  bool horizontal = false;
  bool dragging = false;
  int32_t start = 0, end = 0, total = 1;
  int32_t trackStart = 0;
  int32_t trackLength = 0;
  int32_t barPosition = 0;
  int32_t barEnd = 0;
  int32_t barLength = 0;
  int32_t caps = 0;
  int32_t dragMouse = 0;
  int32_t dragBar = 0;

 private:
  // A picture's size along the axis: its width when horizontal, else its height.
  int32_t Along(const BitmapImage& image) const;
  int32_t OwnSize() const { return horizontal ? width : height; }
  std::string Axis(const char* suffix) const;
};

}  // namespace ui
