// The Button control: a push button whose look is one Bitmap control per state ("Passiv" at
// rest, "Aktiv" pressed, "RollOver" under the mouse, or any state the data names) and whose
// press calls its Function reference, runs its Functions list, or the list of its current state.
// A roll-over fades back to rest on the windows' 40 ms command ticks.
//
// Handlers: Visible, State, Engine; mouse down, up and move, command, resize, key-up and drop
// records. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"

namespace ui {

class BitmapImage;

class Button : public engine::Control {
 public:
  Button();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  static bool OnState(engine::Control& control, const std::string&, const std::string& value);
  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnMouseUp(engine::Control& control, base::event& record);
  static bool OnMouseMove(engine::Control& control, base::event& record);
  static bool OnCommand(engine::Control& control, base::event& record);
  static bool OnResize(engine::Control& control, base::event& record);
  static bool OnDrop(engine::Control& control, base::event& record);

  // The Bitmap control named for the state: the attribute Prefix.State (State without prefix).
  std::string StatePicture(const std::string& state) const;

  std::string state = "Passiv";
  int32_t fadeLevel = 0;
  BitmapImage* restPicture = nullptr;      // looked up at each fade step
  BitmapImage* rollOverPicture = nullptr;  // looked up at each fade step

 private:
  // The engine's set on the button itself: stored, and its own handler runs.
  void SetOwn(const std::string& attribute, const std::string& value);
  void FadeStep();
};

// How long a pressed button's picture stays before its call returns (milliseconds).
inline int32_t ButtonPressHoldMs = 100;

}  // namespace ui
