/*
 * Plays whole text inputs through the window system and checks the text that comes back. Setting
 * Get on the control runs a message loop of its own and returns only when the input has ended, so
 * keys, clicks and tasks must be queued before that call. Tasks posted with Later run inside that
 * loop, and nesting them moves a step to a later pass, which is how a test looks at the open
 * field. The tests at the end use the box placement and the edit field directly, without windows
 * or a loop.
 */
#include "ui/text_edit.h"

#include <gtest/gtest.h>

#include "engine/window_proc.h"
#include "ui/tests/window_fixture.h"

namespace ui {
namespace {

using platform::BackendInput;
using platform::Key;
using test::ProbeLog;

// The scene of the input: shows and hides the field's window as a scene does.
bool SceneVisible(engine::Control& scene, const std::string& attribute, const std::string& value) {
  // Logged before the window is touched, so the log shows the request even while W_TextEdit
  // doesn't exist.
  test::LogSetting(scene, attribute, value);
  if (Window* window = FindWindowControl("W_TextEdit")) window->SetVisible("Visible", value);
  return true;
}

// A bare control whose only handler is SceneVisible, enough to show and hide the field's window
// without a real scene.
std::unique_ptr<engine::Control> CreateScene() {
  auto scene = std::make_unique<engine::Control>();
  scene->attributeHandlers["Visible"] = &SceneVisible;
  return scene;
}

// W_MainScreen 600 x 400 at 100,50; the field's window W_TextEdit 200 x 24 inside it, placed by
// TE_TextEdit at 50,60 (screen 150,110).
class TextEditControl : public test::WindowTest {
 public:
  // The order matters: classes and the window procedure are in place before anything is created,
  // and the main window is opened before W_TextEdit, which names it as its parent. The log is
  // cleared last, so a test sees only the entries of its own input.
  TextEditControl() {
    TextEdit::Register(engine::ClassRegistry::Global());
    engine::ClassRegistry::Global().Register("Szene", &CreateScene);
    system->SetProcedure(engine::WindowProc);
    main = &Open(".X = 100\n.Y = 50\n.Width = 600\n.Height = 400\n");
    Load("(Window (W_TextEdit\n.Parent = W_MainScreen\n.Title = [Control]EDIT\n.Width = 200\n"
         ".Height = 24\n))\n(Szene (S_TextEdit\n.Window = W_MainScreen\n))\n"
         "(TextEdit (TE_TextEdit\n.Window = W_TextEdit\n.Szene = S_TextEdit\n.X = 50\n.Y = 60\n"
         ".Font.Size = 12\n.Color = Red\n.ColorName.Red = 0000FF\n))\n");
    edit = &static_cast<TextEdit&>(engine::TheEngine().FindOrCreate("TextEdit", "TE_TextEdit"));
    backend->mouseFocus = main->native.handle;
    PointAt(500, 400);  // outside the field
    ProbeLog().clear();
  }
  // The class registry is global and outlives this fixture, so the probe goes back under Szene for
  // the tests that follow.
  ~TextEditControl() override { engine::ClassRegistry::Global().Register("Szene", &test::CreateProbe); }

  // Screen position of the pointer, as the window system reads it.
  void PointAt(int x, int y) { backend->mouseX = x, backend->mouseY = y; }
  // All input is addressed to the main window, even text meant for the field.
  void Push(BackendInput input) {
    input.window = main->native.handle;
    backend->Push(input);
  }
  void Type(const std::string& text) {
    BackendInput input;
    input.kind = BackendInput::Kind::Text;
    input.text = text;
    Push(input);
  }
  void Press(Key key, bool shift = false) {
    BackendInput input;
    input.kind = BackendInput::Kind::Key;
    input.down = true;
    input.key = key;
    input.shift = shift;
    Push(input);
  }
  // The left button at a point of the main window.
  void Button(bool down, int x, int y) {
    // x and y count from the main window's corner, while PointAt takes screen positions. With that
    // window at 100,50, the point 60,70 here is 160,120 there.
    BackendInput input;
    input.kind = BackendInput::Kind::MouseButton;
    input.button = 1;
    input.down = down;
    input.x = x, input.y = y;
    Push(input);
  }
  void Later(std::function<void()> task) { system->PostToMainThread(std::move(task)); }
  // A quit after `passes` passes of the loop, so that a test never waits on.
  void QuitAfter(int passes) {
    // Each task posts the next with one pass fewer, and the one that gets 0 pushes the quit.
    // QuitAfter(2) therefore runs three tasks, for 2, 1 and 0.
    Later([this, passes] {
      if (passes > 0) return QuitAfter(passes - 1);
      BackendInput quit;
      quit.kind = BackendInput::Kind::Quit;
      backend->Push(quit);
    });
  }
  std::string Get(const std::string& proposed) {
    // Queued before the setting below, which doesn't return while the input is open. If a test's
    // own keys fail to end the input, this quit does.
    QuitAfter(200);
    engine::TheEngine().Set("TextEdit", "TE_TextEdit", "Get", proposed);
    return Attr("TextEdit", "TE_TextEdit", "Text");
  }

