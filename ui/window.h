// The Window control type: a control that carries one native window. Scenes, pop-ups and
// dialogs open, place, show and hide it through SetVisible; its attributes minimise and close
// it and move the keyboard focus. First cut: creation, placement, shape, show and hide, focus,
// Minimize and Close; the start-up and about pictures, maximising and the display-width rule
// come with the layout work.
#pragma once

#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "ui/native_window.h"

namespace ui {

class Window : public engine::Control {
 public:
  Window();
  static std::unique_ptr<engine::Control> Create();

  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnCommand(engine::Control& control, const std::string& attribute,
                        const std::string& value);
  static bool OnSetFokus(engine::Control& control, const std::string& attribute,
                         const std::string& value);

  // "create", "prepare", "adjust", "show", "true", "false" ("destroy": nothing); attribute
  // "impressum" with "true" shows the about screen. May throw a text when the system window
  // cannot be made.
  void SetVisible(const std::string& attribute, const std::string& value);

  // Makes this created child window a child of `parent` (also created), as the window it
  // belongs to now; its next placement is in that parent. False when the system refuses.
  bool SetParentWindow(Window& parent);

  // Hooks of the types built on this one: a top-level window was made (after its shape); a
  // child window is about to be placed from its attributes (its layout runs here).
  virtual void OnCreated() {}
  virtual void BeforePlacing() {}
  // The window manager maximised or restored this top-level window against the skin's state:
  // the type that maximises follows it.
  virtual void OnManagerMaximise() {}

  // A top-level window follows the window manager's maximised state when it changed since the
  // window last followed or asked for it. On a Size message of the window.
  void FollowManager();
  // Lays out again and places the scene windows open in this one, after its size changed.
  void PlaceOpenScenes();
  // A top-level window is about to take a place or size given it from outside.
  void NoteOutsideChange();
  // The place and size a maximise restores to: the window's own, or where a manager that
  // maximises in steps (a size, a place, then its state) found it before the first step.
  platform::Area PlaceBeforeMaximise();

  NativeWindow native;

 private:
  // Changes from outside closer together than this are steps of one.
  static constexpr platform::Millis kOutsideSteps = 500;
  platform::Area beforeOutside_;      // the window before the latest steps from outside
  platform::Millis lastOutside_ = -1;  // when the latest came
  void MakeWindow();
  void Place(bool relayout);
  void ApplyBorderMask();
};

// The Window control of that name, when it lives and is one.
Window* FindWindowControl(const std::string& name);

}  // namespace ui
