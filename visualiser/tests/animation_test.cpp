// The Animation control in an engine of its own: starting, pausing and stopping the frame
// thread, the settings it takes (Set, Pace, Fade), the options it reads and writes back through
// a real option set, and the sliders and level meters it moves.
#include "visualiser/animation.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "engine/options.h"
#include "engine/window_routing.h"
#include "platform/fakes/eventually.h"
#include "platform/fakes/fake_window_backend.h"
#include "platform/windows/window_system.h"
#include "ui/native_window.h"
#include "ui/window_surface.h"
#include "visualiser/fakes/fake_full_screen_display.h"
#include "visualiser/frame_driver.h"
#include "visualiser/tests/visualiser_fixtures.h"
#include "platform/fakes/eventually.h"

namespace visualiser {
namespace {

// What reached the probes: "Name.Attribute=value".
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// The window the meter probes show themselves in, as the real meters do at each step (0: none).
platform::WindowId meterWindow = 0;

// Handler behind the probes' attributes: records the call and reports success. With meterWindow
// set, a StepTo also presents a 130 x 7 picture at x 310, its row chosen by the meter's name, so
// that a test can see which areas reach the backend.
bool LogAttribute(engine::Control& control, const std::string& attribute, const std::string& value) {
  Log().push_back(control.name + "." + attribute + "=" + value);
  auto* system = platform::WindowSystem::Current();
  if (attribute == "StepTo" && meterWindow && system) {
    // Three bytes per pixel, hence rows of 3 x 130 = 390 bytes, the stride handed to Present.
    static const std::vector<uint8_t> pixels(3 * 130 * 7, 0x80);
    const int y = control.name == "MBM_VOLUMELEFT" ? 40 : control.name == "MBM_VOLUMERIGHT" ? 50 : 487;
    system->Present(meterWindow, pixels.data(), 3 * 130, 130, 7, 310, y);
  }
  return true;
}

std::unique_ptr<engine::Control> CreateProbe() {
  auto probe = std::make_unique<engine::Control>();
  for (const char* attribute : {"State", "StepTo", "Visible", "Value", "SetText"})
    probe->attributeHandlers[attribute] = &LogAttribute;
  // Accepted without a log entry, so it cannot disturb tests that expect an empty log.
  probe->attributeHandlers["Engine"] = &engine::IgnoreAttribute;
  return probe;
}

// Animation and Options are the real classes; the control types around them are probes, so what
// the view sends to sliders, meters and buttons ends up in Log().
const engine::ClassRegistry& Registry() {
  static engine::ClassRegistry registry = [] {
    engine::ClassRegistry r;
    Animation::Register(r);
    engine::Options::Register(r);
    for (const char* type : {"MultiBitmap", "Bitmap", "Button", "Szene", "Window"})
      r.Register(type, &CreateProbe);
    return r;
  }();
  return registry;
}

// The main window's surface, with a back buffer of the main window's size.
class Routing : public engine::WindowRouting {
 public:
  Routing() { surface.CreateBackBuffer(750, 540); }
  // Subscriptions are dropped, so no timer event arrives by this route; tests deliver ticks
  // through Timer().
  void Subscribe(engine::Control&, base::EventClass, engine::Control&) override {}
  ui::WindowSurface* Surface(engine::Control&) override { return &surface; }
  void InvalidateArea(engine::Control&, int, int, int, int) override {}
  bool SetCapture(engine::Control&, engine::Control&) override { return true; }
  bool ReleaseCapture(engine::Control&, engine::Control&) override { return true; }
  ui::WindowSurface surface;
};

// The tests rely on these values: the view's place and size, style W, colour S and effect 7 are
// checked after a start, and Stereoscope has to begin as Off for the toggle test.
constexpr const char* kDatabase = R"(
(Window
(W_MainScreen
.Title = Main
)
(W_Animation
.Title = [Animation]
)
)
(Animation
(A_WaveVisual
.Window = W_MainScreen
.X = 42
.Y = 400
.Width = 145
.Height = 95
)
(A_AnimView
.Window = W_Animation
.Dummy = on
.X = 16
.Y = 24
.Width = 320
.Height = 200
)
)
(Options
(O_General
.File = general.opt
.Option.AnimatorPictures.Value = a.bmp|b.bmp|
)
(O_Animation
.File = animation.opt
.Option.Automode.Value = On
.Option.Automode.Typ = OnOff
.Option.Stereoscope.Value = Off
.Option.Stereoscope.Typ = OnOff
.Option.Grid.Value = Off
.Option.Grid.Typ = OnOff
.Option.Style.Value = W
.Option.Style.Typ = Style
.Option.Color.Value = S
.Option.Color.Typ = Color
.Option.Fade.Value = 64
.Option.Pace.Value = 900
.Option.Fx.Value = 7
.Option.Fx.Typ = Fx
)
)";

// Builds an engine from kDatabase for each test. The renderer and the flags in commands outlive a
// test, so SetUp and TearDown bring them back to a known state.
class AnimationControl : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    Log().clear();
    commands::VisualiserEnabled = true;
    commands::SongPlaying = false;
    engine_ = std::make_unique<engine::ControlEngine>(Registry());
    engine_->SetRouting(&routing_);
    engine::DatabaseReader reader("test.txt", kDatabase, {});
    reader.Parse(engine_->MainDatabase());
    options_ = &engine_->FindOrCreate("Options", "O_Animation");
    engine_->FindOrCreate("Options", "O_General");
    view_ = &static_cast<Animation&>(engine_->FindOrCreate("Animation", "A_WaveVisual"));
    // Cleared again, so that entries made while the controls were created do not count as a test's
    // own.
    Log().clear();
  }
  void TearDown() override {
    // The thread has to end first, as it draws from the buffers Release frees. The engine goes
    // last because view_ points to a control it owns.
    view_->StopThread();
    TheAnimationRenderer().Release();
    // Release turns full screen into window mode and leaves the other modes alone, so the small
    // view is restored by hand for the next test.
    TheAnimationRenderer().Warp().viewMode = kSmallView;
    engine_.reset();
    InTemporaryFolder::TearDown();
  }
  void Visible(const std::string& value) { engine_->Set("Animation", "A_WaveVisual", "Visible", value); }
  void Set(const std::string& attribute, const std::string& value) {
    engine_->Set("Animation", "A_WaveVisual", attribute, value);
  }
  // Delivers one tick on the test's own thread, so its effects can be checked as soon as this
  // returns.
  void Timer() {
    base::commandevent tick("timer");
    view_->HandleEvent(tick);
  }
  std::string Option(const std::string& name) {
    return engine_->Get("Options", "O_Animation", "Option." + name + ".Value");
  }
  // Finds an exact entry anywhere in the log; order and repeats are not checked.
  bool Logged(const std::string& entry) {
    return std::find(Log().begin(), Log().end(), entry) != Log().end();
  }
  WarpEffect& w() { return TheAnimationRenderer().Warp(); }
  EffectContext& c() { return TheAnimationRenderer().Context(); }

