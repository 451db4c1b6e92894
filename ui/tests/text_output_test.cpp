/*
 * Draws text controls into a window's back buffer and checks the pixels, the areas queued or
 * presented, and the setting a click sends. Make starts a fresh engine with one control and
 * empties the records, so a test sees only what its own settings and events cause. Ink then
 * compares the back buffer with the expected background and returns the box around whatever
 * differs, which lets the tests reason about the text's place without knowing its letter shapes.
 */
#include "ui/text_output.h"

#include <gtest/gtest.h>

#include "ui/tests/control_fixture.h"
#include "ui/tests/test_images.h"

namespace ui {
namespace {

using test::Bgr;
using test::ProbeLog;

// The text area's bounding box of the pixels that differ from `ground` in the back buffer.
struct Box {
  // Starts inside out, so the first differing pixel sets all four sides. A right of -1 at the end
  // means that nothing differed.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

class TextOutputControl : public test::ControlTest {
 protected:
  // Only TextOutput is the real class here. Its window, bitmap and command target are probes,
  // which hold attributes and log settings.
  TextOutputControl() {
    TextOutput::Register(registry);
    registry.Register("Window", &test::CreateProbe);
    registry.Register("Bitmap", &test::CreateProbe);
    registry.Register("PlayerCommand", &test::CreateProbe);
    // A 2 x 2 pattern (grey, dark / dark, grey) inside a larger picture of another colour.
    test::WriteBytes(dir.File("pattern.bmp"), test::BmpBytes(6, 6, [](int x, int y) {
                       if (x >= 2 || y >= 2) return Bgr{0, 250, 0};
                       return (x + y) % 2 ? Bgr{20, 20, 20} : Bgr{120, 120, 120};
                     }));
  }
  // TO_Title 100 x 30 at 10,20 of W, in a 24 pixel font.
  TextOutput& Make(const std::string& lines) {
    // Starts over on every call, so one test can run several cases under the same object names.
    Fresh();
    WithRouting();
    Load("(Window (W\n.Width = 200\n.Height = 100\n))\n(PlayerCommand (PC\n.Window = W\n))\n"
         "(Bitmap (BM_Pattern\n.File = " + dir.File("pattern.bmp") +
         "\n.PatternX = 2\n.PatternY = 2\n))\n"
         "(TextOutput (TO_Title\n.Window = W\n.X = 10\n.Y = 20\n.Width = 100\n.Height = 30\n"
         ".Font.Size = 24\n.Color = Red\n.ColorName.Red = 0000FF\n.ColorName.White = FFFFFF\n" +
         lines + "))\n");
    auto& control = static_cast<TextOutput&>(Live("TextOutput", "TO_Title"));
    // Made live before the log is cleared, so that its creation leaves no entries among those a
    // click causes.
    Live("PlayerCommand", "PC");
    ProbeLog().clear();
    routing.invalidated.clear();
    return control;
  }
  Bgr Screen(int x, int y) { return test::PixelAt(routing.surfaces["W"]->BackBuffer(), x, y); }
  // Where the back buffer differs from what the background shows at each point.
  Box Ink(const std::function<Bgr(int, int)>& ground) {
    Box box;
    // The whole window is scanned, not just the control's area, so anything drawn outside that
    // area widens the box and shows up in the checks.
    const BitmapImage& back = routing.Surface(*engines->Find("W"))->BackBuffer();
    for (int y = 0; y < back.Height(); ++y)
      for (int x = 0; x < back.Width(); ++x)
        if (!(test::PixelAt(back, x, y) == ground(x, y))) {
          box.left = std::min(box.left, x), box.right = std::max(box.right, x);
          box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    return box;
  }
  static Bgr Black(int, int) { return {}; }
  static Bgr Pattern(int x, int y) {
    // The control covers 10..109 by 20..49, and the window is black around it. The chequers count
    // from the control's corner, not the window's: 10,20 is grey and 11,20 is dark.
    if (x < 10 || y < 20 || x >= 110 || y >= 50) return {};
    return (x - 10 + y - 20) % 2 ? Bgr{20, 20, 20} : Bgr{120, 120, 120};
  }

  test::TempDir dir;
};

TEST_F(TextOutputControl, SettingTextDrawsInTheNamedColourAndQueuesItsAreaOnly) {
  const struct {
    const char* colour;
    bool red, green, blue;
  } cases[] = {{"Red", true, false, false}, {"White", true, true, true},
               {"Unknown", true, true, true}};  // a name without entry: white
  for (const auto& c : cases) {
    // Make already sets Red; this line comes later in the same block and replaces it.
    Make(std::string(".Color = ") + c.colour + "\n");
    engines->Set("TextOutput", "TO_Title", "Text", "HH");
    Box ink = Ink(Black);
    // Without ink, left and top would keep their huge start values and the checks below would say
    // nothing useful.
    ASSERT_GE(ink.right, 0) << c.colour;
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.right, 110);
    EXPECT_GE(ink.top, 20);
    EXPECT_LT(ink.bottom, 50);
    int strongest = 0;
    for (int y = 20; y < 50; ++y)
      for (int x = 10; x < 110; ++x) {
        Bgr p = Screen(x, y);
        strongest = std::max<int>(strongest, p.r);
        // Every pixel is the colour weighed against black.
        EXPECT_EQ(p.g, c.green ? p.r : 0) << x << "," << y;
        EXPECT_EQ(p.b, c.blue ? p.r : 0) << x << "," << y;
      }
    // At least one pixel must reach nearly full strength, as a blank or very faint result would
    // pass the comparisons above.
    EXPECT_GE(strongest, 240) << c.colour;
    EXPECT_EQ(routing.invalidated, (std::vector<std::string>{"W 10,20,100,30"}));
    EXPECT_EQ(Get("TextOutput", "TO_Title", "Text"), "HH");
  }
}

TEST_F(TextOutputControl, ABackgroundIsTiledUnderTheTextAndShiftMovesTheText) {
  Make(".Background = BM_Pattern\n");
  engines->Set("TextOutput", "TO_Title", "Visible", "true");
  EXPECT_EQ(Ink(Pattern).right, -1);  // an empty text: the tiled pattern alone
  engines->Set("TextOutput", "TO_Title", "Text", "HH");
  Box plain = Ink(Pattern);
  ASSERT_GE(plain.right, 0);
  Make(".Background = BM_Pattern\n.ShiftX = 5\n.ShiftY = 2\n");
  engines->Set("TextOutput", "TO_Title", "Text", "HH");
  Box shifted = Ink(Pattern);
  // Compared with the box of the same text without a shift, so the result doesn't depend on the
  // font's own margins.
  EXPECT_EQ(shifted.left, plain.left + 5);
  EXPECT_EQ(shifted.top, plain.top + 2);
}

TEST_F(TextOutputControl, CentringCentresNarrowTextAndLeavesWideTextAtTheLeft) {
  auto box = [&](const char* lines, const char* text) {
    Make(lines);
    engines->Set("TextOutput", "TO_Title", "Text", text);
    return Ink(Black);
  };
  Box left = box("", "H");
  Box centred = box(".Center = true\n", "H");
  EXPECT_GT(centred.left, left.left + 20);
  const char* wide = "HHHHHHHHHHHHHHHHHHHH";
  Box wideLeft = box("", wide);
  Box wideCentred = box(".Center = true\n", wide);
  // Twenty letters are wider than the 100 pixels available. Centring them would start left of the
  // control and cut off the beginning, so the text starts where uncentred text does.
  EXPECT_EQ(wideCentred.left, wideLeft.left);
  EXPECT_LT(wideCentred.right, 110);  // cut at the width
}

TEST_F(TextOutputControl, ClearPaintsThePatternOverTheTextAndEmptiesIt) {
  Make(".Background = BM_Pattern\n");
  engines->Set("TextOutput", "TO_Title", "Text", "HH");
  ProbeLog().clear();
  // Drops anything presented while the text was set, so the single entry checked below belongs to
  // the clear.
  routing.presenters["W"].presented.clear();
  engines->Set("TextOutput", "TO_Title", "Visible", "clear");
  EXPECT_EQ(Ink(Pattern).right, -1);
  EXPECT_EQ(Get("TextOutput", "TO_Title", "Text"), "");
  ASSERT_EQ(routing.presenters["W"].presented.size(), 1u);
  EXPECT_EQ(routing.presenters["W"].presented[0].area, (Rect{10, 20, 100, 30}));
}

TEST_F(TextOutputControl, ResizeRedrawsOnlyForKindsThatDrawOnAnEnabledControl) {
  const struct {
    int kind;
    bool enabled;
    bool drawn;
  } cases[] = {{0, true, false}, {1, true, true}, {3, true, false}, {4, true, false}, {1, false, false}};
  for (const auto& c : cases) {
    // The text comes with the loaded lines instead of a later setting, so nothing has been drawn
    // when the event arrives and any ink is the event's doing.
    TextOutput& control = Make(".Text = HH\n");
    control.enabled = c.enabled;
    base::resizeevent record;
    record.kind = c.kind;
    control.HandleEvent(record);
    EXPECT_EQ(Ink(Black).right >= 0, c.drawn) << c.kind << " " << c.enabled;
  }
}

TEST_F(TextOutputControl, TextIsDrawnEvenOnADisabledControl) {
  Make("");
  engines->Set("TextOutput", "TO_Title", "Visible", "disable");
  engines->Set("TextOutput", "TO_Title", "Visible", "true");
  EXPECT_EQ(Ink(Black).right, -1);
  // Setting Text draws whatever the enabled state, whereas a resize on a disabled control draws
  // nothing.
  engines->Set("TextOutput", "TO_Title", "Text", "HH");
  EXPECT_GE(Ink(Black).right, 0);
}

TEST_F(TextOutputControl, AClickInsideRunsTheFunction) {
  // Function names class, object and attribute, and Functionvalue is the value to set, so a click
  // logs PC.Command=Pause.
  TextOutput& control = Make(".Function = PlayerCommand.PC.Command\n.Functionvalue = Pause\n");
  base::mousedownevent outside;
  outside.x = 5, outside.y = 25;
  control.HandleEvent(outside);
  EXPECT_TRUE(ProbeLog().empty());
  base::mousedownevent inside;
  inside.x = 50, inside.y = 25;
  control.HandleEvent(inside);
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"PC.Command=Pause"}));
  // The control acts on the click but leaves it unconsumed.
  EXPECT_FALSE(inside.consumed);
}

TEST_F(TextOutputControl, APatternWithoutSizeIsTheWholePicture) {
  Fresh();
  WithRouting();
  Load("(Window (W\n.Width = 200\n.Height = 100\n))\n(Bitmap (BM_Whole\n.File = " +
       dir.File("pattern.bmp") + "\n))\n(TextOutput (TO_Title\n.Window = W\n.Width = 12\n"
       ".Height = 12\n.Background = BM_Whole\n))\n");
  auto& control = static_cast<TextOutput&>(Live("TextOutput", "TO_Title"));
  EXPECT_EQ(control.pattern.Width(), 6);
  engines->Set("TextOutput", "TO_Title", "Visible", "true");
  // Without PatternX and PatternY the tile is the full 6 x 6 picture, so a second tile starts at
  // column 6. Column 9 is that tile's column 3, in the green part, and column 6 is its grey first
  // pixel.
  EXPECT_EQ(Screen(6 + 3, 0), (Bgr{0, 250, 0}));
  EXPECT_EQ(Screen(6, 0), (Bgr{120, 120, 120}));
}

}  // namespace
}  // namespace ui
