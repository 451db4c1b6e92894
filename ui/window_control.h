// The layout side of the Window control: the start-up picture shown while the main window is
// made, the about screen, maximise and restore with the relayout of the window's controls, the
// proportional layout of a window that is placed, and the main window following the display's
// width. WindowControl is the type the database's "Window" names; the native window, creation,
// placement and show come from Window. Main thread only.
//
// Handlers added to Window's: Engine, Command (Minimize, Maximize, Close), Szene ("finished"
// closes the start-up picture), Startup, Impressum.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "ui/bitmap_image.h"
#include "ui/relayout_engine.h"
#include "ui/window.h"

namespace ui {

class WindowControl : public Window {
 public:
  WindowControl();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnCommand(engine::Control& control, const std::string&, const std::string& value);
  static bool OnSzene(engine::Control& control, const std::string&, const std::string& value);
  static bool OnStartup(engine::Control& control, const std::string&, const std::string& value);
  static bool OnImpressum(engine::Control& control, const std::string&, const std::string& value);

  // Maximises the window to the work area the desktop's panels leave (the screen without
  // them), or restores it when it is maximised; a window manager is asked to do the same.
  void Maximize();
  // The main window after the display's width changed (750 and wider: back to its minimum
  // size at 0, 0, with the side scenes closed; narrower: no longer maximised).
  void AdaptToScreenWidth(int32_t newWidth);

  // Window's hooks: a top-level window was made; a child window is about to be placed.
  void OnCreated() override;
  void BeforePlacing() override;
  void OnManagerMaximise() override;

  // About once a second compares the display's width with the last one seen and hands a
  // change to AdaptToScreenWidth (the display sends no event of its own). On W_MainScreen's
  // timer ticks.
  void PollDisplayWidth();

  bool startupPending = false;
  std::map<std::string, std::string> acceptedSettings;  // read at "new", kept
  platform::Millis lastDisplayPoll = -1;
  int32_t lastDisplayWidth = 0;
  WindowLayout layout;  // the controls' layout by the window's size
};

// The picture window of the start-up picture and the about screen, and the picture it shows.
extern platform::WindowId PictureWindowHandle;
extern BitmapImage PictureImage;
// Set by the visualiser while it shows full screen; the display-width rule waits meanwhile.
extern std::atomic<bool> VisualiserFullScreen;

// The program's string resource 1: the start of the version line.
inline constexpr const char* kVersionResource = "1.0";

// The version line's text: the resource and the option VersionText of O_General.
std::string VersionText(engine::ControlEngine& controls);

// The about screen's lines (Impressum.Text) into its picture, one font height and a row apart.
void DrawImpressumText(engine::Control& window, BitmapImage& picture);

// Closes the picture window and frees its picture.
void ClosePictureWindow();

// Moves the controls of the native window's Window control after its size changed by dx, dy.
void RelayoutWindowControls(NativeWindow& window, int dx, int dy);

}  // namespace ui