  Routing routing_;
  std::unique_ptr<engine::ControlEngine> engine_;
  engine::Control* options_ = nullptr;
  Animation* view_ = nullptr;
};

TEST(AnimationType, EveryNewControlClearsTheSetUpState) {
  engine::ClassRegistry registry;
  Animation::Register(registry);
  ASSERT_EQ(registry.FactoryOf("Animation"), &Animation::Create);
  // Both flags are raised first, so finding them false afterwards shows that creating the control
  // cleared them.
  VisualiserActive = true;
  VisualiserPaused = true;
  std::unique_ptr<engine::Control> control = registry.FactoryOf("Animation")();
  auto* animation = dynamic_cast<Animation*>(control.get());
  ASSERT_NE(animation, nullptr);
  EXPECT_TRUE(animation->firstStart);
  EXPECT_FALSE(VisualiserActive);
  EXPECT_FALSE(VisualiserPaused);
}

// A drawn frame is given 40 ms in all: after 10 ms of work 30 remain, and 3 is the least, even
// after 90. Idle waits 50, and a covered view waits 250 however long the pass took.
TEST(FrameThread, WaitAfterAPass) {
  using enum FramePass;
  struct Case {
    FramePass pass;
    int64_t took;
    int wait;
  } cases[] = {{Idle, 0, 50},  {Drawn, 0, 40},  {Drawn, 10, 30},   {Drawn, 37, 3},
               {Drawn, 90, 3}, {Covered, 0, 250}, {Covered, 30, 250}};
  for (const Case& k : cases)
    EXPECT_EQ(WaitAfterFrame(k.pass, k.took), k.wait) << int(k.pass) << " " << k.took;
}

