/*
 * Tests a button with real pictures on a real back buffer, from its size and states to presses,
 * roll-over, drops and resizes. Make writes three plain-coloured bitmaps, loads a window, the
 * button and a logging player command, and returns the live button. Tests then send it event
 * records or set its attributes, and check the stored state, the pixels, the frames presented and
 * the calls logged. The fade advances only when a test sends a timer record, so no test waits for
 * a clock. The press delay and the animation switch are shared by the whole process, and the
 * fixture sets them again on destruction.
 */
#include "ui/button_control.h"

#include <gtest/gtest.h>

#include "engine/window_proc.h"
#include "ui/bitmap_control.h"
#include "ui/tests/control_fixture.h"
#include "ui/tests/test_images.h"

namespace ui {
namespace {

using test::Bgr;
using test::PixelAt;
using test::ProbeLog;

// LogPlay is a free function with no access to the fixture, so it reaches the engine through this
// pointer. Make sets it after every Fresh, because the engine it pointed to before is gone by
// then.
engine::ControlEngine* current = nullptr;

// The player command's stand-in: logs the call and the button's state at that moment.
bool LogPlay(engine::Control& control, const std::string& attribute, const std::string& value) {
  ProbeLog().push_back(control.name + "." + attribute + "=" + value + " while " +
                       current->Get("Button", "B_Play", "State"));
  return true;
}

std::unique_ptr<engine::Control> CreatePlayer() {
  auto player = test::CreateProbe();
  // Replaces nothing: the probe has no PlaySong handler of its own. Other settings, such as Note,
  // are still logged in the plain form without the button's state.
  player->attributeHandlers["PlaySong"] = &LogPlay;
  return player;
}

class ButtonControl : public test::ControlTest {
 protected:
  ButtonControl() {
    Button::Register(registry);
    Bitmap::Register(registry);
    registry.Register("Window", &test::CreateProbe);
    registry.Register("PlayerCommand", &CreatePlayer);
    // Without a hold time the press tests run at once.
    ButtonPressHoldMs = 0;
  }
  ~ButtonControl() override {
    // Both values outlive the fixture, so they are set here for whichever test runs next, also
    // after one that turned animation off.
    ButtonPressHoldMs = 100;
    ::engine::Shell().animationOn = [] { return true; };
  }
  std::string Picture(const char* name, Bgr colour) {
    std::string path = dir.File(std::string(name) + ".bmp");
    // The same colour at every position, so a single pixel tells which picture is on the screen.
    test::WriteBytes(path, test::BmpBytes(20, 10, [colour](int, int) { return colour; }));
    return "(Bitmap (" + std::string(name) + "\n.File = " + path + "\n))\n";
  }
  // B_Play at 30,40 with rest (blue), pressed (red) and roll-over (green) pictures.
  Button& Make(const std::string& lines) {
    Fresh();
    WithRouting();
    current = engines.get();
    // The text gives the button no Width or Height; it has to take 20 x 10 from its rest picture.
    // The case's lines are added inside the Button block.
    Load("(Window (W\n.Width = 200\n.Height = 100\n))\n" + Picture("BM_Rest", {200, 0, 0}) +
         Picture("BM_Down", {0, 0, 200}) + Picture("BM_Over", {0, 200, 0}) +
         "(Button (B_Play\n.Window = W\n.X = 30\n.Y = 40\n.Passiv = BM_Rest\n.Aktiv = BM_Down\n"
         ".RollOver = BM_Over\n.Function = PlayerCommand.PC_PlayerCommand.PlaySong\n"
         ".Functionvalue = true\n" + lines + "))\n(PlayerCommand (PC_PlayerCommand\n.Window = W\n))\n");
    Live("PlayerCommand", "PC_PlayerCommand");
    Button& button = static_cast<Button&>(Live("Button", "B_Play"));
    // Cleared last, so settings logged while the controls were created don't mix with those of the
    // test.
    ProbeLog().clear();
    return button;
  }
  template <class Record>
  bool Send(Button& button, int x, int y) {
    // Each call sends a new record, so the result tells whether the button consumed this one.
    Record record;
    record.x = x;
    record.y = y;
    button.HandleEvent(record);
    return record.consumed;
  }
  // One timer record is one step of the fade.
  void Tick(Button& button) {
    base::commandevent tick("timer");
    button.HandleEvent(tick);
  }
  // The map holds no surface for W until something has asked the routing for it, so call this only
  // after the button has drawn or fetched its surface.
  Bgr Screen(int x, int y) { return PixelAt(routing.surfaces["W"]->BackBuffer(), x, y); }
  test::TempDir dir;
};

TEST_F(ButtonControl, TakesTheSizeOfItsRestPictureAndResetsByDefault) {
  Make("");
  EXPECT_EQ(Get("Button", "B_Play", "Width"), "20");
  EXPECT_EQ(Get("Button", "B_Play", "Height"), "10");
  EXPECT_EQ(Get("Button", "B_Play", "Reset"), "on");
  Make(".Reset = off\n");
  EXPECT_EQ(Get("Button", "B_Play", "Reset"), "off");
}

TEST_F(ButtonControl, StateShowsItsPictureAtTheButtonsPlace) {
  Make("");
  engines->Set("Button", "B_Play", "State", "Aktiv");
  EXPECT_EQ(Screen(30, 40), (Bgr{0, 0, 200}));
  // The last pixel of the picture: 30 + 20 - 1 and 40 + 10 - 1.
  EXPECT_EQ(Screen(49, 49), (Bgr{0, 0, 200}));
  EXPECT_EQ(Get("Bitmap", "BM_Down", "X"), "30");
  engines->Set("Button", "B_Play", "State", "Odd");  // no picture: stored, nothing drawn
  EXPECT_EQ(Get("Button", "B_Play", "State"), "Odd");
  EXPECT_EQ(Screen(30, 40), (Bgr{0, 0, 200}));
}

TEST_F(ButtonControl, APressCallsTheFunctionWhilePressedAndTheReleaseRestores) {
  const struct {
    const char* lines;
    const char* afterRelease;
  } cases[] = {{"", "Passiv"}, {".Reset = off\n", "Aktiv"}};
  for (const auto& c : cases) {
    Button& button = Make(c.lines);
    EXPECT_TRUE(Send<base::mousedownevent>(button, 35, 45));
    // "while Aktiv" proves the order: the state changes before the function is called.
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"PC_PlayerCommand.PlaySong=true while Aktiv"}));
    EXPECT_FALSE(routing.presenters["W"].presented.empty());  // the pressed picture is shown
    Send<base::mouseupevent>(button, 0, 0);  // no hit test on release
    EXPECT_EQ(Get("Button", "B_Play", "State"), c.afterRelease) << c.lines;
  }
}

