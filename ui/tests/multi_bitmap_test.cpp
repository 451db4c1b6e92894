/*
 * Drives a slider control that shows one frame of a bitmap strip, and checks what it leaves in its
 * fields, in the database, on the window and at the controls it refers to. Make loads a window, a
 * probe and the control from database text, then empties the records that creation may have
 * filled. A test then sets attributes through the engine or sends mouse records in window
 * coordinates. The calls that follow are read from ProbeLog, pixels from the window's back buffer,
 * and screen updates from the presenter's list. The player flags are shared by the whole process,
 * so the fixture puts them back after each test.
 */
#include "ui/multi_bitmap.h"

#include <gtest/gtest.h>

#include "ui/tests/control_fixture.h"
#include "ui/tests/test_images.h"

namespace ui {
namespace {

using test::Bgr;
using test::ProbeLog;

// References of the controls under test: Seek, Update and Function reach three attributes of
// the probe PC, so the log shows which was called with what.
const char* kReferences =
    ".Seek = PlayerCommand.PC.Command\n.Update = PlayerCommand.PC.Note\n"
    ".Function = PlayerCommand.PC.State\n";

// The control under test stands at x 10, y 20 and is 100 by 2, so it covers window columns 10 to
// 109 and rows 20 and 21; the coordinates in the tests rest on this.
class MultiBitmapControl : public test::ControlTest {
 protected:
  MultiBitmapControl() {
    MultiBitmap::Register(registry);
    registry.Register("Window", &test::CreateProbe);
    registry.Register("PlayerCommand", &test::CreateProbe);
  }
  // The flags are pointers, so copying the saved struct back doesn't undo what was written through
  // them. The held flag is therefore cleared first, and then the pointers are restored.
  ~MultiBitmapControl() override {
    *PlayerFlags().sliderHeld = false;
    PlayerFlags() = saved;
  }
  // A strip 100 wide of `frames` frames 2 rows high; frame k is coloured {k, 0, 50}.
  std::string Strip(int frames) {
    // The frame count is part of the name, so strips of different lengths can lie side by side in
    // the test's folder.
    std::string path = dir.File("strip" + std::to_string(frames) + ".bmp");
    // Rows 2k and 2k + 1 both get k as their blue byte. The longest strip used, 251 frames, ends
    // at 250, which still fits the byte, so a pixel tells its frame without doubt.
    test::WriteBytes(path, test::BmpBytes(100, 2 * frames, [](int, int y) {
                       return Bgr{static_cast<uint8_t>(y / 2), 0, 50};
                     }));
    return path;
  }
  // The caller's lines go after the fixed attributes, inside the control's own entry. A second
  // call in one test starts again from a fresh engine.
  MultiBitmap& Make(const std::string& name, int frames, const std::string& lines) {
    Fresh();
    WithRouting();
    Load("(Window (W\n.Width = 300\n.Height = 100\n))\n(PlayerCommand (PC\n.Window = W\n))\n(MultiBitmap (" +
         name + "\n.Window = W\n.X = 10\n.Y = 20\n.Bitmap.File = " + Strip(frames) +
         "\n.Bitmap.Height = 2\n" + lines + "))\n");
    Live("PlayerCommand", "PC");
    auto& control = static_cast<MultiBitmap&>(Live("MultiBitmap", name));
    // Whatever creation called or presented is dropped here, so a test can compare the whole log
    // and the exact number of presentations.
    ProbeLog().clear();
    routing.presenters["W"].presented.clear();
    return control;
  }
  template <class Record>
  void Mouse(MultiBitmap& control, int x, int y, int button = 1) {
    // Coordinates are the window's, so tests add the control's 10 to a column of the strip. Button
    // 1 is the default, which lets a move count as a drag; a move with button 0 means the button
    // is up.
    Record record;
    record.x = x, record.y = y, record.button = button;
    control.HandleEvent(record);
    // The control must leave the record unconsumed, whether or not it acted on it.
    EXPECT_FALSE(record.consumed);
  }
  // Reads the back buffer, which can be ahead of the screen; whether a frame was sent on is seen
  // only in the presenter's list.
  Bgr Screen(int x, int y) { return test::PixelAt(routing.surfaces["W"]->BackBuffer(), x, y); }
  std::string Value(const std::string& name) { return Get("MultiBitmap", name, "Value"); }