TEST_F(AnimationControl, StartSetsUpOnceAndRunsOneThread) {
  commands::VisualiserEnabled = false;
  Visible("start");
  EXPECT_FALSE(VisualiserActive);
  EXPECT_FALSE(view_->ThreadRunning());
  commands::VisualiserEnabled = true;
  Visible("start");
  EXPECT_TRUE(VisualiserActive);
  EXPECT_TRUE(view_->ThreadRunning());
  EXPECT_EQ(c().effectWidth, 145);
  EXPECT_EQ(TheAnimationRenderer().outputX, 42);
  EXPECT_EQ(TheAnimationRenderer().outputY, 400);
  // The options were read: style W, scheme S, effect 7 asked for, the user's pictures listed.
  EXPECT_EQ(w().style, 1);
  // Setup itself loads "fab3.raw", so this name shows that the colour option S was applied after
  // it.
  EXPECT_EQ(c().colorTableFileName, "fab2.raw");
  EXPECT_EQ(w().pictureCount, 3);
  Visible("start");  // running: nothing changes
  EXPECT_TRUE(view_->ThreadRunning());
}

TEST_F(AnimationControl, PauseKeepsTheRendererAndStopReleasesIt) {
  Visible("start");
  Visible("pause");
  EXPECT_FALSE(VisualiserActive);
  EXPECT_TRUE(VisualiserPaused);
  EXPECT_FALSE(view_->ThreadRunning());
  EXPECT_TRUE(WarpReady(c()));
  for (const char* meter : {"MBM_VOLUMERIGHT", "MBM_VOLUMELEFT", "MBM_VOLUMELISTER"})
    EXPECT_TRUE(Logged(std::string(meter) + ".StepTo=0")) << meter;
  EXPECT_TRUE(Logged("BM_026.Visible=screenupdate"));
  // A value that Setup would overwrite with 2048, so it tells a resumed renderer from one set up
  // anew.
  c().fieldCentreX = 1234;  // a pause followed by a start keeps the renderer as it was
  Visible("start");
  EXPECT_TRUE(VisualiserActive);
  EXPECT_FALSE(VisualiserPaused);
  EXPECT_EQ(c().fieldCentreX, 1234);
  Visible("stop");
  EXPECT_FALSE(view_->ThreadRunning());
  EXPECT_FALSE(WarpReady(c()));
  Visible("start");  // set up again from nothing
  EXPECT_TRUE(WarpReady(c()));
  EXPECT_EQ(c().fieldCentreX, 2048);
}

// Each stop comes once the frame thread has drawn a frame of its own, so that it lands while
// frames run however busy the machine.
TEST_F(AnimationControl, StoppingWhileFramesRunJoinsTheThreadBeforeFreeing) {
  commands::SongPlaying = true;
  // Read while the frame thread counts: a word is read whole.
  auto frames = [] { return std::atomic_ref<int32_t>(TheAnimationRenderer().frameCounter).load(); };
  for (int round = 0; round < 5; ++round) {
    Visible("start");
    // Read after the start, because Setup puts the counter back to 0.
    const int32_t before = frames();
    platform::fakes::Eventually([&] { return frames() != before; });
    EXPECT_NE(frames(), before) << "round " << round << ": no frame was drawn";
    Visible("stop");
    EXPECT_FALSE(view_->ThreadRunning());
  }
}

