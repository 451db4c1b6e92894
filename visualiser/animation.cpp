/*
 * Runs the visualiser: a frame thread draws while the main thread starts, pauses, stops and moves
 * the picture between the small view and the visualiser window. The renderer is shared by both, so
 * a mode change joins the running thread, switches the renderer, applies the options and only then
 * starts the thread again. Atomic flags tell the rest of the program whether the visualiser runs,
 * is paused or is covered. A control whose Dummy is "on" only marks where the visualiser window
 * belongs.
 */
#include "visualiser/animation.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "platform/windows/window_system.h"
#include "ui/button_bar.h"
#include "ui/native_window.h"
#include "ui/text_edit.h"
#include "ui/wait_cursor.h"
#include "ui/window_surface.h"
#include "visualiser/frame_driver.h"
#include "visualiser/frame_output.h"

namespace visualiser {

std::atomic<bool> VisualiserActive{false};
// A paused visualiser is not active: a pause sets this flag and clears VisualiserActive. It tells
// Start to resume instead of setting the renderer up anew.
std::atomic<bool> VisualiserPaused{false};
// Written by the frame thread after each frame it was due to draw; idle passes leave the last
// answer standing.
std::atomic<bool> ViewCovered{false};

namespace {

constexpr int kViewWidth = 145, kViewHeight = 95;
// The period of 40 ms caps the rate at 25 frames a second.
constexpr int kFramePeriodMs = 40, kIdleWaitMs = 50, kMinimumWaitMs = 3;
// A covered view is only asked whether it is still covered: a quarter of a second is soon enough
// for the picture to come back, and costs the X server four questions a second.
constexpr int kCoveredWaitMs = 250;

// The handler tables, by attribute name and by event class.
const std::map<std::string, engine::AttributeHandler> kAttributeHandlers = {
    {"Visible", &Animation::OnVisible}, {"Engine", &Animation::OnEngine},
    {"Set", &Animation::OnSet},         {"Fade", &Animation::OnFade},
    {"Pace", &Animation::OnPace},
};
const std::map<base::EventClass, engine::EventHandler> kEventHandlers = {
    {base::EventClass::MouseUp, &ui::HitTestMouse},
    {base::EventClass::MouseDown, &Animation::OnMouseDown},
    {base::EventClass::Resize, &Animation::OnResize},
    {base::EventClass::Command, &Animation::OnCommand},
};

Animation& Self(engine::Control& control) { return static_cast<Animation&>(control); }

// Text that does not start with a number, or whose number std::stol cannot hold, gives 0; "12px"
// gives 12.
int32_t Number(const std::string& text) {
  try {
    return static_cast<int32_t>(std::stol(text));
  } catch (...) {
    return 0;
  }
}

AnimationRenderer& Renderer() { return TheAnimationRenderer(); }

// The native window the control draws into, or 0.
platform::WindowId HandleOf(ui::WindowSurface* surface) {
  auto* window = surface ? dynamic_cast<ui::NativeWindow*>(surface->Window()) : nullptr;
  return window ? window->Handle() : 0;
}

// Where the visualiser window lies in its top-level window, for the frame thread's pointer.
void NoteWindowViewOrigin() {
  auto* system = platform::WindowSystem::Current();
  platform::WindowId id = ui::VisualiserWindowHandle;
  if (!system || !id || !system->Exists(id)) return;
  int x = 0, y = 0;
  // Adds up the offsets of each window that has a parent: a view at (10, 20) in a child at (5, 60)
  // gives (15, 80). The top-level window's own screen position is left out, and id ends as that
  // window.
  while (system->Parent(id)) {
    const platform::Area area = system->Geometry(id);
    x += area.x, y += area.y;
    id = system->Parent(id);
  }
  AnimationRenderer& r = Renderer();
  r.pointerRoot = id, r.pointerOriginX = x, r.pointerOriginY = y;
}

}  // namespace

int WaitAfterFrame(FramePass pass, int64_t frameMs) {
  if (pass == FramePass::Idle) return kIdleWaitMs;
  if (pass == FramePass::Covered) return kCoveredWaitMs;
  // The time spent on the frame comes off the period: a 12 ms frame waits 28 ms, and a 55 ms frame
  // still waits the minimum of 3.
  return static_cast<int>(std::max<int64_t>(kFramePeriodMs - frameMs, kMinimumWaitMs));
}

bool VisualiserWantsFullPace() { return VisualiserActive && !ViewCovered; }

std::unique_ptr<engine::Control> Animation::Create() {
  auto control = std::make_unique<Animation>();
  // These flags are global rather than the control's own, so making a control puts them back to
  // stopped.
  VisualiserActive = false;
  VisualiserPaused = false;
  control->attributeHandlers = kAttributeHandlers;
  control->eventHandlers = kEventHandlers;
  return control;
}

void Animation::Register(engine::ClassRegistry& registry) {
  registry.Register("Animation", &Animation::Create);
}

Animation::~Animation() {
  // Never leave a thread drawing into a renderer nobody stops any more.
  StopThread();
}

// --- Visible

bool Animation::OnVisible(engine::Control& self, const std::string&, const std::string& value) {
  Animation& a = Self(self);
  if (value == "start") a.Start();
  if (value == "stop") a.Stop(false);
  if (value == "pause") a.Stop(true);
  if (value == "szenemode") a.SceneMode();
  if (value == "maskmode") a.MaskMode();
  return true;
}

// Returns false while there is no surface or its back buffer has no width; Start then gives up
// with its flags unchanged.
bool Animation::BindBackground() {
  ui::WindowSurface* surface = GetSurface();
  if (!surface || surface->BackBuffer().Width() == 0) return false;
  // The main thread lays the back buffer under the masked pixels when it shows a frame.
  TheFrameOutput().BindBackground(surface);
  return true;
}

// Resumes a paused picture without a new Setup, sets the renderer up when nothing runs or on this
// control's first start, and otherwise leaves the running thread alone. A start that arrives while
// SceneMode is switching is ignored, because SceneMode restarts the thread itself.
void Animation::Start() {
  if (!commands::VisualiserEnabled || switching) return;
  const int32_t px = Number(Get("X")), py = Number(Get("Y"));
  if (!BindBackground()) return;
  AnimationRenderer& r = Renderer();
  if (VisualiserPaused) {
    // The small view lies at the control's place inside a larger window; the other views fill a
    // window of their own and begin at 0, 0.
    r.outputX = r.Warp().viewMode != kSmallView ? 0 : px;
    r.outputY = r.Warp().viewMode != kSmallView ? 0 : py;
    StartThread();
  } else if (!VisualiserActive || firstStart) {
    // Setup must not rebuild the renderer while a frame is being drawn; without a thread this
    // returns at once.
    StopThread();
    r.Setup(HandleOf(GetSurface()), px, py, kViewWidth, kViewHeight, kViewWidth, kViewHeight);
    if (r.Warp().viewMode == kWindowView) {
      NoteWindowViewOrigin();
      r.EnterWindowMode(ui::VisualiserWindowHandle);
    }
    ApplyOptions();
    StartThread();
  }
  firstStart = false;
  VisualiserActive = true;
  VisualiserPaused = false;
}

void Animation::ZeroMeters() {
  for (const char* meter : {"MBM_VOLUMERIGHT", "MBM_VOLUMELEFT", "MBM_VOLUMELISTER"})
    engine->Set("MultiBitmap", meter, "StepTo", "0");
}

void Animation::RedrawUnderView() { engine->Set("Bitmap", "BM_026", "Visible", "screenupdate"); }

// A pause keeps the renderer's contents for the next Start, while a plain stop releases them after
// the thread has been joined. Pausing again leaves VisualiserPaused set; a plain stop after a
// pause clears it, so the next Start runs Setup.
void Animation::Stop(bool pause) {
  ZeroMeters();
  if (VisualiserActive) {
    StopThread();
    if (pause) {
      VisualiserPaused = true;
      // A paused picture must not hold the whole screen: a dialog comes next.
      if (Renderer().Warp().viewMode == kFullScreen)
        Renderer().EnterWindowMode(Renderer().targetWindow);
    } else {
      Renderer().Release();
    }
  }
  VisualiserActive = false;
  if (!pause) VisualiserPaused = false;
  RedrawUnderView();
}

void Animation::SceneMode() {
  if (Renderer().Warp().viewMode == kWindowView) return;
  ui::WaitCursor wait;
  // Opening the scene below can run other controls' handlers, and a "start" among them must not
  // launch the thread before the renderer has changed its window.
  switching = true;
  const bool active = VisualiserActive;
  if (active) {
    StopThread();
    RedrawUnderView();
    ZeroMeters();
  }
  CallReference("Szene.S_Animation.Visible", "true");
  // The scene's picture list shows what the option holds.
  if (engine->Find("PC_PlayerCommand") && engine->Find("O_General"))
    engine->Set("PlayerCommand", "PC_PlayerCommand", "ShowPictureList",
                engine->Get("Options", "O_General", "Option.AnimatorPictures.Value"));
  // In this view StartThread gives pointerRoot to the cover test, so the origin has to be noted
  // before the thread starts.
  NoteWindowViewOrigin();
  Renderer().EnterWindowMode(ui::VisualiserWindowHandle);
  ApplyOptions();
  if (active) {
    StartThread();
    VisualiserActive = true;
  } else {
    // With no thread running, nothing else would paint the newly opened window.
    ShowStillFrame();
  }
  switching = false;
}

void Animation::MaskMode() {
  if (Renderer().Warp().viewMode == kSmallView) return;
  ui::WaitCursor wait;
  const bool active = VisualiserActive;
  if (active) StopThread();
  Renderer().EnterSmallMode(HandleOf(GetSurface()), x, y);
  ApplyOptions();
  if (active) {
    // The small view's masked pixels show the window behind them, so this surface's back buffer is
    // bound again before frames arrive.
    BindBackground();
    StartThread();
    VisualiserActive = true;
  }
}

// Reads the effect's frame buffer directly, so it is called only where no frame thread runs.
// Before the warp is ready, or without a target window, it shows nothing.
void Animation::ShowStillFrame() {
  AnimationRenderer& r = Renderer();
  EffectContext& c = r.Context();
  if (!WarpReady(c) || !r.targetWindow) return;
  TheFrameOutput().Show(r.targetWindow, 0, 0, c.PixelAt(c.otherFrame, 0, 0), c.rowBytes,
                        c.effectWidth, c.effectHeight, nullptr);
}

// --- Engine, mouse, resize

bool Animation::OnEngine(engine::Control& self, const std::string&, const std::string& value) {
  Animation& a = Self(self);
  if (value == "delete") {
    // The program ends or the control goes: the thread must not outlive it.
    a.StopThread();
    return true;
  }
  if (value != "new") return true;
  // A marker control takes its position through the resize path, which ignores the record's
  // contents, and returns before the line that clears VisualiserActive.
  if (a.Get("Dummy") == "on") {
    base::event record(base::EventClass::Resize);
    return OnResize(self, record);
  }
  VisualiserActive = false;
  return true;
}

bool Animation::OnResize(engine::Control& self, base::event&) {
  Animation& a = Self(self);
  if (a.Get("Dummy") != "on") return true;
  a.ReadGeometry();
  ui::VisualiserViewPosition = {a.x, a.y};
  // A visualiser window already open follows the mark at once.
  auto* system = platform::WindowSystem::Current();
  if (system && ui::VisualiserWindowHandle && system->Exists(ui::VisualiserWindowHandle)) {
    // The open window keeps its own size and only its position follows the mark; the noted origin
    // is then out of date and is taken again.
    const platform::Area area = system->Geometry(ui::VisualiserWindowHandle);
    system->Move(ui::VisualiserWindowHandle, a.x, a.y, area.width, area.height);
    NoteWindowViewOrigin();
  }
  return true;
}

bool Animation::OnMouseDown(engine::Control& self, base::event& record) {
  auto& mouse = static_cast<base::mouseevent&>(record);
  if (self.HitTest(mouse.x, mouse.y)) Self(self).SceneMode();
  return true;
}

// --- The frame thread

void Animation::StartThread() {
  // At most one frame thread exists per control, so a repeated start changes nothing.
  if (thread_.joinable()) return;
  if (CoverTest* cover = TheCoverTest()) {
    AnimationRenderer& r = Renderer();
    // The small view watches the window it draws into, the other views the top-level window that
    // holds them.
    cover->Watch(r.Warp().viewMode == kSmallView ? r.targetWindow : r.pointerRoot.load());
  }
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    // Without this reset a thread started after a stop would leave its loop after a single pass.
    stopRequested_ = false;
  }
  ViewCovered = false;  // until the first frame has asked
  thread_ = std::thread([this] { ThreadProc(); });
}