TEST_F(ButtonControl, APressOutsideIsLeftForOthers) {
  Button& button = Make("");
  EXPECT_FALSE(Send<base::mousedownevent>(button, 50, 45));  // x 50 is past the right edge
  EXPECT_TRUE(ProbeLog().empty());
  EXPECT_EQ(button.state, "Passiv");
}

TEST_F(ButtonControl, SwitchAndListCallingRunTheirLists) {
  // With Calling = switch, a press runs the list named after the current state. The first press
  // finds Passiv and runs Functions.Passiv, which sets Aktiv; the second finds Aktiv and goes
  // back.
  Button& toggle = Make(".Calling = switch\n.Reset = off\n(Functions.Passiv\n: B_Play.State.Aktiv\n)\n"
                        "(Functions.Aktiv\n: B_Play.State.Passiv\n)\n");
  Send<base::mousedownevent>(toggle, 35, 45);
  EXPECT_EQ(Get("Button", "B_Play", "State"), "Aktiv");
  Send<base::mousedownevent>(toggle, 35, 45);
  EXPECT_EQ(Get("Button", "B_Play", "State"), "Passiv");

  // An entry may start with the control's name or with its type; both forms reach the same
  // control, in the order of the list.
  Button& list = Make(".Calling = list\n(Functions\n: PC_PlayerCommand.PlaySong.yes\n"
                      ": PlayerCommand.PC_PlayerCommand.Note.two\n)\n");
  Send<base::mousedownevent>(list, 35, 45);
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"PC_PlayerCommand.PlaySong=yes while Aktiv",
                                                  "PC_PlayerCommand.Note=two"}));
}

TEST_F(ButtonControl, RollOverFadesBackToRestOnTheThirteenthTick) {
  Button& button = Make("");
  Send<base::mousemoveevent>(button, 35, 45);
  EXPECT_EQ(button.state, "RollOver");
  EXPECT_EQ(Screen(30, 40), (Bgr{0, 200, 0}));
  Tick(button);  // the mouse is still inside: nothing
  EXPECT_EQ(button.fadeLevel, 0);
  Send<base::mousemoveevent>(button, 150, 90);
  // Drops the frames of the roll-over itself, so the 12 counted below belong to the fade.
  routing.presenters["W"].presented.clear();
  for (int tick = 1; tick <= 12; ++tick) Tick(button);
  EXPECT_EQ(button.state, "RollOver");
  ASSERT_EQ(routing.presenters["W"].presented.size(), 12u);  // blended frames onto the window
  const auto& frame = routing.presenters["W"].presented[5];  // level 120
  // Frame 5 is the sixth tick, and 120 after six ticks is 20 a tick. The roll-over picture has no
  // blue, so the value comes from the rest picture alone: 24000 >> 8 = 93.
  EXPECT_EQ(frame.pixels[0], (200 * 120) >> 8);              // blue of the rest picture rising
  Tick(button);
  EXPECT_EQ(button.state, "Passiv");
  EXPECT_EQ(button.fadeLevel, 0);
}