// Another program's window over the view, asked from the frame thread: when it was asked.
class CoverOverTheView : public CoverTest {
 public:
  void Watch(platform::WindowId) override {}
  bool Covered(int, int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.push_back(std::chrono::steady_clock::now());
    return covered_;
  }
  void Set(bool covered) {
    std::lock_guard<std::mutex> lock(mutex_);
    covered_ = covered;
  }
  std::vector<std::chrono::steady_clock::time_point> Asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  bool covered_ = true;
  std::vector<std::chrono::steady_clock::time_point> asked_;
};

// Under a cover the frame thread only asks again, a few times a second, and the main window's
// ticks lose the visualiser's demand for their full pace; uncovered, both come back.
TEST_F(AnimationControl, ACoveredViewOnlyAsksWhetherItIsStillCovered) {
  CoverOverTheView cover;
  SetCoverTest(&cover);
  // Declared after cover and so destroyed before it: the registered pointer is cleared while its
  // target still exists, also when the test leaves early.
  struct Restore {
    ~Restore() { SetCoverTest(nullptr); }
  } restore;
  commands::SongPlaying = true;
  auto frames = [] { return std::atomic_ref<int32_t>(TheAnimationRenderer().frameCounter).load(); };
  Visible("start");
  // Four questions give three gaps to measure below.
  EXPECT_TRUE(platform::fakes::Eventually([&] { return cover.Asked().size() >= 4; }));
  EXPECT_TRUE(ViewCovered);
  EXPECT_FALSE(VisualiserWantsFullPace());
  EXPECT_EQ(frames(), 0) << "a covered view was drawn";
  const auto asked = cover.Asked();
  // A covered pass is followed by a wait of 250 ms, so two questions can never be closer together
  // than that.
  for (size_t i = 1; i < asked.size(); ++i)
    EXPECT_GE(asked[i] - asked[i - 1], std::chrono::milliseconds(250)) << "ask " << i;
  cover.Set(false);
  EXPECT_TRUE(platform::fakes::Eventually([&] { return frames() > 0; }));
  EXPECT_TRUE(platform::fakes::Eventually([] { return !ViewCovered; }));
  EXPECT_TRUE(VisualiserWantsFullPace());
  Visible("stop");
  EXPECT_FALSE(VisualiserWantsFullPace());
}

// The rows run in order and share state: "junk" has to keep the zoom of 8 set by 1600. The zooms
// fit (pace - 800) / 100. The fades from 1 to 100 fit 2100 + 1050 x log10(value), cut to a whole
// number: 64 gives 3996. Zero and negative values give 0.
TEST_F(AnimationControl, PaceAndFadeSettings) {
  struct Case {
    const char* attribute;
    const char* value;
    double zoom;
    int32_t fade;
  } cases[] = {
      {"Pace", "800", 0.0, 4000},  {"Pace", "1600", 8.0, 4000}, {"Pace", "junk", 8.0, 4000},
      {"Fade", "100", 8.0, 4200},  {"Fade", "64", 8.0, 3996},   {"Fade", "1", 8.0, 2100},
      {"Fade", "0", 8.0, 0},       {"Fade", "x", 8.0, 0},       {"Fade", "-5", 8.0, 0},
  };
  // A starting value none of the fade rows expects, so the pace rows also prove that Pace leaves
  // the fade alone.
  w().fadeValue = 4000;
  for (const Case& k : cases) {
    Set(k.attribute, k.value);
    EXPECT_DOUBLE_EQ(c().zoom, k.zoom) << k.attribute << " " << k.value;
    EXPECT_EQ(w().fadeValue, k.fade) << k.attribute << " " << k.value;
    EXPECT_EQ(Option(k.attribute), k.value);  // kept in the option as given
  }
}