  test::TempDir dir;
  // Copied before the constructor's body runs, and so before a test can change the flags.
  SliderFlags saved = PlayerFlags();
};

// The scale is the range divided by the steps between frames: 100 / (21 - 1) = 5. With 7 frames
// the 32-bit scale lies just under 16.666667, so six steps fall short of 100 and the value is cut
// to 99. Without a range a frame counts 1.
TEST_F(MultiBitmapControl, CreationTakesTheStripsSizeAndTheRangesScale) {
  const struct {
    const char* range;
    int frames;
    float scale;
    int lastValue;
  } cases[] = {
      {"100", 21, 5.0f, 100},
      {"100", 7, 100.0f / 6, 99},  // 16.666666 as a 32-bit float
      {"", 5, 1.0f, 4},
      {"100", 1, 1.0f, 0},          // one frame has no step: no infinite scale
  };
  for (const auto& c : cases) {
    MultiBitmap& control = Make("MBM_Level", c.frames, std::string(".Range = ") + c.range + "\n");
    EXPECT_EQ(control.scale, c.scale) << c.range << "/" << c.frames;
    EXPECT_EQ(control.ValueOfFrame(control.lastFrame), c.lastValue) << c.range << "/" << c.frames;
    EXPECT_EQ(Get("MultiBitmap", "MBM_Level", "Width"), "100");
    // The height is that of one frame, not of the whole strip.
    EXPECT_EQ(Get("MultiBitmap", "MBM_Level", "Height"), "2");
    EXPECT_EQ(control.width, 100);
  }
}

TEST_F(MultiBitmapControl, StepToShowsTheFrameOfTheValueAndCallsUpdate) {
  MultiBitmap& control = Make("MBM_Level", 21, std::string(".Range = 100\n") + kReferences);
  // 37 / 5 = 7.4 is cut to frame 7, and the stored value is that frame's, 7 * 5 = 35, not the 37
  // asked for.
  engines->Set("MultiBitmap", "MBM_Level", "StepTo", "37");
  EXPECT_EQ(control.currentFrame, 7);
  EXPECT_EQ(Value("MBM_Level"), "35");
  EXPECT_EQ(Screen(10, 20), (Bgr{7, 0, 50}));
  EXPECT_EQ(Screen(109, 21), (Bgr{7, 0, 50}));
  EXPECT_EQ(routing.presenters["W"].presented.size(), 1u);  // put on the screen at once
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"PC.Note=35"}));
  // Values outside the range are limited to the last and the first frame.
  engines->Set("MultiBitmap", "MBM_Level", "StepTo", "5000");
  EXPECT_EQ(control.currentFrame, 20);
  engines->Set("MultiBitmap", "MBM_Level", "StepTo", "-5");
  EXPECT_EQ(control.currentFrame, 0);
}

TEST_F(MultiBitmapControl, StepToSpecialNames) {
  MultiBitmap& lister = Make("MBM_VOLUMELISTER", 21, ".Range = 100\n");
  engines->Set("MultiBitmap", "MBM_VOLUMELISTER", "StepTo", "50");
  EXPECT_EQ(Screen(10, 20), (Bgr{10, 0, 50}));             // into the back buffer
  EXPECT_TRUE(routing.presenters["W"].presented.empty());  // but not onto the screen
  EXPECT_EQ(lister.currentFrame, 10);

  // While the user holds the slider, MBM_POSITION ignores StepTo, so progress can't pull the knob
  // away from the pointer. Once the flag is cleared the same call works.
  MultiBitmap& position = Make("MBM_POSITION", 21, ".Range = 100\n");
  *PlayerFlags().sliderHeld = true;
  engines->Set("MultiBitmap", "MBM_POSITION", "StepTo", "50");
  EXPECT_EQ(position.currentFrame, 0);
  *PlayerFlags().sliderHeld = false;
  engines->Set("MultiBitmap", "MBM_POSITION", "StepTo", "50");
  EXPECT_EQ(position.currentFrame, 10);
}

