/*
 * Adds to the basic window the start-up and about pictures, maximising, and the reaction to a
 * changed screen width. The pictures share one window and one image: a handler composes a copy of
 * its own, OpenPictureWindow shows it, and ClosePictureWindow releases both. Maximize is a toggle
 * on native.maximised, reached through the Command attribute, the window manager's hook and
 * AdaptToScreenWidth. The last of these is driven by the main window's dispatch handler, which
 * polls the screen before it passes the record on. The constructor also installs the function that
 * lays out a window's controls after a size change.
 */
#include "ui/window_control.h"

#include <unistd.h>

#include <algorithm>

#include "engine/application_main.h"
#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "engine/window_proc.h"
#include "platform/windows/window_system.h"
#include "ui/bitmap_control.h"
#include "ui/font.h"
#include "ui/interface_sound.h"
#include "ui/proportional_layout.h"
#include "ui/relayout_engine.h"
#include "ui/text_draw.h"
#include "platform/places/places.h"

namespace ui {

// 0 means that no picture window is open; OnImpressum relies on this to decide whether there is
// anything to wait for.
platform::WindowId PictureWindowHandle = 0;
BitmapImage PictureImage;
// While true, AdaptToScreenWidth leaves the main window alone.
std::atomic<bool> VisualiserFullScreen{false};

namespace {

using ::engine::ParseLeadingInt;

// Settings a window accepts and keeps; nothing reads them.
const char* const kAcceptedSettings[] = {"Resize",  "Startup",   "Timeout",  "Smooth.Erase",
                                         "Smooth.Startup", "Animate", "Fade.Time",
                                         "Fade.End", "Fade.Step", "Fade.Darken"};

WindowControl& Self(engine::Control& control) { return static_cast<WindowControl&>(control); }

platform::WindowSystem* System() { return platform::WindowSystem::Current(); }

bool FileExists(const std::string& name) {
  // Tests that the data file can be read, not merely that it is there, so callers can skip a
  // missing picture or sound quietly.
  return !name.empty() && ::access(platform::DataFile(name).c_str(), R_OK) == 0;
}

std::string OrDefault(const std::string& value, const char* fallback) {
  return value.empty() ? fallback : value;
}

// A picture file read into an image of its own (drawing into it leaves the cached file alone).
bool LoadOwnCopy(const std::string& file, BitmapImage& own) {
  BitmapImage picture;
  // On failure own stays as it was, and the callers open no picture.
  if (!FileExists(file) || !picture.Load(file)) return false;
  own.Allocate(picture.Width(), picture.Height());
  own.CopyRect(picture, 0, 0, -1, -1, 0, 0);
  picture.Free();
  return true;
}

// Draws one line of text into the picture with the font and colour of the prefix's attributes.
void DrawLine(engine::Control& window, BitmapImage& picture, const std::string& prefix,
              const std::string& line, int x, int y) {
  Font font;
  int size = ParseLeadingInt(window.GetPath(prefix + ".Font.Size"));
  font.height = size ? size : 12;
  font.face_name = OrDefault(window.GetPath(prefix + ".Font.Name"), "Arial");
  font.Create();
  WindowSurface surface;
  surface.SetTextColor(ParseColour(window.GetPath(prefix + ".Color")));
  surface.DrawTextInto(picture, x, y, font, line, picture.Width(), picture.Height());
}

// The version line of the start-up picture, as the start-up and about pictures draw it.
void DrawVersionLine(engine::Control& window, BitmapImage& picture) {
  std::string label = window.GetPath("Startup.Label");
  std::string version = VersionText(*window.engine);
  std::string line = label.empty() ? version : label + " " + version;
  DrawLine(window, picture, "Startup", line, ParseLeadingInt(window.GetPath("Startup.X")),
           ParseLeadingInt(window.GetPath("Startup.Y")));
}

// Opens the picture window centred on the screen, on top, owned by the main window.
void OpenPictureWindow(const BitmapImage& picture) {
  platform::WindowSystem* system = System();
  if (!system || picture.Empty()) return;
  // The picture before is closed first, since its window and image are about to be replaced. The
  // new one is copied into PictureImage because the caller's image is a local one, while the
  // window may have to be presented again later.
  ClosePictureWindow();
  PictureImage.Allocate(picture.Width(), picture.Height());
  PictureImage.CopyRect(picture, 0, 0, -1, -1, 0, 0);
  platform::Area screen = system->ScreenSize();
  platform::WindowOptions options;
  options.title = "Tunegarden";
  options.parent = ::engine::MainWindowHandle;
  // Position and size below are therefore given in screen coordinates, not relative to the main
  // window.
  options.ownWindow = true;  // a window of its own kept above the main window
  options.timerAtCreation = false;
  options.x = screen.width / 2 - picture.Width() / 2;
  options.y = screen.height / 2 - picture.Height() / 2;
  options.width = picture.Width();
  options.height = picture.Height();
  PictureWindowHandle = system->Create(options);
  if (!PictureWindowHandle) return;
  system->Show(PictureWindowHandle, platform::ShowMode::Normal);
  system->Present(PictureWindowHandle, PictureImage.Pixels(), PictureImage.Stride(),
                  PictureImage.Width(), PictureImage.Height(), 0, 0);
}

// Holds the about screen until a mouse button or a key is pressed. Input is taken from the
// back-end and dropped, so nothing reaches the program's windows meanwhile; a request to end
// the program ends the wait and is passed on.
void WaitForDismissal() {
  platform::WindowSystem* system = System();
  if (!system) return;
  platform::WindowBackend& backend = system->Backend();
  for (;;) {
    platform::BackendInput input;
    while (backend.Poll(input)) {
      using Kind = platform::BackendInput::Kind;
      // A press ends the wait, a release does not; otherwise letting go of the button that opened
      // the about screen would close it at once.
      if ((input.kind == Kind::MouseButton || input.kind == Kind::Key) && input.down) return;
      if (input.kind == Kind::Quit || input.kind == Kind::Close) {
        // The request was taken out of the back-end here, so it is posted again for the program's
        // own loop to find.
        system->PostQuit(0);
        return;
      }
      // No window procedure runs during this loop, so an uncovered picture has to be presented
      // from here.
      if (input.kind == Kind::Exposed && PictureWindowHandle)
        system->Present(PictureWindowHandle, PictureImage.Pixels(), PictureImage.Stride(),
                        PictureImage.Width(), PictureImage.Height(), 0, 0);
    }
    backend.Wait(100);
  }
}

// The window's resize to an absolute size, as a redrawing resize record; false when nothing
// changed.
bool ResizeTo(WindowControl& window, int32_t width, int32_t height) {
  base::resizeevent record;
  record.width = width;
  record.height = height;
  // Controls tell their reaction by this number: TextOutput, for one, draws again for 1 but not
  // for 0, 3 or 4.
  record.kind = 1;
  record.window = window.name;
  return NativeWindow::OnResize(window.native, record);
}

// A restored place that would leave part of the window outside the work area moves in, as far
// as the window fits.
void KeepInWorkArea(const platform::Area& work, int32_t& x, int32_t& y, int32_t width,
                    int32_t height) {
  // With a work area from 0 to 1920, a window 800 wide at x 1500 moves to 1120. If it is wider
  // than the area, the outer max puts its left edge at the area's start.
  x = std::max(work.x, std::min(x, work.x + work.width - width));
  y = std::max(work.y, std::min(y, work.y + work.height - height));
}

// Pauses a running visualiser; the restore message that follows must not restart it.
bool PauseVisualiserForMaximize(WindowControl& window) {
  // The result tells Maximize whether to send "start" afterwards, so a visualiser that was not
  // running stays stopped.
  if (!::engine::Shell().visualiserRunning()) return false;
  window.engine->Set("Animation", "A_WaveVisual", "Visible", "pause");
  ::engine::SkipVisualiserRestart = true;
  return true;
}

}  // namespace

void DrawImpressumText(engine::Control& window, BitmapImage& picture) {
  int size = ParseLeadingInt(window.GetPath("Impressum.Font.Size"));
  // The fallback of 12 has to match the one in DrawLine, or the line spacing would not fit the
  // type. At size 12 the step is 13, so the lines stand at y, y + 13 and y + 26.
  int step = (size ? size : 12) + 1;
  int x = ParseLeadingInt(window.GetPath("Impressum.X"));
  int y = ParseLeadingInt(window.GetPath("Impressum.Y"));
  std::vector<std::string> lines = window.GetList("Impressum.Text");
  for (size_t k = 0; k < lines.size(); ++k)
    DrawLine(window, picture, "Impressum", lines[k], x, y + static_cast<int>(k) * step);
}

std::string VersionText(engine::ControlEngine& controls) {
  return std::string(kVersionResource) +
         controls.Get("Options", "O_General", "Option.VersionText.Value");
}

// May be called with no picture open: the handle is then 0 and no window is destroyed.
// OpenPictureWindow makes use of that.
void ClosePictureWindow() {
  if (PictureWindowHandle && System()) System()->Destroy(PictureWindowHandle);
  PictureWindowHandle = 0;
  PictureImage.Free();
}

// The base constructor has already entered its own handlers; "Engine" and "Command" are replaced
// here, and the replacements call the base versions themselves. "SetFokus" stays with the base.
WindowControl::WindowControl() {
  attributeHandlers["Engine"] = &WindowControl::OnEngine;
  attributeHandlers["Command"] = &WindowControl::OnCommand;
  attributeHandlers["Szene"] = &WindowControl::OnSzene;
  attributeHandlers["Startup"] = &WindowControl::OnStartup;
  attributeHandlers["Impressum"] = &WindowControl::OnImpressum;
  // The display poll rides on the main window's timer ticks, ahead of their routing.
  native.handlers[base::EventClass::Dispatch] = [](NativeWindow& window, base::event& record) {
    auto* owner = dynamic_cast<WindowControl*>(window.Owner());
    if (owner && owner->name == "W_MainScreen" && record.eventClass == base::EventClass::Command)
      owner->PollDisplayWidth();
    return NativeWindow::OnDispatch(window, record);
  };
  // A static local is initialised once, so the first window made installs the program-wide
  // relayout function and later ones skip it.
  static bool relayoutInstalled = (SetRelayout(&RelayoutWindowControls), true);
  (void)relayoutInstalled;
}

std::unique_ptr<engine::Control> WindowControl::Create() {
  return std::make_unique<WindowControl>();
}

void WindowControl::Register(engine::ClassRegistry& registry) {
  registry.Register("Window", &Create);
}

bool WindowControl::OnEngine(engine::Control& control, const std::string& attribute,
                             const std::string& value) {
  WindowControl& window = Self(control);
  // The base reads the minimum sizes on "new" and has to run for that, since this handler took its
  // place in the table.
  Window::OnEngine(control, attribute, value);
  if (value != "new") return true;
  for (const char* setting : kAcceptedSettings)
    window.acceptedSettings[setting] = window.GetPath(setting);
  window.startupPending = true;
  return true;
}

bool WindowControl::OnCommand(engine::Control& control, const std::string& attribute,
                              const std::string& value) {
  WindowControl& window = Self(control);
  if (value == "Maximize") {
    if (window.native.created) window.Maximize();
    return true;
  }
  return Window::OnCommand(control, attribute, value);
}

bool WindowControl::OnSzene(engine::Control&, const std::string&, const std::string& value) {
  // The end of a scene change takes down the start-up picture, which OnStartup leaves open without
  // waiting.
  if (value == "finished") ClosePictureWindow();
  return true;
}

bool WindowControl::OnStartup(engine::Control& control, const std::string&, const std::string&) {
  WindowControl& window = Self(control);
  // The flag makes this a one-time action after "new": the call from OnCreated uses it up, and a
  // later setting of Startup shows nothing. The value itself is not looked at.
  if (!window.startupPending) return true;
  std::string file = OrDefault(window.GetPath("Startup.Bitmap"), "startup.bmp");
  BitmapImage own;
  if (LoadOwnCopy(file, own)) {
    DrawVersionLine(window, own);
    OpenPictureWindow(own);
  }
  std::string sound = OrDefault(window.GetPath("Startup.Sound"), "startup.wav");
  if (::engine::StartupSoundEnabled && FileExists(sound)) PlayInterfaceSound(sound);
  window.startupPending = false;
  return true;
}

bool WindowControl::OnImpressum(engine::Control& control, const std::string&,
                                const std::string&) {
  WindowControl& window = Self(control);
  PictureWindowHandle = 0;
  std::string file = OrDefault(window.GetPath("Impressum.Bitmap"), "impressum.bmp");
  BitmapImage own;
  if (LoadOwnCopy(file, own)) {
    DrawImpressumText(window, own);
    DrawVersionLine(window, own);
    OpenPictureWindow(own);
  }
  std::string sound = OrDefault(window.GetPath("Impressum.Sound"), "impressum.wav");
  // A song that is playing is not disturbed by the about sound. The sound starts before the wait
  // below, which blocks until the user dismisses the picture.
  if (!::engine::Shell().songPlaying() && FileExists(sound)) PlayInterfaceSound(sound);
  if (PictureWindowHandle) {
    WaitForDismissal();
    ClosePictureWindow();
  }
  return true;
}

// Switches between maximised and restored. Both branches follow one order: tell the system, note
// the state it reports, pause the visualiser, move the window, then resize its contents.
void WindowControl::Maximize() {
  platform::WindowSystem* system = System();
  if (!system) return;
  NativeWindow& nw = native;
  bool paused = false;
  // A window manager is told first, so that it keeps the place before as the one to restore;
  // the window is placed before it is laid out, so that no step asks for a stale place.
  if (!nw.maximised) {
    // Read before SetMaximised, because afterwards the window may already have the manager's
    // geometry and the place to restore would be lost.
    const platform::Area before = PlaceBeforeMaximise();
    nw.restoreX = before.x;
    nw.restoreY = before.y;
    nw.restoreWidth = before.width;
    nw.restoreHeight = before.height;
    nw.maximised = true;
    system->SetMaximised(nw.handle, true);
    // Noted so that FollowManager sees no change when the Size message caused by this request
    // arrives.
    nw.managerMaximised = system->Maximised(nw.handle);
    const platform::Area work = system->WorkArea();
    nw.x = work.x;
    nw.y = work.y;
    SetInt("X", nw.x);
    SetInt("Y", nw.y);
    paused = PauseVisualiserForMaximize(*this);
    system->Move(nw.handle, work.x, work.y, work.width, work.height);
    ResizeTo(*this, work.width, work.height);
    // A maximised window is rectangular.
    system->SetShape(nw.handle, nw.width, nw.height, {});
    engine->Set("Button", "B_Maximize", "State", "Passiv");
  } else {
    nw.maximised = false;
    system->SetMaximised(nw.handle, false);
    nw.managerMaximised = system->Maximised(nw.handle);
    paused = PauseVisualiserForMaximize(*this);
    // The work area may have shrunk since the window was maximised, so the old place is checked
    // against the present one.
    KeepInWorkArea(system->WorkArea(), nw.restoreX, nw.restoreY, nw.restoreWidth,
                   nw.restoreHeight);
    nw.x = nw.restoreX;
    nw.y = nw.restoreY;
    SetInt("X", nw.x);
    SetInt("Y", nw.y);
    system->Move(nw.handle, nw.x, nw.y, nw.restoreWidth, nw.restoreHeight);
    // Maximising took the window's shape away. When the size stays the same, ResizeTo reports
    // false and the shape is put back here instead.
    if (!ResizeTo(*this, nw.restoreWidth, nw.restoreHeight)) nw.surface.ApplyRegion();
    engine->Set("Button", "B_Maximize", "State", "Passiv");
  }
  ReadGeometry();  // the control's fields follow its stored place
  // Runs after the resize and ReadGeometry, so that the scenes are laid out against this window's
  // final size.
  PlaceOpenScenes();
  // Shown at once, not at the next paint.
  nw.PaintFromBackBuffer({0, 0, nw.width, nw.height});
  // The whole area has just been painted, so a paint still pending for it is dropped.
  system->Validate(nw.handle, {0, 0, nw.width, nw.height});
  if (paused) engine->Set("Animation", "A_WaveVisual", "Visible", "start");
}

// The base calls this when the manager's state differs from native.maximised, so one toggle brings
// the two together.
void WindowControl::OnManagerMaximise() { Maximize(); }

// Three cases by the new width. With 1920 stored, 2560 maximises a maximised window afresh, 700
// merely restores it, and 1280 closes scenes and shrinks the window to its minimum size at the
// screen's origin. An equal width also takes the last way.
void WindowControl::AdaptToScreenWidth(int32_t newWidth) {
  platform::WindowSystem* system = System();
  if (!system || !native.created || VisualiserFullScreen) return;
  NativeWindow& nw = native;
  if (newWidth > ::engine::ScreenWidth) {
    if (nw.maximised) {
      nw.Hide();
      Maximize();  // restore
      Maximize();  // maximise to the new screen
      nw.Show();
    }
    ::engine::ScreenWidth = newWidth;
    return;
  }
  if (newWidth < 750) {
    if (nw.maximised) {
      nw.Hide();
      Maximize();
      nw.Show();
    }
    ::engine::ScreenWidth = newWidth;
    return;
  }
  ::engine::ScreenWidth = newWidth;
  auto open = [this](const char* scene) { return engine->Get("Szene", scene, "Status") == "open"; };
  // An open recording scene with an active job dialog ends the adaptation here, so that the job's
  // scene is not closed under it.
  if (open("S_Record")) {
    if (::engine::Shell().jobDialogActive()) return;
    engine->Set("Szene", "S_Record", "Visible", "false");
  }
  // The visualiser is switched off before its scene is hidden and goes on again after it has been
  // told its new mode.
  if (open("S_Animation")) {
    ::engine::SwitchVisualiser("off");
    engine->Set("Szene", "S_Animation", "Visible", "false");
    engine->Set("Animation", "A_WaveVisual", "Visible", "maskmode");
    ::engine::SwitchVisualiser("on");
  }
  if (open("S_Options")) engine->Set("Szene", "S_Options", "Visible", "false");
  nw.minWidth = ParseLeadingInt(Get("MinWidth"));
  nw.minHeight = ParseLeadingInt(Get("MinHeight"));
  // Restored first, so that the shrinking below starts from an ordinary window and
  // native.maximised is false afterwards.
  if (nw.maximised) Maximize();
  // Asked after Maximize, which pauses and restarts the visualiser by itself; this pair covers the
  // resize below.
  bool paused = ::engine::Shell().visualiserRunning();
  if (paused) engine->Set("Animation", "A_WaveVisual", "Visible", "pause");
  ResizeTo(*this, nw.minWidth, nw.minHeight);
  if (paused) engine->Set("Animation", "A_WaveVisual", "Visible", "start");
  SetInt("Width", nw.width);
  SetInt("Height", nw.height);
  nw.x = nw.y = 0;
  SetInt("X", 0);
  SetInt("Y", 0);
  system->Move(nw.handle, 0, 0, nw.width, nw.height);
  // Hiding and showing the progress scene opens it anew in the window's reduced size.
  if (::engine::Shell().jobDialogActive()) {
    engine->Set("Szene", "S_Progress", "Visible", "false");
    engine->Set("Szene", "S_Progress", "Visible", "true");
  }
}

void WindowControl::OnCreated() {
  if (native.parentName.empty()) {
    OnStartup(*this, "Startup", "true");
  } else {
    startupPending = false;  // only a top-level window shows the start-up picture
  }
}

// Place calls this before it reads the attributes, which lets the layout decide where the window
// goes.
void WindowControl::BeforePlacing() { ProportionalLayout(*this).Apply(); }

void RelayoutWindowControls(NativeWindow& window, int dx, int dy) {
  engine::Control* owner = window.Owner();
  if (!owner || !owner->engine) return;
  // The old size is worked out from the new one: a window now 900 x 650 that grew by 100 and 50
  // passes 800 x 600 with those differences. Owners of other types take the general relayout
  // below.
  if (auto* control = dynamic_cast<WindowControl*>(owner)) {
    // The window already has its new size.
    control->layout.Resize(*owner->engine, owner->name, window.width - dx, window.height - dy,
                           dx, dy);
    return;
  }
  RelayoutEngine relayout(*owner->engine, dx, dy);
  relayout.SetTarget(owner->name);
  relayout.Run();
}

void WindowControl::PollDisplayWidth() {
  platform::WindowSystem* system = System();
  if (!system) return;
  platform::Millis now = system->clock().Now();
  // Looks at the screen at most once in 1000 ms, however often the timer ticks; the negative start
  // value lets the first call through.
  if (lastDisplayPoll >= 0 && now - lastDisplayPoll < 1000) return;
  lastDisplayPoll = now;
  int32_t width = system->ScreenSize().width;
  // The first reading serves as the baseline, so starting the program does not count as a change.
  if (lastDisplayWidth == 0) lastDisplayWidth = width;
  if (width == lastDisplayWidth) return;
  // Stored before the adaptation, so one change of width leads to one call even if a later tick
  // arrives meanwhile.
  lastDisplayWidth = width;
  AdaptToScreenWidth(width);
}

}  // namespace ui