  WindowControl* main = nullptr;
  TextEdit* edit = nullptr;
};

TEST_F(TextEditControl, ReturnGivesTheTypedTextAndEscapeNothing) {
  Type("new.mp3");
  Press(Key::Return);
  EXPECT_EQ(Get("old.mp3"), "new.mp3");
  EXPECT_EQ(edit->lastText, "new.mp3");
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"S_TextEdit.Visible=true",
                                                  "S_TextEdit.Visible=false"}));
  EXPECT_FALSE(system->Visible(system->Parent(TextEditWindowHandle)));
  EXPECT_EQ(system->KeyboardFocus(), 0u);  // given back
  EXPECT_TRUE(VisualiserFramesAllowed);
  // The input ended on Return, well before the quit that Get had queued was pushed.
  EXPECT_FALSE(system->QuitPending());

  // A second input on the same control: Escape drops what was typed and also empties lastText,
  // which still held new.mp3.
  Type("other");
  Press(Key::Escape);
  EXPECT_EQ(Get("old.mp3"), "");
  EXPECT_EQ(edit->lastText, "");
}

TEST_F(TextEditControl, TheFieldOpensAtTheControlsPlaceWithTheProposalSelected) {
  // Starts as true, so the check after Get fails if the task never ran or frames were still
  // allowed while the field was open.
  bool framesAllowed = true;
  Later([&] {
    framesAllowed = VisualiserFramesAllowed;
    EXPECT_EQ(TheEditField().Text(), "old.mp3");
    EXPECT_EQ(TheEditField().anchor, 0u);
    // The proposal has 7 bytes, so anchor 0 and caret 7 select all of it, and the first typed
    // character replaces it.
    EXPECT_EQ(TheEditField().caret, 7u);
    EXPECT_EQ(system->KeyboardFocus(), TextEditWindowHandle);
    Press(Key::Return);
  });
  EXPECT_EQ(Get("old.mp3"), "old.mp3");  // Return alone keeps the proposal
  EXPECT_FALSE(framesAllowed);
  EXPECT_EQ(Attr("Window", "W_TextEdit", "X"), "50");
  platform::Area field = system->Geometry(system->Parent(TextEditWindowHandle));
  EXPECT_EQ(field, (platform::Area{50, 60, 200, 24}));
}

TEST_F(TextEditControl, EditingKeys) {
  // Every case starts with the whole proposal selected. Left drops the selection and goes to its
  // start, so `<` lands before abc; Shift with Left after End selects just the c, which Z
  // replaces. Deleting works on characters, not bytes: in Grüße two Backspaces remove e and the
  // two-byte ß. Tab adds nothing.
  const struct {
    const char* proposed;
    std::function<void(TextEditControl&)> keys;
    const char* expected;
  } cases[] = {
      {"abc.mp3", [](TextEditControl& t) { t.Press(Key::End); for (int i = 0; i < 4; ++i) t.Press(Key::Backspace); t.Type("x"); }, "abcx"},
      {"abc", [](TextEditControl& t) { t.Press(Key::Left); t.Type("<"); }, "<abc"},
      {"abc", [](TextEditControl& t) { t.Press(Key::Home); t.Press(Key::Right); t.Press(Key::Delete); }, "ac"},
      {"abc", [](TextEditControl& t) { t.Press(Key::End); t.Press(Key::Left, true); t.Type("Z"); }, "abZ"},
      {"Grüße", [](TextEditControl& t) { t.Press(Key::End); t.Press(Key::Backspace); t.Press(Key::Backspace); }, "Grü"},
      {"Grüße", [](TextEditControl& t) { t.Press(Key::Home); t.Press(Key::Right); t.Press(Key::Right); t.Press(Key::Delete); }, "Grße"},
      {"abc", [](TextEditControl& t) { t.Press(Key::Home); t.Press(Key::Tab); }, "abc"},
  };
  for (const auto& c : cases) {
    c.keys(*this);
    Press(Key::Return);
    EXPECT_EQ(Get(c.proposed), c.expected) << c.proposed;
  }
}

TEST_F(TextEditControl, ARepaintKeepsWhatWasTyped) {
  Type("typed");
  // Each level waits for another pass: the typed text is taken in first, then the field is
  // invalidated, and Return comes only after that, so a repaint that fetched the proposal again
  // would show in the result.
  Later([&] {
    Later([&] {
      system->InvalidateAll(TextEditWindowHandle);
      Later([&] { Press(Key::Return); });
    });
  });
  EXPECT_EQ(Get("proposal"), "typed");
}