TEST_F(AnimationControl, AKeyFromABillboardButtonEndsAutomodeAndReachesTheOptions) {
  Visible("start");
  view_->StopThread();  // frames are driven by hand below
  w().automode = true;
  // The key takes two steps: Set only notes it, the next Frame acts on it, and the Timer after
  // that writes the changed state back to the options.
  Set("Set", "7");
  EXPECT_TRUE(w().skipPoll);
  FrameEnvironment env;
  env.now = TickCount();
  TheFrameDriver().Frame(env);
  EXPECT_EQ(w().effectNumber, 7);
  EXPECT_FALSE(w().automode);
  Timer();
  EXPECT_EQ(Option("Fx"), "7");
  EXPECT_EQ(Option("Automode"), "Off");
  EXPECT_FALSE(w().keyEventPending);
}

// The whole word "CR" is needed; its first letter alone must not count as Enter.
TEST_F(AnimationControl, CrAloneMeansEnter) {
  Set("Set", "C");
  EXPECT_FALSE(w().keys.enter);
  Set("Set", "CR");
  EXPECT_TRUE(w().keys.enter);
  EXPECT_TRUE(w().skipPoll);
}

TEST_F(AnimationControl, SlidersInTheWindowViewMoveOnlyTheirPictures) {
  Visible("start");
  view_->StopThread();
  w().viewMode = kWindowView;
  // One step up from 1590 is expected at 1600. The zoom itself must stay, which the last step
  // confirms: going down from the same 1590 gives 1580.
  c().zoom = ZoomOf(1590);
  view_->PaceSliderUp();
  EXPECT_TRUE(Logged("MBM_PACEPROGRESS.StepTo=1600"));
  EXPECT_TRUE(Logged("MBM_PACEPROGRESS.Value=1600"));
  EXPECT_DOUBLE_EQ(c().zoom, ZoomOf(1590));  // the slider's own Update brings the pace
  w().fadeValue = FadeOf(98);
  view_->FadeSliderUp();
  EXPECT_TRUE(Logged("MBM_FADEPROGRESS.StepTo=100"));
  Log().clear();
  w().viewMode = kSmallView;
  view_->PaceSliderDown();  // outside the window view the pace follows at once
  EXPECT_DOUBLE_EQ(c().zoom, ZoomOf(1580));
  EXPECT_TRUE(Log().empty());
}

TEST_F(AnimationControl, TheTimerMovesTheMetersOncePerRenderedFrame) {
  Visible("start");
  view_->StopThread();
  // The meters read the history at loudnessIndex. Left and right differ, so swapped channels would
  // fail the test.
  c().loudnessIndex = 3;
  c().leftLoudness[3] = 5000;
  c().rightLoudness[3] = 7000;
  // Set by hand, as no frame thread is running. The first tick uses it up, which is why the second
  // one logs nothing.
  w().frameRendered = true;
  Timer();
  EXPECT_TRUE(Logged("MBM_VOLUMERIGHT.StepTo=7000"));
  EXPECT_TRUE(Logged("MBM_VOLUMELEFT.StepTo=5000"));
  EXPECT_TRUE(Logged("MBM_VOLUMELISTER.StepTo=5000"));
  Log().clear();
  Timer();
  EXPECT_TRUE(Log().empty());
}

