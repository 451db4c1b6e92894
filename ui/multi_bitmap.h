// The MultiBitmap control: one frame of a strip of equally tall pictures, chosen by a value.
// Level meters, progress bars and animations are driven with StepTo, Next and Add; sliders
// (volume, position, pitch, jog, visualiser fade and pace) are dragged by the user, the pointer
// mapping to a frame linearly across the width or through a map picture whose red byte holds
// the frame number of every point.
//
// Handlers: Visible, Engine, StepTo, Next, Rewind, End, Start, Range, Add; mouse down, move
// and up, resize records. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "ui/bitmap_image.h"

namespace ui {

// The flags a slider shares with the player commands. They point at flags of their own until
// the program binds them to the player's (SliderHeld is the player's seek-pending flag).
struct SliderFlags {
  std::atomic<bool>* sliderHeld;            // a slider is pressed or the player seeks
  const std::atomic<bool>* analogCdPlay;    // the CD plays through the drive's analog output
  const std::atomic<bool>* cdTrackPlaying;  // what plays is an audio-CD track
};
SliderFlags& PlayerFlags();

class MultiBitmap : public engine::Control {
 public:
  MultiBitmap();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnStepTo(engine::Control& control, const std::string&, const std::string& value);
  static bool OnNext(engine::Control& control, const std::string&, const std::string& value);
  static bool OnRewind(engine::Control& control, const std::string&, const std::string& value);
  static bool OnEnd(engine::Control& control, const std::string&, const std::string& value);
  static bool OnStart(engine::Control& control, const std::string&, const std::string& value);
  static bool OnRange(engine::Control& control, const std::string&, const std::string& value);
  static bool OnAdd(engine::Control& control, const std::string&, const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnMouseMove(engine::Control& control, base::event& record);
  static bool OnMouseUp(engine::Control& control, base::event& record);
  static bool OnResize(engine::Control& control, base::event& record);

  // Range, scale, last frame and the starting frame (AutoCenter, else First).
  void SetRange(int32_t r);
  // The current frame limited to 0 ... last frame.
  void Clamp();
  // Cuts the current frame from the strip, writes Value and draws it into the back buffer.
  void Show();
  void CutFrame();   // the current frame from the strip into `frame`
  void DrawFrame();  // Value from the current frame, and `frame` into the back buffer
  // The frame under the point (relative to the control's top-left); not yet limited.
  int32_t MapValue(int32_t px, int32_t py) const;
  int32_t ValueOfFrame(int32_t k) const;
  int32_t FrameOfValue(int32_t v) const;

  BitmapImage strip;
  BitmapImage frame;
  BitmapImage map;
  bool pressed = false;
  int32_t rewindFrame = 0;
  int32_t currentFrame = 0;
  int32_t lastFrame = 0;
  int32_t range = 100;
  int32_t centreFrame = 0;
  int32_t frameHeight = 0;
  bool wrapAtStart = false, wrapAtEnd = false;  // kept; no operation uses them
  float scale = 1.0f;
  int32_t frameCount = 0;
  bool slider = false;
  bool linear = true;
  int32_t value = 0;
  int32_t targetValue = 0;

 private:
  // The Visible handler's "screenupdate", run directly (nothing stored).
  void ScreenUpdate();
  // Show, then a repaint of the control's area.
  void Redraw();
  // Show, then only the pixels that changed on the screen at once (a slider's knob): the back
  // buffer there is what the screen shows, so the rest needs no upload.
  void ShowStep();
  // Calls the reference in the own attribute with the own Value (nothing when it is empty).
  void CallWithValue(const char* attribute);
  // Press and drag: the frame under the point, shown.
  void TrackPointer(const base::mouseevent& mouse);
  void LoadStrip();
};

}  // namespace ui