// The player's progress runs in per-mille steps over a slider of 251 frames: every step, also
// one onto the frame on show, draws the slider again over whatever covered its area, and
// calls Update.
TEST_F(MultiBitmapControl, EveryStepToDrawsTheFrameAgain) {
  // 1000 over 250 steps makes 4 per frame, cut downwards: 3 stays on frame 0, 403 gives 100 and
  // 399 gives 99. Update then reports the frame's value, so 403 is reported as 400.
  MultiBitmap& position =
      Make("MBM_POSITION", 251, std::string(".Range = 1000\n") + kReferences);
  const struct {
    const char* value;
    int frame;
  } steps[] = {
      {"0", 0}, {"1", 0}, {"3", 0}, {"4", 1}, {"7", 1}, {"400", 100}, {"403", 100}, {"399", 99},
  };
  const Bgr marker{200, 200, 200};  // drawn over the slider's area after each step
  for (const auto& step : steps) {
    routing.presenters["W"].presented.clear();
    ProbeLog().clear();
    engines->Set("MultiBitmap", "MBM_POSITION", "StepTo", step.value);
    EXPECT_EQ(position.currentFrame, step.frame) << step.value;
    EXPECT_EQ(Screen(10, 20), (Bgr{static_cast<uint8_t>(step.frame), 0, 50})) << step.value;
    EXPECT_EQ(routing.presenters["W"].presented.size(), 1u) << step.value;
    const std::string note = "PC.Note=" + std::to_string(position.ValueOfFrame(step.frame));
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{note})) << step.value;
    // The next step has to paint over this pixel. Without it, a step that skipped drawing an
    // unchanged frame would still find the right colour.
    test::SetPixel(routing.surfaces["W"]->BackBuffer(), 10, 20, marker);
  }
}

// A step of the player's progress moves the knob: the screen is sent the columns that changed,
// not the whole slider; the first step, onto a screen that may not show it yet, sends it whole.
TEST_F(MultiBitmapControl, AStepSendsTheScreenOnlyWhereTheKnobMoved) {
  // Frame k: a knob 5 wide at columns k to k + 4 on a plain ground.
  test::WriteBytes(dir.File("knob.bmp"), test::BmpBytes(100, 2 * 21, [](int x, int y) {
                     const int k = y / 2;
                     return x >= k && x < k + 5 ? Bgr{255, 255, 255} : Bgr{0, 0, 50};
                   }));
  Fresh();
  WithRouting();
  // A range of 20 over 21 frames gives a scale of 1, so each value below is also the frame and the
  // knob's first column.
  Load("(Window (W\n.Width = 300\n.Height = 100\n))\n(MultiBitmap (MBM_POSITION\n.Window = W\n"
       ".X = 10\n.Y = 20\n.Bitmap.File = " + dir.File("knob.bmp") + "\n.Bitmap.Height = 2\n"
       ".Range = 20\n))\n");
  Live("MultiBitmap", "MBM_POSITION");
  auto& presented = routing.presenters["W"].presented;
  // One rectangle spans the old and the new knob, including unchanged columns between them. From 4
  // to 10 it runs from column 4 to 14: 11 wide, starting at window x 10 + 4 = 14.
  const struct {
    const char* value;
    Rect sent;  // in the window
  } steps[] = {
      {"3", {10, 20, 100, 2}},  // the first: whole
      {"4", {13, 20, 6, 2}},    // column 3 loses the knob, column 8 gains it
      {"10", {14, 20, 11, 2}},  // columns 4 to 8 and 10 to 14
      {"2", {12, 20, 13, 2}},   // backwards: 2 to 6 and 10 to 14
  };
  for (const auto& step : steps) {
    presented.clear();
    engines->Set("MultiBitmap", "MBM_POSITION", "StepTo", step.value);
    ASSERT_EQ(presented.size(), 1u) << step.value;
    EXPECT_EQ(presented[0].area, step.sent) << step.value;
  }
  // Sending only a part must not leave the back buffer partial, so a whole row of the last frame
  // is compared.
  const int k = 2;  // the back buffer shows the last frame whole
  for (int x = 0; x < 100; ++x)
    EXPECT_EQ(Screen(10 + x, 21), x >= k && x < k + 5 ? (Bgr{255, 255, 255}) : (Bgr{0, 0, 50})) << x;
}

