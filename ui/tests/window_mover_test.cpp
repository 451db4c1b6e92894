/*
 * Tests the two handles by which a user moves and resizes a window. Controls are made from
 * database text, then pressed, dragged and released with hand-made pointer events; the results are
 * read from the control, the window's native record, the fake backend and the stored attributes,
 * which have to agree. Pointer positions are window-relative in the event and screen-relative in
 * the backend, and a drag depends on both. The tests run the sequence of press, move and release,
 * and also the ways it is cut short: a lost button, a reset, or a capture held elsewhere.
 */
#include "ui/window_mover.h"

#include <gtest/gtest.h>

#include "engine/window_proc.h"
#include "ui/tests/window_fixture.h"
#include "ui/window_sizer.h"

namespace ui {
namespace {

using test::ProbeLog;

// W_MainScreen 600 x 400 at 100,50 on a 1024 x 768 screen, minimum 500 x 300.
class WindowHandles : public test::WindowTest {
 protected:
  WindowHandles() {
    WindowMover::Register(engine::ClassRegistry::Global());
    WindowSizer::Register(engine::ClassRegistry::Global());
  }
  // The shell is global, so a test that claims a running visualiser would otherwise pass that on
  // to the next one.
  ~WindowHandles() override { engine::Shell().visualiserRunning = [] { return false; }; }
  WindowControl& OpenMain() {
    return Open(".X = 100\n.Y = 50\n.Width = 600\n.Height = 400\n.MinWidth = 500\n"
                ".MinHeight = 300\n");
  }
  // Adds the entry to the database before asking the engine for the control, so that it is built
  // from these lines. The cast is unchecked: Type has to match the class registered under the
  // given type name.
  template <class Type>
  Type& Make(const char* type, const std::string& name, const std::string& lines) {
    Load("(" + std::string(type) + " (" + name + "\n.Window = W_MainScreen\n" + lines + "))\n");
    return static_cast<Type&>(engine::TheEngine().FindOrCreate(type, name));
  }
  // A pointer event at a window-relative point; the screen's pointer stands there too.
  template <class Record>
  bool Mouse(engine::Control& control, int x, int y, int button = 1) {
    auto& window = static_cast<WindowControl&>(engine::TheEngine().FindOrCreate("Window", "W_MainScreen"));
    // The window's place is read anew for each event because a drag moves it. With the window at
    // 100,50 the point 300,10 puts the screen pointer at 400,60; once the window stands at 115,46,
    // the same point means 415,56.
    const platform::Area place = system->Geometry(window.native.handle);
    backend->mouseX = place.x + x;
    backend->mouseY = place.y + y;
    Record record;
    record.x = x, record.y = y, record.button = button;
    // Brings the control's own rectangle up to date with its attributes before it judges whether
    // the point hits it.
    control.ReadGeometry();
    return control.HandleEvent(record);
  }
};

// The rows sit on both sides of every tested edge. WM_001 arms from x 221 to 479 and still at y
// 67, although .Down is 30; WM_ExchangeMover arms from x 1 to 599 in a window 600 wide, and there
// .Down = 30 makes y 29 the last row that counts.
TEST_F(WindowHandles, TheMoverArmsOnlyInItsGrabStrip) {
  const struct {
    const char* name;
    int x, y;
    bool armed;
  } cases[] = {
      {"WM_001", 220, 10, false}, {"WM_001", 221, 10, true},  {"WM_001", 479, 67, true},
      {"WM_001", 480, 10, false}, {"WM_001", 300, 68, false},
      {"WM_ExchangeMover", 0, 5, false}, {"WM_ExchangeMover", 1, 5, true},
      {"WM_ExchangeMover", 599, 29, true}, {"WM_ExchangeMover", 600, 5, false},
      {"WM_ExchangeMover", 10, 30, false},
  };
  OpenMain();
  for (const auto& c : cases) {
    auto& mover = Make<WindowMover>("WindowMover", c.name, ".Down = 30\n");
    // Names repeat in the table, so a press from an earlier row must not leave the mover armed for
    // this one.
    mover.armed = false;
    EXPECT_EQ(Mouse<base::mousedownevent>(mover, c.x, c.y), c.armed) << c.name << " " << c.x;
    EXPECT_EQ(mover.armed, c.armed) << c.name << " " << c.x << "," << c.y;
  }
}

TEST_F(WindowHandles, DraggingTheMoverMovesTheWindowAndStoresItsPlace) {
  WindowControl& window = OpenMain();
  auto& mover = Make<WindowMover>("WindowMover", "WM_001", "");
  int raised = backend->Window(window.native.handle)->raised;
  Mouse<base::mousedownevent>(mover, 300, 10);
  // The press was at screen 400,60 and this step is at 415,56, so the window goes 15 right and 4
  // up, from 100,50 to 115,46.
  Mouse<base::mousemoveevent>(mover, 315, 6);
  EXPECT_EQ(system->Geometry(window.native.handle), (platform::Area{115, 46, 600, 400}));
  EXPECT_EQ(Attr("Window", "W_MainScreen", "X"), "115");
  EXPECT_EQ(Attr("Window", "W_MainScreen", "Y"), "46");
  EXPECT_EQ(window.native.x, 115);
  EXPECT_EQ(window.native.y, 46);
  EXPECT_GT(backend->Window(window.native.handle)->raised, raised);
  // The window moved with the pointer: the next step counts from the same press point.
  Mouse<base::mousemoveevent>(mover, 305, 10);
  EXPECT_EQ(Attr("Window", "W_MainScreen", "X"), "120");
  Mouse<base::mousemoveevent>(mover, 400, 10, 0);  // no button held: the move ends
  EXPECT_FALSE(mover.armed);
  // The button is down again but there was no new press, so the ended drag must not resume.
  Mouse<base::mousemoveevent>(mover, 400, 10);
  EXPECT_EQ(Attr("Window", "W_MainScreen", "X"), "120");
}

// Moved from outside (a window manager), the window keeps its new place as its own: X and Y,
// from which pop-ups are placed, and the strip's next drag goes on from there.
TEST_F(WindowHandles, AMoveFromOutsideIsTheWindowsPlace) {
  // Without the engine's procedure the pumped message would not reach the code that stores the new
  // place.
  system->SetProcedure(engine::WindowProc);
  WindowControl& window = OpenMain();
  auto& mover = Make<WindowMover>("WindowMover", "WM_001", "");
  platform::BackendInput moved;
  moved.kind = platform::BackendInput::Kind::Moved;
  moved.window = window.native.handle;
  moved.x = 230, moved.y = 150;
  backend->Push(moved);
  for (int i = 0; i < 5; ++i) system->PumpOnce(0);
  EXPECT_EQ(Attr("Window", "W_MainScreen", "X"), "230");
  EXPECT_EQ(Attr("Window", "W_MainScreen", "Y"), "150");
  EXPECT_EQ(window.native.x, 230);
  EXPECT_EQ(window.native.y, 150);
  Mouse<base::mousedownevent>(mover, 300, 10);
  Mouse<base::mousemoveevent>(mover, 310, 15);
  // The drag adds 10,5 to the outside place: 230 + 10 and 150 + 5. A mover still counting from
  // 100,50 would end at 110,55.
  EXPECT_EQ(system->Geometry(window.native.handle), (platform::Area{240, 155, 600, 400}));
}

TEST_F(WindowHandles, TheReleaseDisarmsTheMover) {
  OpenMain();
  auto& mover = Make<WindowMover>("WindowMover", "WM_001", "");
  Mouse<base::mousedownevent>(mover, 300, 10);
  Mouse<base::mouseupevent>(mover, 300, 10);
  // Were the mover still armed, this step would carry the window 50 to the right, to X = 150.
  Mouse<base::mousemoveevent>(mover, 350, 10);
  EXPECT_EQ(Attr("Window", "W_MainScreen", "X"), "100");
}

TEST_F(WindowHandles, AMoverCopiesTheGeometryOfItsLikeControl) {
  OpenMain();
  Load("(Probe (P_Title\n.X = 7\n.Y = 8\n.Width = 90\n.Height = 12\n))\n");
  // The source is named as type and name, and its geometry wins over the mover's own .X = 1.
  // P_Title has to be in the database before the mover is made.
  auto& mover = Make<WindowMover>("WindowMover", "WM_Like", ".Like = Probe.P_Title\n.X = 1\n");
  EXPECT_EQ(Attr("WindowMover", "WM_Like", "X"), "7");
  EXPECT_EQ(Attr("WindowMover", "WM_Like", "Height"), "12");
  EXPECT_EQ(mover.width, 90);
  auto& plain = Make<WindowMover>("WindowMover", "WM_Plain", ".Like = P_Title\n.X = 1\n");
  EXPECT_EQ(plain.x, 1);  // no type: nothing copied
}

// Adds a resize grip to the main window. The tests press it at 590,390, the middle of the grip,
// which spans 580 to 600 by 380 to 400.
class WindowSizerTest : public WindowHandles {
 protected:
  // WS_001 20 x 20 in the window's bottom-right corner.
  WindowSizer& MakeSizer(const char* size) {
    OpenMain();
    return Make<WindowSizer>("WindowSizer", "WS_001",
                             std::string(".X = 580\n.Y = 380\n.Width = 20\n.Height = 20\n.Size = ") +
                                 size + "\n");
  }
  // Back to no controls and no windows, for the next case of a table.
  void Restart() {
    // Tables reuse the names W_MainScreen and WS_001, so a row's controls must go before the next
    // row loads them with other lines. References from before this call must not be used after it.
    engine::TheEngine().Teardown();
    engine::TheEngine().MainDatabase().Init("wavorette.db", "");
    ResetNativeWindowState();
  }
  WindowControl& Main() {
    // Looks the window up on every call, so no reference is kept across Restart. It has to exist
    // already, as it does after MakeSizer.
    return static_cast<WindowControl&>(*engine::TheEngine().Find("W_MainScreen"));
  }
};

// The window stands at 100, 50: the grip stops at the work area's edge (the screen's, or a
// panel's), so that it can be taken again.
TEST_F(WindowSizerTest, TheBandFollowsThePointerWithinTheWorkAreaAndMinimum) {
  // The band's far corner goes to the pointer itself, not to the old size plus the distance
  // dragged: 700,450 gives 700 x 450. Limits count from the window's corner at 100,50, so a full
  // screen allows 1024 - 100 = 924 by 768 - 50 = 718, and a work area ending at 740 allows 690.
  // Below that the minimum of 500 x 300 holds.
  const struct {
    const char* size;
    platform::Area work;  // empty: the whole screen
    int x, y;
    int width, height;
  } cases[] = {
      {"b", {}, 700, 450, 700, 450},  {"b", {}, 2000, 900, 924, 718},
      {"b", {}, 100, 20, 500, 300},   {"v", {}, 700, 20, 700, 400},
      {"h", {}, 100, 700, 600, 700},  {"b", {0, 0, 1024, 740}, 2000, 900, 924, 690},
      {"b", {0, 30, 1000, 738}, 2000, 900, 900, 718},
  };
  for (const auto& c : cases) {
    backend->workArea = c.work;
    WindowSizer& sizer = MakeSizer(c.size);
    ASSERT_TRUE(Mouse<base::mousedownevent>(sizer, 590, 390));
    Mouse<base::mousemoveevent>(sizer, c.x, c.y);
    EXPECT_EQ(sizer.band.right - sizer.band.left, c.width) << c.size << " " << c.x;
    EXPECT_EQ(sizer.band.bottom - sizer.band.top, c.height) << c.size << " " << c.y;
    EXPECT_EQ(sizer.band.left, 100);
    EXPECT_EQ(sizer.band.top, 50);
    EXPECT_EQ(backend->outline, (platform::Area{100, 50, c.width, c.height}));
    // Ends the drag without a release, so neither outline nor capture is left for the next row.
    engine::TheEngine().Set("WindowSizer", "WS_001", "ResetFrame", "true");
    Restart();
  }
}

TEST_F(WindowSizerTest, TheReleaseResizesTheWindowAndRemovesTheBand) {
  WindowSizer& sizer = MakeSizer("b");
  Mouse<base::mousedownevent>(sizer, 590, 390);
  Mouse<base::mousemoveevent>(sizer, 650, 420);
  Mouse<base::mousemoveevent>(sizer, 700, 450);
  // Proves that a band was on screen, without which the check for its removal would pass for
  // nothing.
  ASSERT_FALSE(backend->outline.Empty());
  Mouse<base::mouseupevent>(sizer, 700, 450);
  EXPECT_TRUE(backend->outline.Empty());
  EXPECT_FALSE(sizer.armed);
  EXPECT_EQ(Main().native.width, 700);
  EXPECT_EQ(Main().native.height, 450);
  EXPECT_EQ(system->Geometry(Main().native.handle), (platform::Area{100, 50, 700, 450}));
  EXPECT_EQ(Attr("Window", "W_MainScreen", "Width"), "700");
  EXPECT_EQ(Attr("Window", "W_MainScreen", "Height"), "450");
  EXPECT_EQ(Main().native.captureControl, nullptr);
}

// "v" follows the pointer in width and "h" in height. The target 800 x 500 lies between the
// minimum and the screen limit, so no clamping hides which edge moved.
TEST_F(WindowSizerTest, OnlyTheFollowedEdgesChange) {
  const struct {
    const char* size;
    int width, height;
  } cases[] = {{"v", 800, 400}, {"h", 600, 500}, {"q", 800, 500}};  // other words: both
  for (const auto& c : cases) {
    WindowSizer& sizer = MakeSizer(c.size);
    Mouse<base::mousedownevent>(sizer, 590, 390);
    Mouse<base::mousemoveevent>(sizer, 800, 500);
    Mouse<base::mouseupevent>(sizer, 800, 500);
    EXPECT_EQ(Main().native.width, c.width) << c.size;
    EXPECT_EQ(Main().native.height, c.height) << c.size;
    Restart();
  }
}

TEST_F(WindowSizerTest, APressAndReleaseWithoutMovingLeavesTheWindow) {
  WindowSizer& sizer = MakeSizer("b");
  Mouse<base::mousedownevent>(sizer, 590, 390);
  EXPECT_EQ(Main().native.captureControl, &sizer);
  // The grip was taken 10 pixels inside the corner. Sizing to the pointer here would shrink the
  // window to 590 x 390, which the minimum permits, so a plain click must be told from a drag.
  Mouse<base::mouseupevent>(sizer, 590, 390);
  EXPECT_EQ(Main().native.width, 600);
  EXPECT_EQ(Main().native.captureControl, nullptr);
  EXPECT_TRUE(backend->outline.Empty());
}

TEST_F(WindowSizerTest, ResetFrameDropsTheBandAndTheCaptureWithoutResizing) {
  WindowSizer& sizer = MakeSizer("b");
  Mouse<base::mousedownevent>(sizer, 590, 390);
  Mouse<base::mousemoveevent>(sizer, 700, 450);
  ASSERT_FALSE(backend->outline.Empty());
  engine::ResetWindowSizers();
  EXPECT_TRUE(backend->outline.Empty());
  EXPECT_FALSE(sizer.armed);
  EXPECT_EQ(Main().native.captureControl, nullptr);
  // The late release finds the sizer disarmed and must not apply the 700 x 450 of the dropped
  // band.
  Mouse<base::mouseupevent>(sizer, 700, 450);
  EXPECT_EQ(Main().native.width, 600);
}

TEST_F(WindowSizerTest, APressWhileAnotherControlHoldsTheCaptureIsNotHandled) {
  WindowSizer& sizer = MakeSizer("b");
  Load("(Probe (P_Holder\n.Window = W_MainScreen\n))\n");
  engine::Control& holder = engine::TheEngine().FindOrCreate("Probe", "P_Holder");
  ASSERT_TRUE(holder.CaptureMouse());
  // This point is inside the grip, so the refusal comes from the capture held by P_Holder; the
  // press at 10,10 below misses the grip altogether.
  EXPECT_FALSE(Mouse<base::mousedownevent>(sizer, 590, 390));
  EXPECT_FALSE(sizer.armed);
  EXPECT_FALSE(Mouse<base::mousedownevent>(sizer, 10, 10));
}

TEST_F(WindowSizerTest, TheVisualiserIsPausedAroundTheResize) {
  engine::Shell().visualiserRunning = [] { return true; };
  Load("(Animation (A_WaveVisual\n.Window = W_MainScreen\n))\n");
  WindowSizer& sizer = MakeSizer("b");
  engine::TheEngine().FindOrCreate("Animation", "A_WaveVisual");
  // Creating the controls may log too; clearing here makes the first entry the first effect of the
  // drag.
  ProbeLog().clear();
  Mouse<base::mousedownevent>(sizer, 590, 390);
  Mouse<base::mousemoveevent>(sizer, 700, 450);
  Mouse<base::mouseupevent>(sizer, 700, 450);
  ASSERT_GE(ProbeLog().size(), 3u);  // the window's controls are relaid in between
  // The order matters: pause comes before the resize reaches the animation, and start comes last,
  // after the other controls are laid out.
  EXPECT_EQ(ProbeLog().front(), "A_WaveVisual.Visible=pause");
  EXPECT_EQ(ProbeLog()[1], "A_WaveVisual resize 0 100,0 W_MainScreen");
  EXPECT_EQ(ProbeLog().back(), "A_WaveVisual.Visible=start");
}

}  // namespace
}  // namespace ui