TEST_F(TextEditControl, TheFieldShowsTheTextInItsColour) {
  Type("HH");
  Later([&] {
    Later([&] {
      int red = 0;
      for (int y = 110; y < 134; ++y)
        for (int x = 150; x < 350; ++x) {
          // The loops run over the field's screen area, 150..349 by 110..133; taking off 100 and
          // 50 turns that into a position in the main window.
          uint32_t pixel = backend->PixelAt(main->native.handle, x - 100, y - 50);
          // The low 16 bits hold green and blue, so only pure red pixels count, and the strongest
          // one is kept. The soft edges of letters are darker reds.
          if ((pixel & 0xFFFF) == 0) red = std::max<int>(red, pixel >> 16);
        }
      EXPECT_GT(red, 200);
      Press(Key::Return);
    });
  });
  EXPECT_EQ(Get("old"), "HH");
}

// A caller's bounds (the list whose name is edited) keep the box inside them, for that input
// alone; the next input has the window's own place and width again.
TEST_F(TextEditControl, TheBoxStaysInsideTheListItEdits) {
  platform::Area during{};
  // Queues one look at the box followed by Return. The geometry has to be read while the input is
  // open, so the task stores it in during for the checks after Get.
  auto answer = [&] {
    Later([&] {
      during = system->Geometry(system->Parent(TextEditWindowHandle));
      EXPECT_EQ(system->Geometry(TextEditWindowHandle).width, during.width);
      Press(Key::Return);
    });
  };
  engine::TheEngine().Set("TextEdit", "TE_TextEdit", "Left", "20");
  engine::TheEngine().Set("TextEdit", "TE_TextEdit", "Right", "180");
  answer();
  EXPECT_EQ(Get("a"), "a");
  // The span from 20 to 180 is 160 wide, less than the window's 200, so the box starts at the left
  // bound and shrinks to the span.
  EXPECT_EQ(during, (platform::Area{20, 60, 160, 24}));
  answer();
  EXPECT_EQ(Get("b"), "b");
  EXPECT_EQ(during, (platform::Area{50, 60, 200, 24}));
}

TEST_F(TextEditControl, TheHeldButtonDoesNotEndTheInputButTheNextClickOutsideDoes) {
  Button(true, 20, 20);  // the click that asked for the input, still held
  // Handles the press now, so the button already counts as held when the input opens.
  system->PumpOnce(0);
  ASSERT_TRUE(system->ButtonsHeld() & platform::kLeftButton);
  Later([&] {
    Button(false, 20, 20);
    Type("x");
    Later([&] { Press(Key::Return); });
  });
  EXPECT_EQ(Get("old"), "x");

  Type("typed");
  // The point 400,300 lies outside the field, which covers 50..249 by 60..83 of the main window.
  // The click waits two passes, so the input is already running when it arrives.
  Later([&] { Later([&] { Button(true, 400, 300); }); });
  EXPECT_EQ(Get("old"), "");  // a click outside cancels
  EXPECT_FALSE(system->Visible(system->Parent(TextEditWindowHandle)));
}

TEST_F(TextEditControl, AClickInsideTheFieldKeepsTheInputOpen) {
  // The same point as the clicks below, in screen coordinates, so that the pointer position and
  // the click event agree.
  PointAt(100 + 60, 50 + 70);  // over the field
  Later([&] {
    Button(true, 60, 70);
    Later([&] {
      Button(false, 60, 70);
      // Moves the caret behind abc wherever the click had put it, so y is appended.
      Press(Key::End);
      Type("y");
      Press(Key::Return);
    });
  });
  EXPECT_EQ(Get("abc"), "abcy");
}

TEST_F(TextEditControl, AQuitEndsTheInputAndReachesTheOuterLoop) {
  Type("typed");
  system->PostQuit(0);
  EXPECT_EQ(Get("old"), "");
  // The input's loop ends on the quit but must not swallow it, or the program's main loop would go
  // on running.
  EXPECT_TRUE(system->QuitPending());
}

TEST_F(TextEditControl, ALongProposalIsCut) {
  Press(Key::Return);
  EXPECT_EQ(Get(std::string(3000, 'a')).size(), kTextEditBufferSize - 1);
  // Drops the selection. Without it, b would replace the full text instead of meeting the length
  // limit.
  Press(Key::End);
  Type("b");
  Press(Key::Return);
  EXPECT_EQ(Get(std::string(2047, 'a')), std::string(2047, 'a'));  // full: no more typing
}