// The three meters move together: what they show reaches the screen in one commit, their own
// rectangles and nothing more.
TEST_F(AnimationControl, TheMetersReachTheScreenTogether) {
  platform::ManualClock clock;
  auto fake = std::make_unique<platform::FakeWindowBackend>(clock);
  // Kept because the window system takes ownership; the pointer stays good until system is
  // destroyed at the end of the test.
  platform::FakeWindowBackend* backend = fake.get();
  platform::WindowSystem system(std::move(fake), clock);
  platform::WindowSystem::SetCurrent(&system);
  platform::WindowOptions options;
  options.width = 750, options.height = 540;
  meterWindow = system.Create(options);
  system.Show(meterWindow, platform::ShowMode::Normal);
  Visible("start");
  view_->StopThread();
  // Drops the commits made while the window opened and the view started, leaving those of the one
  // tick below.
  backend->commitCalls.clear();
  w().frameRendered = true;
  Timer();
  // Both globals are reset before the assertion, which may leave the test early while they still
  // refer to the local window system.
  meterWindow = 0;
  platform::WindowSystem::SetCurrent(nullptr);
  ASSERT_EQ(backend->commitCalls.size(), 1u);
  // The areas are in the order the meters were stepped: right at y 50, left at y 40, then the
  // third at y 487.
  EXPECT_EQ(backend->commitCalls[0],
            (std::vector<platform::Area>{{310, 50, 130, 7}, {310, 40, 130, 7}, {310, 487, 130, 7}}));
}

TEST_F(AnimationControl, AStateChangeTogglesTheOnOffOptionToTheCurrentState) {
  Visible("start");
  view_->StopThread();
  w().stereoscopeOn = true;
  // A write-back takes both marks: keyEventPending reports that something changed, and the flag in
  // changes says what. The value comes from the current state, so the same mark yields On first
  // and Off later.
  w().changes.stereoscope = true;
  w().keyEventPending = true;
  Timer();
  EXPECT_EQ(Option("Stereoscope"), "On");
  w().stereoscopeOn = false;
  w().changes.stereoscope = true;
  w().keyEventPending = true;
  Timer();
  EXPECT_EQ(Option("Stereoscope"), "Off");
  // The scheme is told by the table's name: "fab4.raw" is written back as F, where the option
  // began as S.
  TheAnimationRenderer().LoadColorScheme("twilite.raw", "fab4.raw");
  w().changes.colorScheme = true;
  w().keyEventPending = true;
  Timer();
  EXPECT_EQ(Option("Color"), "F");
}

TEST_F(AnimationControl, StopAndPauseGiveTheScreenBackFromFullScreen) {
  fakes::FakeFullScreenDisplay display;
  TheAnimationRenderer().SetFullScreenDisplay(&display);
  for (const char* word : {"stop", "pause"}) {
    Visible("start");
    view_->StopThread();
    // EnterFullScreen does nothing from the small view, so window mode has to come first. Both
    // switches are made with the frame thread stopped.
    TheAnimationRenderer().EnterWindowMode(5);
    TheAnimationRenderer().EnterFullScreen();
    ASSERT_TRUE(display.open);
    // Running again, so that the stop or pause has to end the thread as well as give the display
    // back.
    view_->StartThread();
    Visible(word);
    EXPECT_FALSE(display.open) << word;
    EXPECT_FALSE(view_->ThreadRunning()) << word;
    EXPECT_EQ(w().viewMode, kWindowView) << word;
  }
  // The last round only paused, so the renderer is released here and the display detached before
  // the local object goes away.
  Visible("stop");
  TheAnimationRenderer().SetFullScreenDisplay(nullptr);
}

TEST_F(AnimationControl, AnEffectOptionThatIsNoDigitRequestsNothing) {
  // Changed before the start, which is when the view reads its options.
  engine_->Set("Options", "O_Animation", "Option.Fx.Value", "x");
  Visible("start");
  EXPECT_EQ(w().requestedEffect, kNoEffect);
}

TEST_F(AnimationControl, TheDummyOnlyMarksWhereTheWindowViewGoes) {
  VisualiserActive = true;
  // Creating the control is enough: its X and Y from the database become the window view's
  // position, without any start.
  engine_->FindOrCreate("Animation", "A_AnimView");
  EXPECT_EQ(ui::VisualiserViewPosition.x, 16);
  EXPECT_EQ(ui::VisualiserViewPosition.y, 24);
}

}  // namespace
}  // namespace visualiser
