/*
 * Tests how a window is created, sized and drawn on, and how it hands events to its controls, with
 * a fake backend in place of the desktop. The fixture writes a small database into a temporary
 * folder and loads a real engine from it. Tests open windows, send event records to them and read
 * the outcome from the engine's attributes, the window system and two logs. One log is filled by
 * the handlers of the lister controls, the other by the text measuring service. The focus name,
 * class counter, shell services and working folder are global to the process, so the fixture sets
 * them up and resets them around each test.
 */
#include "ui/native_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/class_registry.h"
#include "engine/control_engine.h"
#include "platform/fakes/fake_window_backend.h"
#include "platform/files/text_file.h"
#include "ui/cursor_control.h"
#include "ui/szene.h"
#include "ui/window.h"

namespace ui {
namespace {

using engine::Control;

// The handlers below are plain functions without access to the fixture, so they share this list.
// It outlives a test and must be cleared before the events that are to be compared.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

const char* ClassName(base::EventClass c) {
  switch (c) {
    case base::EventClass::MouseDown: return "down";
    case base::EventClass::MouseUp: return "up";
    case base::EventClass::MouseMove: return "move";
    case base::EventClass::KeyDown: return "key";
    case base::EventClass::Command: return "command";
    default: return "other";
  }
}

// Logs "name event". A control with Grab = true also captures the mouse on a press; the hit test
// keeps it from doing so for a press outside its area.
bool LogEvent(Control& control, base::event& record) {
  Log().push_back(control.name + " " + ClassName(record.eventClass));
  if (record.eventClass == base::EventClass::MouseDown && control.Get("Grab") == "true") {
    auto& press = static_cast<base::mousedownevent&>(record);
    if (control.HitTest(press.x, press.y)) control.CaptureMouse();
  }
  return true;
}

bool LogFokus(Control& control, base::event& record) {
  // The cast needs no check of the class, since this handler is registered for Fokus alone. An
  // entry reads "C_Explorer loses 1", where the number is the event's origin.
  auto& fokus = static_cast<base::fokusevent&>(record);
  Log().push_back(control.name + (fokus.gained ? " gains " : " loses ") +
                  std::to_string(fokus.origin));
  return true;
}

std::unique_ptr<Control> CreateLister() {
  auto lister = std::make_unique<Control>();
  for (auto c : {base::EventClass::MouseDown, base::EventClass::MouseUp,
                 base::EventClass::MouseMove, base::EventClass::KeyDown,
                 base::EventClass::Command})
    lister->eventHandlers[c] = &LogEvent;
  lister->eventHandlers[base::EventClass::Fokus] = &LogFokus;
  // Scene sets Visible merely to bring a lister to life, so the attribute itself needs no effect.
  lister->attributeHandlers["Visible"] = &engine::IgnoreAttribute;
  return lister;
}

// Serves the classes of which the tests need only stored attributes and a place in a window.
std::unique_ptr<Control> CreatePlain() { return std::make_unique<Control>(); }

// In W_Test, C_Explorer covers columns 0 to 99, C_ExplorerLister 100 to 199 and C_Tipped 200 to
// 299; the pointer positions in the tests depend on that. W_Test has no X or Y, only C_Explorer
// grabs the mouse, and missing.cur is named but never written.
const char* kDatabase = R"(
(Window
  (W_Test
  .Typ = Window
  .Title = Test
  .Width = 400
  .Height = 300
  .MinWidth = 350
  .MinHeight = 200
  )
  (W_Tip
  .Typ = Window
  .Parent = W_Test
  .Title = QuickTip
  .Style = Popup
  .Width = 50
  .Height = 20
  )
  (W_QTip
  .Typ = Window
  .Title = QuickTip
  .Width = 10
  .Height = 10
  )
  (W_Options
  .Typ = Window
  .Title = Options
  .Width = 100
  .Height = 100
  )
  (W_Show
  .Typ = Window
  .Parent = W_Test
  .Title = [Animation]
  .Width = 50
  .Height = 20
  )
)
(Lister
  (C_Explorer
  .Typ = Lister
  .Window = W_Test
  .Width = 100
  .Height = 100
  .Grab = true
    (Events
    : MouseDown
    : MouseMove
    : KeyDown
    : Command
    )
  )
  (C_ExplorerLister
  .Typ = Lister
  .Window = W_Test
  .X = 100
  .Width = 100
  .Height = 100
  .Cursor = CU_Hand
    (Events
    : MouseDown
    : MouseMove
    : KeyDown
    : Command
    )
  )
)
(Cursor
  (CU_Hand
  .Typ = Cursor
  .File = hand.cur
  .Window = W_Test
  )
  (CU_Missing
  .Typ = Cursor
  .File = missing.cur
  .Window = W_Test
  )
)
(Szene
  (S_QuickTip
  .Typ = Szene
  .Window = W_QTip
  )
)
(Probe
  (C_Tipped
  .Typ = Probe
  .Window = W_Test
  .X = 200
  .Width = 100
  .Height = 50
  .QuickTip = Hello
  )
  (C_Options
  .Typ = Probe
  .Window = W_Options
  .Width = 100
  .Height = 50
  .QuickTip = Options tip
  )
)
(TextOutput
  (TO_QuickTip
  .Typ = TextOutput
  )
)
(DragDrop
  (DND_Wavorette
  .Typ = DragDrop
  )
)
)";

// A 1 x 1 cursor file with a 32-bit pixel.
std::string TinyCursor() {
  std::string f;
  // Numbers go in with the low byte first, and put32 builds on this by writing its low half first.
  auto put16 = [&](uint32_t v) { f += char(v & 0xFF), f += char(v >> 8 & 0xFF); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  put16(0), put16(2), put16(1);
  // The length is given because the text holds zero bytes; without it the string would end after
  // the two ones.
  f += std::string("\1\1\0\0", 4);
  // The image takes 48 bytes: a header of 40, one pixel of 4 and one mask row padded to 4. It
  // starts at 22, after the 6 bytes of the file header and the 16 of this entry.
  put16(0), put16(0), put32(48), put32(22);
  // The height is 2 for an image 1 high, because it counts the colour rows and the mask rows
  // together.
  put32(40), put32(1), put32(2), put16(1), put16(32);
  // Fills the header up to its 40 bytes: 16 are written above and 6 * 4 = 24 here.
  for (int i = 0; i < 6; ++i) put32(0);
  put32(0xFF00FF00), put32(0);  // pixel, mask row
  return f;
}

class NativeWindowTest : public ::testing::Test {
 protected:
  NativeWindowTest() {
    // An array and not a pointer to the literal, since mkdtemp writes the folder's name into it.
    char pattern[] = "/tmp/tg-window-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    // The database and the cursor files are named without a path, so the working folder must
    // change before they are written and loaded.
    std::filesystem::current_path(folder_);
    platform::WriteFileAtomic("zrtdb.txt", kDatabase);
    platform::WriteFileAtomic("texte.txt", "");
    platform::WriteFileAtomic("hand.cur", TinyCursor());
    registry_.Register("Window", &Window::Create);
    registry_.Register("Cursor", &Cursor::Create);
    registry_.Register("Lister", &CreateLister);
    registry_.Register("DragDrop", &CreatePlain);
    registry_.Register("Probe", &CreatePlain);
    registry_.Register("TextOutput", &CreatePlain);
    registry_.Register("Szene", &Szene::Create);
    engine::Shell() = engine::ShellServices();
    // Text always measures 40 by 12, which makes the sizes of quick tips predictable, and each
    // request is noted.
    engine::Shell().measureText = [](const std::string& face, int size, const std::string& text,
                                     int& width, int& height) {
      measured.push_back(face + " " + std::to_string(size) + " " + text);
      width = 40;
      height = 12;
    };
    ResetNativeWindowState();
    auto backend = std::make_unique<platform::FakeWindowBackend>(clock_);
    fake = backend.get();
    system = std::make_unique<platform::WindowSystem>(std::move(backend), clock_);
    // The window system has to be current before the engine loads and windows are opened.
    platform::WindowSystem::SetCurrent(system.get());
    engine = std::make_unique<engine::ControlEngine>(registry_);
    engine->SetRouting(&routing_);
    engine->Load();
    // Loading may already have caused events; tests start with an empty log.
    Log().clear();
  }
  ~NativeWindowTest() override {
    // The engine goes first, while the window system still exists. It also uses registry_ and
    // routing_, which are declared after it and would be destroyed before it if this were left to
    // the members' own order.
    engine.reset();
    engine::Shell() = engine::ShellServices();
    measured.clear();
    platform::WindowSystem::SetCurrent(nullptr);
    system.reset();
    ResetNativeWindowState();
    // The old working folder is restored before the temporary one is removed, so the process is
    // never left in a deleted folder.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  Window& OpenWindow(const std::string& name) {
    auto& window = static_cast<Window&>(engine->FindOrCreate("Window", name));
    // The value "create" makes the system window without the steps that belong to showing it: a
    // quick tip gets its timer only with "true".
    window.SetVisible("Visible", "create");
    return window;
  }

  // The test window with both listers live in it.
  NativeWindow& Scene() {
    Window& window = OpenWindow("W_Test");
    engine->Set("Lister", "C_Explorer", "Visible", "true");
    engine->Set("Lister", "C_ExplorerLister", "Visible", "true");
    // Events from opening the window and the listers are dropped, so a test sees only its own.
    Log().clear();
    return window.native;
  }

  template <class Record>
  Record Mouse(int x, int y) {
    Record record;
    record.x = x;
    record.y = y;
    return record;
  }

  // Static because the measuring function captures nothing and so can't reach a fixture object.
  // The destructor empties it for the next test.
  static inline std::vector<std::string> measured;
  platform::ManualClock clock_;
  // Points into the backend owned by system and is valid only until that is reset.
  platform::FakeWindowBackend* fake = nullptr;
  std::unique_ptr<platform::WindowSystem> system;
  std::unique_ptr<engine::ControlEngine> engine;

 private:
  std::string folder_;
  std::filesystem::path previous_;
  engine::ClassRegistry registry_;
  NativeWindowRouting routing_;
};

TEST_F(NativeWindowTest, ATopLevelWindowWithoutXIsCentredAndKeepsIt) {
  Window& window = OpenWindow("W_Test");
  // The fake screen is 1024 by 768, so Y is 768 / 2 - 300 / 2 = 234. Both are written back to the
  // database, where the entry had neither.
  EXPECT_EQ(window.native.x, 312);  // 1024 / 2 - 400 / 2
  EXPECT_EQ(window.Get("X"), "312");
  EXPECT_EQ(window.Get("Y"), "234");
  EXPECT_EQ(window.native.className, "window 0");
  EXPECT_EQ(engine::MainWindowHandle, window.native.handle);
  EXPECT_EQ(window.native.surface.BackBuffer().Width(), 400);
}

TEST_F(NativeWindowTest, QuickTipsGetTheirTimerWhenFirstShownAndTheVisualiserTakesTwoClasses) {
  OpenWindow("W_Test");
  Window& tip = OpenWindow("W_Tip");
  EXPECT_EQ(tip.native.className, "window 1");
  EXPECT_FALSE(system->TimerRunning(tip.native.handle));
  tip.SetVisible("Visible", "true");
  EXPECT_TRUE(system->TimerRunning(tip.native.handle));
  Window& show = OpenWindow("W_Show");
  EXPECT_EQ(show.native.className, "window 2");
  EXPECT_NE(VisualiserWindowHandle, 0u);
  // W_Test, W_Tip and W_Show take the classes 0, 1 and 2, and the visualiser's own child takes one
  // more.
  EXPECT_EQ(WindowClassCounter, 4);
  EXPECT_TRUE(system->TimerRunning(show.native.handle));
  // The visualiser's own child is drawn by the visualiser and ticks for no one.
  EXPECT_TRUE(system->Visible(VisualiserWindowHandle));
  EXPECT_FALSE(system->TimerRunning(VisualiserWindowHandle));
}

TEST_F(NativeWindowTest, WindowsThatCannotBeMadeThrowTheirTexts) {
  // Creation failures are thrown as std::string, so a handler for std::exception wouldn't catch
  // them. The child's handle has to stay 0.
  NativeWindow parent, child;  // the parent has no system window
  std::string thrown;
  try {
    CreateChildWindow(0, 0, 10, 10, child, parent);
  } catch (const std::string& text) {
    thrown = text;
  }
  EXPECT_EQ(thrown, "cannot create child window");
  EXPECT_EQ(child.handle, 0u);
  fake->failCreate = true;
  // Emptied so that the text of the first failure can't pass for the second.
  thrown.clear();
  try {
    CreateTopLevelWindow(0, 0, 10, 10, parent);
  } catch (const std::string& text) {
    thrown = text;
  }
  EXPECT_EQ(thrown, "cannot create window");
}

TEST_F(NativeWindowTest, TheCaptureTakesEverythingButCommands) {
  NativeWindow& window = Scene();
  auto press = Mouse<base::mousedownevent>(10, 10);
  // The capture is taken by LogEvent during this call, not by the window itself.
  window.Send(press);  // C_Explorer grabs the mouse
  EXPECT_EQ(window.captureControl, engine->Find("C_Explorer"));
  Log().clear();
  auto move = Mouse<base::mousemoveevent>(150, 10);  // over the other lister
  window.Send(move);
  base::commandevent tick("timer");
  window.Send(tick);
  // The move lies over C_ExplorerLister but goes to the holder of the capture alone, while the
  // command still reaches both.
  EXPECT_EQ(Log(), (std::vector<std::string>{"C_Explorer move", "C_Explorer command",
                                             "C_ExplorerLister command"}));
  // Releasing succeeds only for the control that holds the capture, so the second call answers
  // false.
  EXPECT_TRUE(window.ReleaseCapture(*engine->Find("C_Explorer")));
  EXPECT_FALSE(window.ReleaseCapture(*engine->Find("C_Explorer")));
}

// The 40 ms tick reaches every subscriber without reading its place from the database; every
// other command does read it, as the other events do.
TEST_F(NativeWindowTest, OnlyTheTickLeavesTheControlsPlaceUnread) {
  NativeWindow& window = Scene();
  Control& lister = *engine->Find("C_Explorer");
  const struct {
    const char* command;
    int x;
  } cases[] = {{"timer", 0}, {"cdchanged", 30}, {"filedrop", 30}};
  for (const auto& c : cases) {
    // The field and the database are made to differ: 0 here, 30 there. If x is 30 after the event,
    // the place was read again; if it is still 0, it was not. The reset is needed in each round
    // because the one before may have changed it.
    lister.x = 0;
    engine->MainDatabase().SetAbsolute("Lister.C_Explorer.X", "30");
    Log().clear();
    base::commandevent command(c.command);
    window.Send(command);
    EXPECT_EQ(Log(), (std::vector<std::string>{"C_Explorer command", "C_ExplorerLister command"}))
        << c.command;
    EXPECT_EQ(lister.x, c.x) << c.command;
  }
}

TEST_F(NativeWindowTest, APressMovesTheFocusAndKeysReachOnlyTheFocusedControl) {
  NativeWindow& window = Scene();
  base::keydownevent key;
  key.keyCode = 3;
  window.Send(key);
  // Subscribing to KeyDown is not enough: both listers do, yet without a focus neither gets the
  // key.
  EXPECT_TRUE(Log().empty());  // nobody has the focus yet
  auto press = Mouse<base::mousedownevent>(150, 10);
  window.Send(press);
  EXPECT_EQ(FocusName, "C_ExplorerLister");
  Log().clear();
  window.Send(key);
  EXPECT_EQ(Log(), (std::vector<std::string>{"C_ExplorerLister key"}));
}

TEST_F(NativeWindowTest, TabSkipsNamesWithoutALiveEnabledControl) {
  NativeWindow& window = Scene();
  window.focusOrder = {"C_Explorer", "C_Archiv", "C_Playlist", "C_ExplorerLister"};
  FocusName = "C_Explorer";
  base::keydownevent tab;
  tab.keyCode = 16;
  window.Send(tab);
  // The order is turned until a live control leads it: C_Archiv and C_Playlist have none and move
  // to the back behind C_Explorer. The names keep their sequence around the ring.
  EXPECT_EQ(window.focusOrder, (std::vector<std::string>{"C_ExplorerLister", "C_Explorer",
                                                         "C_Archiv", "C_Playlist"}));
  EXPECT_EQ(FocusName, "C_ExplorerLister");
  // The focus moves before the key is delivered, so the Tab itself arrives at the new control.
  EXPECT_EQ(Log(), (std::vector<std::string>{"C_Explorer loses 1", "C_ExplorerLister gains 1",
                                             "C_ExplorerLister key"}));
  // The first Tab changed both the order and the focus, so the second case has to set them again.
  // With a modifier it ends at the same control, the only other live one.
  window.focusOrder = {"C_Explorer", "C_Archiv", "C_Playlist", "C_ExplorerLister"};
  FocusName = "C_Explorer";
  tab.modifier = 5;
  window.Send(tab);
  EXPECT_EQ(FocusName, "C_ExplorerLister");
  EXPECT_EQ(window.focusOrder.front(), "C_ExplorerLister");
}

TEST_F(NativeWindowTest, TabWithNoControlToTakeItLeavesTheFocus) {
  NativeWindow& window = Scene();
  window.focusOrder = {"C_Archiv", "C_Playlist"};
  FocusName = "C_Explorer";
  base::keydownevent tab;
  tab.keyCode = 16;
  window.Send(tab);
  EXPECT_EQ(FocusName, "C_Explorer");
  // When no name fits, the order must not stay half turned, and the focus is kept although
  // C_Explorer isn't in the list.
  EXPECT_EQ(window.focusOrder, (std::vector<std::string>{"C_Archiv", "C_Playlist"}));
}

TEST_F(NativeWindowTest, ResizesKeepTheMinimumAndTheScreen) {
  NativeWindow& window = Scene();
  // The cases run on one window, each starting from the size the last one left. The first asks for
  // 400 - 100 = 300 and gets the minimum of 350, which still counts as a change. A size beyond the
  // screen is refused as a whole, not cut down to it.
  struct Case {
    int width, height;
    bool relative;
    int kind;
    bool changed;
    int endWidth, endHeight;
  } cases[] = {
      {-100, 0, true, 1, true, 350, 300},   // min width 350
      {350, 300, false, 1, false, 350, 300},  // no change
      {900, 300, false, 3, false, 350, 300},  // kinds 3 and 4 are ignored
      {2000, 300, false, 1, false, 350, 300},  // beyond the screen
      {500, 100, false, 0, true, 500, 200},    // min height 200
  };
  for (const Case& c : cases) {
    base::resizeevent resize;
    resize.width = c.width, resize.height = c.height;
    resize.relative = c.relative;
    resize.kind = c.kind;
    EXPECT_EQ(NativeWindow::OnResize(window, resize), c.changed) << c.width;
    EXPECT_EQ(window.width, c.endWidth);
    EXPECT_EQ(window.height, c.endHeight);
    // The system window and the back buffer have to follow the size the program keeps, also after
    // a refused request.
    EXPECT_EQ(system->Geometry(window.handle).width, c.endWidth);
    EXPECT_EQ(window.surface.BackBuffer().Width(), c.endWidth);
  }
  EXPECT_EQ(engine->Get("DragDrop", "DND_Wavorette", "Width"), "500");
}

// The window manager hears the window's limits; a size given from outside is taken within them,
// and one beyond the screen is undone.
TEST_F(NativeWindowTest, ASizeFromOutsideIsTakenWithinTheLimits) {
  NativeWindow& window = Scene();
  using Limits = platform::FakeWindowBackend::SizeLimits;
  // The upper limits are the size of the screen.
  EXPECT_EQ(fake->Window(window.handle)->limits, (Limits{350, 200, 1024, 768}));
  const struct {
    int width, height;
    int endWidth, endHeight;
  } cases[] = {
      {500, 320, 500, 320},
      {300, 100, 350, 200},   // the minimum
      {2000, 300, 350, 200},  // beyond the screen: refused
  };
  for (const auto& c : cases) {
    // Changes the system window directly, as a window manager would, before the program is told
    // through OnSized.
    fake->Window(window.handle)->area.width = c.width;
    fake->Window(window.handle)->area.height = c.height;
    window.OnSized(c.width, c.height);
    EXPECT_EQ(window.width, c.endWidth) << c.width;
    EXPECT_EQ(window.height, c.endHeight) << c.width;
    // The size taken is also stored in the database. The refused 2000 leaves 350 by 200, the
    // result of the case before and not the size at the start.
    EXPECT_EQ(engine->Get("Window", "W_Test", "Width"), std::to_string(c.endWidth));
    // The system window has the program's size again, whatever was given.
    EXPECT_EQ(fake->Window(window.handle)->area.width, c.endWidth) << c.width;
    EXPECT_EQ(fake->Window(window.handle)->area.height, c.endHeight) << c.width;
  }
}

// A scene's child window laid out to a new size leaves the drag and drop at the main window's size.
TEST_F(NativeWindowTest, OnlyAWindowWithoutParentGivesTheDragAndDropItsSize) {
  NativeWindow& window = Scene();
  NativeWindow& child = OpenWindow("W_Show").native;
  auto resize = [](NativeWindow& target, int width, int height) {
    base::resizeevent record;
    record.width = width, record.height = height;
    record.relative = false;
    record.kind = 1;
    return NativeWindow::OnResize(target, record);
  };
  ASSERT_TRUE(resize(window, 500, 320));
  ASSERT_TRUE(resize(child, 300, 200));
  EXPECT_EQ(child.width, 300);
  // The child was resized last, so 500 by 320 shows that its size didn't reach the drag and drop
  // control.
  EXPECT_EQ(engine->Get("DragDrop", "DND_Wavorette", "Width"), "500");
  EXPECT_EQ(engine->Get("DragDrop", "DND_Wavorette", "Height"), "320");
}

TEST_F(NativeWindowTest, TheCursorOfTheControlUnderThePointerBecomesTheWindowsCursor) {
  NativeWindow& window = Scene();
  auto over = Mouse<base::mousemoveevent>(150, 10);
  window.Send(over);
  auto* hand = static_cast<Cursor*>(engine->Find("CU_Hand"));
  ASSERT_NE(hand, nullptr);
  // Checked first, because otherwise two null cursors would compare as equal below.
  ASSERT_NE(hand->cursor, nullptr);
  EXPECT_EQ(system->ClassCursor(window.handle), hand->cursor);
  EXPECT_EQ(CursorName, "CU_Hand");
  // Column 300 is just past C_Tipped, so no control offers a cursor and the window returns to its
  // default.
  auto away = Mouse<base::mousemoveevent>(300, 10);
  window.Send(away);
  EXPECT_EQ(system->ClassCursor(window.handle), window.defaultCursor);
}

TEST_F(NativeWindowTest, CursorSetTwiceKeepsItsOwnAsTheSavedOne) {
  NativeWindow& window = Scene();
  engine->Set("Cursor", "CU_Hand", "Set", "true");
  auto* hand = static_cast<Cursor*>(engine->Find("CU_Hand"));
  EXPECT_EQ(hand->savedCursor, nullptr);  // the window had no cursor of its own yet
  // Set saves whatever cursor the window has at that moment. The second time this is the hand
  // itself, so the Reset below puts the hand back even after the class cursor was cleared.
  engine->Set("Cursor", "CU_Hand", "Set", "true");
  EXPECT_EQ(hand->savedCursor, hand->cursor);
  window.ResetClassCursor();
  engine->Set("Cursor", "CU_Hand", "Reset", "true");
  EXPECT_EQ(system->ClassCursor(window.handle), hand->cursor);
  engine->Set("Cursor", "CU_Missing", "Set", "true");  // no file: nothing changes
  EXPECT_EQ(system->ClassCursor(window.handle), hand->cursor);
  engine->Set("Cursor", "CU_Missing", "Engine", "delete");
}

TEST_F(NativeWindowTest, AQuickTipStandsAboveThePointerInItsMeasuredSize) {
  NativeWindow& window = Scene();
  // Setting any attribute is enough to make the control live, so that it can answer for its place
  // and its tip.
  engine->Set("Probe", "C_Tipped", "Note", "live");
  base::quicktipevent tip;
  tip.x = 250, tip.y = 30, tip.show = 1;
  window.Send(tip);
  EXPECT_EQ(measured, (std::vector<std::string>{"Tahoma 14 Hello"}));
  // The tip is 10 wider and 4 higher than the measured 40 by 12, and stands 3 to the right of the
  // pointer: 250 + 3 = 253.
  EXPECT_EQ(engine->Get("Window", "W_QTip", "Width"), "50");
  EXPECT_EQ(engine->Get("Window", "W_QTip", "Height"), "16");
  EXPECT_EQ(engine->Get("Window", "W_QTip", "X"), "253");
  EXPECT_EQ(engine->Get("Window", "W_QTip", "Y"), "13");  // 30 - 16 - 1
  EXPECT_EQ(engine->Get("TextOutput", "TO_QuickTip", "Text"), "Hello");
  EXPECT_EQ(engine->Get("Szene", "S_QuickTip", "Status"), "open");

  measured.clear();
  // Three requests that must not lead to a tip: one with show 0, one over C_Explorer, which has no
  // QuickTip, and one with animation switched off. An empty measuring log shows that none of them
  // got as far as a size.
  tip.show = 0;
  window.Send(tip);  // only a tip that is to be shown
  tip.show = 1;
  tip.x = 10;
  window.Send(tip);  // not over the control
  engine::Shell().animationOn = [] { return false; };
  tip.x = 250;
  window.Send(tip);
  EXPECT_TRUE(measured.empty());
}

TEST_F(NativeWindowTest, TipsInTheOptionsWindowMoveBy9And68) {
  Scene();
  Window& options = OpenWindow("W_Options");
  engine->Set("Probe", "C_Options", "Note", "live");
  base::quicktipevent tip;
  tip.x = 20, tip.y = 30, tip.show = 1;
  options.native.Send(tip);
  // The 3 to the right and the 16 + 1 upwards are those of any tip here; this window adds 9 and 68
  // to the pointer's place first.
  EXPECT_EQ(engine->Get("Window", "W_QTip", "X"), "32");  // 20 + 9 + 3
  EXPECT_EQ(engine->Get("Window", "W_QTip", "Y"), "81");  // 30 + 68 - 16 - 1
}

}  // namespace
}  // namespace ui