// Returns once the frame in progress has ended. It must be called from outside the frame thread,
// which cannot join itself.
void Animation::StopThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    // Set under the mutex, so the request cannot fall between the thread's check of the flag and
    // its going to sleep, where the signal would be lost.
    stopRequested_ = true;
  }
  stopSignal_.notify_all();
  // Joined, never abandoned: the caller goes on to free or rebuild what the thread draws with.
  thread_.join();
  // A frame handed over but not yet shown would paint over what the caller redraws now.
  TheFrameOutput().Drop();
}

void Animation::ThreadProc() {
  FrameDriver& driver = TheFrameDriver();
  for (;;) {
    // The small view moves only while a song plays; the other views are drawn in silence too.
    const bool due = commands::SongPlaying || Renderer().Warp().viewMode != kSmallView;
    const int64_t started = TickCount();
    FramePass pass = FramePass::Idle;
    if (due) {
      FrameEnvironment env;
      env.input = TheAnimationInput();
      env.cover = TheCoverTest();
      env.output = &TheFrameOutput();
      env.ring = ChannelAudioRing();
      env.songPlaying = commands::SongPlaying;
      env.keysEnabled = ui::VisualiserFramesAllowed;
      env.visualiserActive = VisualiserActive;
      env.now = started;
      pass = driver.Frame(env) ? FramePass::Drawn : FramePass::Covered;
      ViewCovered = pass == FramePass::Covered;
    }
    const int wait = WaitAfterFrame(pass, TickCount() - started);
    std::unique_lock<std::mutex> lock(stopMutex_);
    // A stop cuts the wait short, even the 250 ms of a covered view, and one requested during the
    // frame is seen here before any sleep.
    if (stopSignal_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return stopRequested_; }))
      break;
  }
}