// The tick that drives the fade does not read the button's place: the fade reads it itself.
TEST_F(ButtonControl, TheFadeDrawsAtTheButtonsStoredPlace) {
  Button& button = Make("");
  Send<base::mousemoveevent>(button, 35, 45);
  Send<base::mousemoveevent>(button, 150, 90);
  // Written straight into the database, so the button's own fields still say 30; a fade drawn from
  // them would present its frame there.
  engines->MainDatabase().SetAbsolute("Button.B_Play.X", "60");  // moved without being told
  routing.presenters["W"].presented.clear();
  Tick(button);
  ASSERT_EQ(routing.presenters["W"].presented.size(), 1u);
  EXPECT_EQ(routing.presenters["W"].presented[0].area.x, 60);
  EXPECT_EQ(routing.presenters["W"].presented[0].area.y, 40);
}

TEST_F(ButtonControl, WithoutAnimationThereIsNoRollOver) {
  ::engine::Shell().animationOn = [] { return false; };
  Button& button = Make("");
  Send<base::mousemoveevent>(button, 35, 45);
  EXPECT_EQ(button.state, "Passiv");
  // The state is forced because the pointer can't bring it about without animation. A single tick
  // then returns to rest, with no fade over 13 ticks.
  engines->Set("Button", "B_Play", "State", "RollOver");
  Tick(button);
  EXPECT_EQ(button.state, "Passiv");
}

TEST_F(ButtonControl, ADropInsideCarriesTheDropCommand) {
  Button& button = Make(".DropCommand = AddToList\n");
  base::dropevent inside;
  inside.x = 31, inside.y = 41;
  button.HandleEvent(inside);
  EXPECT_EQ(inside.dropCommand, "AddToList");
  EXPECT_EQ(inside.targetType + "." + inside.targetName, "Button.B_Play");
  // The button only fills in its command and leaves the record open for others.
  EXPECT_FALSE(inside.consumed);
  base::dropevent outside;
  outside.x = 5;
  button.HandleEvent(outside);
  EXPECT_EQ(outside.dropCommand, "");
}

TEST_F(ButtonControl, ResizeGivesTheScaleBitmapsTheButtonsGeometry) {
  // BM_Nothing has no entry in the loaded text; the list must get past such a name without harm to
  // BM_Over.
  Button& button = Make("(ScaleBitmap\n: BM_Over\n: BM_Nothing\n)\n");
  button.SetInt("X", 60);
  button.SetInt("Width", 40);
  // SetInt changes the stored values; ReadGeometry brings them into the button's fields before the
  // event uses them.
  button.ReadGeometry();
  base::resizeevent record;
  record.kind = 1;
  button.HandleEvent(record);
  EXPECT_EQ(Get("Bitmap", "BM_Over", "X"), "60");
  EXPECT_EQ(Get("Bitmap", "BM_Over", "Width"), "40");
  auto* over = static_cast<Bitmap*>(engines->Find("BM_Over"));
  // The picture itself was stretched from 20 to 40, not just its Width attribute.
  EXPECT_EQ(over->picture.Width(), 40);
  EXPECT_EQ(Screen(60, 40), (Bgr{200, 0, 0}));  // the state picture drawn again
}

// A record that asks for no drawing (the first pass of a relayout in both directions) gives
// the pictures their geometry but has none of them drawn at a place that is not yet final.
TEST_F(ButtonControl, ScaleBitmapsDrawOnlyWhenTheResizeAsksForDrawing) {
  for (int kind : {0, 1}) {
    Button& button = Make("(ScaleBitmap\n: BM_Over\n)\n");
    // BM_Over needs a window of its own to draw itself when the resize asks for it.
    engines->Set("Bitmap", "BM_Over", "Window", "W");
    button.GetSurface();  // the window's back buffer, drawn into or not
    button.SetInt("X", 60);
    button.SetInt("Width", 40);
    button.ReadGeometry();
    base::resizeevent record;
    record.kind = kind;
    button.HandleEvent(record);
    EXPECT_EQ(static_cast<Bitmap*>(engines->Find("BM_Over"))->picture.Width(), 40) << kind;
    // The button now covers x 60 to 99 and its 20-wide state picture ends at 79, so green at 90
    // can only come from BM_Over.
    EXPECT_EQ(Screen(90, 45) == (Bgr{0, 200, 0}), kind == 1) << kind;  // right of the state picture
  }
}

}  // namespace
}  // namespace ui