TEST_F(MultiBitmapControl, ALinearSliderFollowsThePointerAcrossItsWidth) {
  const struct {
    int x;
    int frame;
  } cases[] = {{50, 10}, {99, 20}, {0, 0}};
  for (const auto& c : cases) {
    MultiBitmap& control = Make("MBM_Volume", 21, std::string(".Style = Slider\n") + kReferences);
    Mouse<base::mousedownevent>(control, 10 + c.x, 21);
    EXPECT_EQ(control.currentFrame, c.frame) << c.x;
    std::string v = std::to_string(c.frame);
    // Seek is called before Update, both with the new value. There is no Range, so the value
    // equals the frame.
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"PC.Command=" + v, "PC.Note=" + v}));
    EXPECT_TRUE(control.pressed);
    EXPECT_TRUE(*PlayerFlags().sliderHeld);
  }
  MultiBitmap& control = Make("MBM_Volume", 21, ".Style = Slider\n");
  Mouse<base::mousedownevent>(control, 10 + 50, 21);
  // The press holds on to the slider, so moves beyond either edge still count and are limited to
  // the end frames.
  Mouse<base::mousemoveevent>(control, 10 + 150, 21);  // past the right edge: the last frame
  EXPECT_EQ(control.currentFrame, 20);
  Mouse<base::mousemoveevent>(control, -300, 21);
  EXPECT_EQ(control.currentFrame, 0);
}

TEST_F(MultiBitmapControl, APressOutsideOrOnADisplayDoesNothing) {
  // Without Style = Slider the control is only a display: this press lies inside its area and
  // still does nothing. The second press, at x 5, misses a real slider that begins at 10.
  MultiBitmap& display = Make("MBM_Level", 21, kReferences);
  Mouse<base::mousedownevent>(display, 60, 21);
  EXPECT_FALSE(display.pressed);
  EXPECT_TRUE(ProbeLog().empty());
  MultiBitmap& control = Make("MBM_Volume", 21, std::string(".Style = Slider\n") + kReferences);
  Mouse<base::mousedownevent>(control, 5, 21);
  EXPECT_FALSE(control.pressed);
  EXPECT_TRUE(ProbeLog().empty());
  EXPECT_FALSE(*PlayerFlags().sliderHeld);
}

TEST_F(MultiBitmapControl, AMapPicksTheFrameFromItsRedByte) {
  std::string map = dir.File("map.bmp");
  // The map is half as wide as the strip: red is 12 in its left half and 3 in its right half.
  // Column 75 wraps to 75 - 50 = 25, the first with 3.
  test::WriteBytes(map, test::BmpBytes(50, 2, [](int x, int) {
                     return Bgr{0, 0, static_cast<uint8_t>(x < 25 ? 12 : 3)};
                   }));
  MultiBitmap& control = Make("MBM_Knob", 21, ".Style = Slider\n.Map = " + map + "\n");
  EXPECT_FALSE(control.linear);
  Mouse<base::mousedownevent>(control, 10 + 5, 21);
  EXPECT_EQ(control.currentFrame, 12);
  Mouse<base::mousemoveevent>(control, 10 + 75, 21);  // the map repeats: x 25
  EXPECT_EQ(control.currentFrame, 3);
  Mouse<base::mousemoveevent>(control, 10 + 5, 20 - 7);  // above the control: rows repeat too
  EXPECT_EQ(control.currentFrame, 12);
  // The map repeats only within the strip's width. Beyond the left or right edge the end frames
  // apply, as on a linear slider.
  Mouse<base::mousemoveevent>(control, 10 + 100, 21);  // right of the strip: the last frame
  EXPECT_EQ(control.currentFrame, 20);
  Mouse<base::mousemoveevent>(control, 0, 21);
  EXPECT_EQ(control.currentFrame, 0);
}

TEST_F(MultiBitmapControl, AMissingMapLeavesTheSliderLinear) {
  // The file is never written, so loading it fails and the frame comes from the pointer's place:
  // the middle gives 10.
  MultiBitmap& control = Make("MBM_Knob", 21, ".Style = Slider\n.Map = " + dir.File("none.bmp") + "\n");
  EXPECT_TRUE(control.linear);
  Mouse<base::mousedownevent>(control, 10 + 50, 21);
  EXPECT_EQ(control.currentFrame, 10);
}