// --- Options

void Animation::ApplyOptions() {
  // The picture list belongs to O_General, so it is read even when O_Animation does not exist; the
  // remaining settings then stay as they are.
  if (engine->Find("O_General"))
    ParsePictureList(Renderer().Warp(),
                     engine->Get("Options", "O_General", "Option.AnimatorPictures.Value"));
  if (!AnimationOptions()) return;
  auto option = [&](const char* key) {
    return engine->Get("Options", "O_Animation", std::string("Option.") + key + ".Value");
  };
  WarpEffect& w = Renderer().Warp();
  w.automode = option("Automode") == "On";
  w.stereoscopeOn = option("Stereoscope") == "On";
  w.gridOn = option("Grid") == "On";
  const std::string style = option("Style");
  const std::string styles = "QWER";
  // The letter's position is the style's number, so "Q" gives 0 and "E" gives 2; any other text
  // keeps the present style.
  if (style.size() == 1 && styles.find(style[0]) != std::string::npos)
    w.style = static_cast<int32_t>(styles.find(style[0]));
  const std::string color = option("Color");
  const std::map<std::string, std::pair<const char*, const char*>> schemes = {
      {"S", {"sunny.raw", "fab2.raw"}}, {"D", {"fab1.raw", "fab3.raw"}},
      {"F", {"twilite.raw", "fab4.raw"}}};
  // An unknown or empty colour leaves the loaded scheme in place.
  if (auto it = schemes.find(color); it != schemes.end())
    Renderer().LoadColorScheme(it->second.first, it->second.second);
  // Stored values go through the same handlers as a change of the attribute, so both take effect
  // in one way.
  OnFade(*this, "Fade", option("Fade"));
  OnPace(*this, "Pace", option("Pace"));
  const std::string fx = option("Fx");
  // A leading digit requests that effect, "7" giving 7, and sets skipPoll; an empty value or
  // another first character requests none.
  if (!fx.empty() && fx[0] >= '0' && fx[0] <= '9') {
    w.requestedEffect = static_cast<int8_t>(fx[0] - '0');
    w.skipPoll = true;
  } else {
    w.requestedEffect = kNoEffect;
  }
}

engine::Control* Animation::AnimationOptions() const { return engine->Find("O_Animation"); }

}  // namespace visualiser