TEST_F(TextEditControl, TheFontIsActiveUntilItsControlIsDeleted) {
  EXPECT_EQ(ActiveTextEditFont, &edit->font);
  EXPECT_EQ(edit->font.height, 12);
  // From here on edit points at a deleted control, so only the global pointer may be read. It had
  // held the address of a font inside that control and would dangle if it weren't reset.
  engine::TheEngine().Set("TextEdit", "TE_TextEdit", "Engine", "delete");
  EXPECT_EQ(ActiveTextEditFont, nullptr);
}

TEST_F(TextEditControl, WithoutItsWindowTheInputEndsEmpty) {
  Load("(TextEdit (TE_Lost\n.Szene = S_TextEdit\n.Window = W_Plain\n))\n(Window (W_Plain\n"
       ".Parent = W_MainScreen\n.Title = Plain\n.Width = 20\n.Height = 20\n))\n");
  // Set directly, without the queued quit of the fixture's Get, because the input has to end by
  // itself. W_Plain has an ordinary title, not `[Control]EDIT`, and so offers no field to type in.
  engine::TheEngine().Set("TextEdit", "TE_Lost", "Get", "old");
  EXPECT_EQ(Attr("TextEdit", "TE_Lost", "Text"), "");
  EXPECT_TRUE(VisualiserFramesAllowed);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST(EditFieldTest, TheBoxFitsItsSpan) {
  const struct {
    int x, width, left, right;
    BoxPlace place;
  } cases[] = {
      {246, 226, 227, 473, {246, 226}},  // room enough: where the row's text begins
      {260, 226, 227, 473, {247, 226}},  // moved left as far as it must
      {44, 226, 9, 207, {9, 198}},       // a narrower list: as wide as the list
      {50, 200, 0, 0, {50, 200}},        // no span: as it stands
  };
  for (const auto& c : cases) {
    const BoxPlace place = FitBox(c.x, c.width, c.left, c.right);
    EXPECT_EQ(place.x, c.place.x) << c.x << " in " << c.left << ".." << c.right;
    EXPECT_EQ(place.width, c.place.width) << c.x << " in " << c.left << ".." << c.right;
  }
}

// A field that draws and measures with a real font of 12 pixels.
class EditFieldWithFont : public ::testing::Test {
 protected:
  // The height is set before Create makes the font from it. The field keeps only a pointer to the
  // font.
  EditFieldWithFont() {
    font.height = 12;
    font.Create();
    field.font = &font;
  }

  // Declared before field, so it is destroyed after the field that points at it.
  Font font;
  EditField field;
};

// The skin's look: the field's own colour, a frame, and the chosen text on its band.
TEST_F(EditFieldWithFont, TheFieldIsDrawnInItsLook) {
  field.look = {0xFFFFFF, 0x302010, 0x00FF00, 0xFF0000};  // 0x00BBGGRR
  // SetText leaves the new text selected, which is why the band shows without a call to SelectAll.
  field.SetText("abc");
  BitmapImage image;
  field.Render(image, 100, 20);
  auto rgb = [&](int x, int y) {
    const uint8_t* p = image.Row(y) + 3 * x;
    // Rows store blue first, so the bytes are put together in the opposite order to the look: the
    // field's 0x302010 reads as 0x102030, and the band's 0xFF0000 as 0x0000FF.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];  // 0xRRGGBB
  };
  EXPECT_EQ(rgb(0, 0), 0x00FF00u);     // the frame
  EXPECT_EQ(rgb(99, 10), 0x00FF00u);
  EXPECT_EQ(rgb(90, 10), 0x102030u);   // the field beyond the text
  EXPECT_EQ(rgb(5, 1), 0x0000FFu);     // the chosen text's band, above the letters
}

TEST_F(EditFieldWithFont, AClickPutsTheCaretAtTheNearestCharacter) {
  field.SetText("abcdef");
  int third = 0, height = 0;
  // The width of abc depends on the font, so the click position for caret 3 is measured.
  font.Measure("abc", third, height);
  const struct {
    int x;
    // With extend the anchor stays at 0 and abc is selected; without it the anchor moves along
    // with the caret.
    bool extend;
    size_t caret, anchor;
  } cases[] = {{-50, false, 0, 0}, {2 + third, false, 3, 3}, {2 + third, true, 3, 0},
               {5000, false, 6, 6}};
  for (const auto& c : cases) {
    // Puts the selection back to the same start, so no case depends on the one before.
    field.SelectAll();
    field.anchor = 0;
    field.PlaceCaret(c.x, c.extend);
    EXPECT_EQ(field.caret, c.caret) << c.x;
    EXPECT_EQ(field.anchor, c.anchor) << c.x;
  }
}

}  // namespace
}  // namespace ui