TEST_F(MultiBitmapControl, AnAutoCenteredSliderSpringsBackAndReportsOnRelease) {
  MultiBitmap& control =
      Make("MBM_Jog", 21, std::string(".Style = Slider\n.Range = 100\n.AutoCenter = 50\n") + kReferences);
  // AutoCenter is a value, not a frame: 50 / 5 = 10, and the slider stands there from creation on.
  EXPECT_EQ(control.currentFrame, 10);
  Mouse<base::mousedownevent>(control, 10 + 90, 21);
  EXPECT_EQ(control.currentFrame, 18);
  ProbeLog().clear();
  // A release ends the press wherever the pointer is. The slider returns to its centre and calls
  // Function alone, with the value and a line break; Seek and Update stay silent.
  Mouse<base::mouseupevent>(control, 0, 0);
  EXPECT_EQ(control.currentFrame, 10);
  EXPECT_EQ(Value("MBM_Jog"), "50");
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"PC.State=50\n"}));
  EXPECT_FALSE(control.pressed);
  EXPECT_FALSE(*PlayerFlags().sliderHeld);
  ProbeLog().clear();
  Mouse<base::mouseupevent>(control, 0, 0);  // not pressed: nothing
  EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(MultiBitmapControl, AMoveWithoutButtonEndsThePress) {
  MultiBitmap& control = Make("MBM_Volume", 21, std::string(".Style = Slider\n") + kReferences);
  Mouse<base::mousedownevent>(control, 10 + 50, 21);
  ProbeLog().clear();
  // Button 0 tells that the release was not seen here. The press ends and the frame stays at 10,
  // although column 90 would give 18.
  Mouse<base::mousemoveevent>(control, 10 + 90, 21, 0);
  EXPECT_FALSE(control.pressed);
  EXPECT_FALSE(*PlayerFlags().sliderHeld);
  EXPECT_EQ(control.currentFrame, 10);
  EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(MultiBitmapControl, ThePositionSliderRefusesPressesDuringADigitalCdTrack) {
  std::atomic<bool> analog{false}, cdTrack{true};
  // The flags now point at locals of this test, which is why the fixture has to put the saved
  // pointers back before another test uses them.
  PlayerFlags().analogCdPlay = &analog;
  PlayerFlags().cdTrackPlaying = &cdTrack;
  MultiBitmap& position = Make("MBM_POSITION", 21, ".Style = Slider\n");
  Mouse<base::mousedownevent>(position, 10 + 50, 21);
  EXPECT_FALSE(position.pressed);
  EXPECT_EQ(position.currentFrame, 0);
  // A playing CD track blocks the press only while analogue play is off; the track flag itself
  // stays set here.
  analog = true;
  Mouse<base::mousedownevent>(position, 10 + 50, 21);
  EXPECT_TRUE(position.pressed);
}

TEST_F(MultiBitmapControl, AddIsLimitedByStartAndRange) {
  // Range is applied first and Start after it: 100 + 5 stays under 1000 and is then raised to
  // 2000. In the first case 900 + 200 = 1100 is cut to 1000.
  const struct {
    const char* lines;
    int before, add, after;
  } cases[] = {
      {".Range = 1000\n.Start = 0\n", 900, 200, 1000},
      {".Range = 1000\n.Start = 0\n", 100, -200, 0},
      {".Range = 1000\n.Start = 2000\n", 100, 5, 2000},  // Start above Range wins
      {"", 3, 100, 20},                                 // no Range: the last frame's value
      {"", 3, -100, 0},                                 // no Start: 0
  };
  for (const auto& c : cases) {
    MultiBitmap& control = Make("MBM_VOLUMESLIDER", 21, std::string(c.lines) + kReferences);
    control.targetValue = c.before;
    engines->Set("MultiBitmap", "MBM_VOLUMESLIDER", "Add", std::to_string(c.add));
    EXPECT_EQ(control.targetValue, c.after) << c.lines << c.before;
    EXPECT_EQ(ProbeLog().size(), 1u);
  }
}

TEST_F(MultiBitmapControl, AddGoesOnFromWhereTheUserDraggedTheSlider) {
  MultiBitmap& control =
      Make("MBM_VOLUMESLIDER", 21, std::string(".Style = Slider\n.Range = 100\n.Start = 0\n") + kReferences);
  engines->Set("MultiBitmap", "MBM_VOLUMESLIDER", "StepTo", "100");
  Mouse<base::mousedownevent>(control, 10 + 50, 21);  // dragged down to the middle
  Mouse<base::mouseupevent>(control, 10 + 50, 21);
  engines->Set("MultiBitmap", "MBM_VOLUMESLIDER", "Add", "-10");
  // The drag has to replace the target: 50 - 10 = 40. Had the target stayed at the earlier 100,
  // the result would be 90.
  EXPECT_EQ(control.targetValue, 40);
  EXPECT_EQ(Value("MBM_VOLUMESLIDER"), "40");
}

TEST_F(MultiBitmapControl, NextRewindStartAndEnd) {
  // 40 over 4 steps makes 10 per frame, so Start = 20 means frame 2 and frame 3 has the value 30.
  MultiBitmap& control = Make("MBM_Anim", 5, ".Range = 40\n");
  engines->Set("MultiBitmap", "MBM_Anim", "End", "x");
  EXPECT_EQ(control.currentFrame, 4);
  engines->Set("MultiBitmap", "MBM_Anim", "Next", "x");
  EXPECT_EQ(control.currentFrame, 4);  // the last frame stays
  engines->Set("MultiBitmap", "MBM_Anim", "Start", "20");
  EXPECT_EQ(control.rewindFrame, 2);
  // Any value but 0 would do: Rewind goes to the rewind frame but sets the target to 0, not to
  // that frame's value.
  control.targetValue = 7;
  engines->Set("MultiBitmap", "MBM_Anim", "Rewind", "x");
  EXPECT_EQ(control.currentFrame, 2);
  EXPECT_EQ(control.targetValue, 0);
  engines->Set("MultiBitmap", "MBM_Anim", "Next", "x");
  EXPECT_EQ(control.currentFrame, 3);
  EXPECT_EQ(Value("MBM_Anim"), "30");
  engines->Set("MultiBitmap", "MBM_Anim", "Range", "4");  // back to the start, nothing drawn
  EXPECT_EQ(control.scale, 1.0f);
  EXPECT_EQ(control.currentFrame, 0);
  // Range changes the scale and the frame but doesn't write Value, which keeps the 30 of the last
  // step.
  EXPECT_EQ(Value("MBM_Anim"), "30");
}

TEST_F(MultiBitmapControl, ASequenceOfNumberedFilesMakesTheStrip) {
  Fresh();
  WithRouting();
  // Writes anim003.bmp to anim005.bmp, matching a fill of 3 digits, a start of 3 and a count of 3.
  // First = 2 counts frames from 0, so the third file is shown, with blue 5.
  for (int k = 3; k < 6; ++k)
    test::WriteBytes(dir.File("anim" + std::string(k < 10 ? "00" : "0") + std::to_string(k) + ".bmp"),
                     test::BmpBytes(8, 4, [k](int, int) { return Bgr{static_cast<uint8_t>(k), 0, 0}; }));
  Load("(Window (W\n.Width = 200\n.Height = 100\n))\n(MultiBitmap (MBM_Seq\n.Window = W\n.Sequence.File = " + dir.File("anim") +
       "\n.Sequence.Fill = 3\n.Sequence.Start = 3\n.Sequence.Count = 3\n"
       ".Sequence.Extension = bmp\n.First = 2\n))\n");
  auto& control = static_cast<MultiBitmap&>(Live("MultiBitmap", "MBM_Seq"));
  EXPECT_EQ(control.frameCount, 3);
  EXPECT_EQ(control.frameHeight, 4);
  EXPECT_EQ(control.currentFrame, 2);
  engines->Set("MultiBitmap", "MBM_Seq", "Visible", "true");
  EXPECT_EQ(Screen(0, 0), (Bgr{5, 0, 0}));
}

TEST_F(MultiBitmapControl, WithoutStripNothingBreaks) {
  Fresh();
  WithRouting();
  // A slider with a range but no bitmap has no frames to divide by: StepTo and Next must leave the
  // frame at 0, and MapValue has to answer 0.
  Load("(Window (W\n.Width = 200\n.Height = 100\n))\n(MultiBitmap (MBM_None\n.Window = W\n.Style = Slider\n.Range = 10\n))\n");
  auto& control = static_cast<MultiBitmap&>(Live("MultiBitmap", "MBM_None"));
  EXPECT_EQ(control.frameCount, 0);
  engines->Set("MultiBitmap", "MBM_None", "StepTo", "5");
  engines->Set("MultiBitmap", "MBM_None", "Next", "x");
  EXPECT_EQ(control.currentFrame, 0);
  EXPECT_EQ(control.MapValue(5, 0), 0);
}

}  // namespace
}  // namespace ui
