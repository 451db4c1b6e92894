#include "platform/windows/window_system.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/fakes/fake_window_backend.h"

namespace platform {
namespace {

using Kind = BackendInput::Kind;

class WindowSystemTest : public ::testing::Test {
 protected:
  WindowSystemTest() {
    auto backend = std::make_unique<FakeWindowBackend>(clock);
    fake = backend.get();
    system = std::make_unique<WindowSystem>(std::move(backend), clock);
    system->SetProcedure([this](const WindowMessage& m) {
      if (onMessage) onMessage(m);
      messages.push_back(m);
    });
  }

  WindowId TopLevel(int x = 10, int y = 20, int w = 200, int h = 100, bool dbl = true) {
    WindowOptions options;
    options.title = "top";
    options.x = x, options.y = y, options.width = w, options.height = h;
    options.doubleClicks = dbl;
    WindowId id = system->Create(options);
    system->Show(id, ShowMode::Normal);
    return id;
  }

  WindowId Child(WindowId parent, int x, int y, int w, int h, bool dbl = false) {
    WindowOptions options;
    options.parent = parent;
    options.x = x, options.y = y, options.width = w, options.height = h;
    options.doubleClicks = dbl;
    WindowId id = system->Create(options);
    system->Show(id, ShowMode::Normal);
    return id;
  }

  // Pumps until nothing but timers is left; gives the messages other than timers and paints.
  std::vector<WindowMessage> Drain() {
    messages.clear();
    for (int i = 0; i < 50; ++i) system->PumpOnce(0);
    std::vector<WindowMessage> input;
    for (auto& m : messages)
      if (m.kind != MessageKind::Timer && m.kind != MessageKind::Paint) input.push_back(m);
    return input;
  }

  BackendInput Key(WindowId window, Key key, bool control = false, bool alt = false,
                   char letter = 0) {
    BackendInput input;
    input.kind = Kind::Key;
    input.window = window;
    input.key = key;
    input.down = true;
    input.control = control;
    input.alt = alt;
    input.letter = letter;
    return input;
  }

  BackendInput Button(WindowId window, int x, int y, int button, bool down, int clicks = 1) {
    BackendInput input;
    input.kind = Kind::MouseButton;
    input.window = window;
    input.x = x, input.y = y;
    input.button = button;
    input.down = down;
    input.clicks = clicks;
    return input;
  }

  ManualClock clock;
  FakeWindowBackend* fake = nullptr;
  std::unique_ptr<WindowSystem> system;
  std::vector<WindowMessage> messages;
  std::function<void(const WindowMessage&)> onMessage;
};

TEST_F(WindowSystemTest, KeysGiveTheirKeyMessageAndTheCharacterTheyType) {
  WindowId top = TopLevel();
  struct Case {
    BackendInput input;
    std::vector<MessageKind> kinds;
    uint8_t character;
  } cases[] = {
      {Key(top, Key::Return), {MessageKind::KeyDown, MessageKind::Char}, 13},
      {Key(top, Key::Other, true, false, 'a'), {MessageKind::KeyDown, MessageKind::Char}, 1},
      {Key(top, Key::Other, true, false, 'z'), {MessageKind::KeyDown, MessageKind::Char}, 26},
      {Key(top, Key::Backspace), {MessageKind::KeyDown, MessageKind::Char}, 8},
      {Key(top, Key::Escape), {MessageKind::KeyDown, MessageKind::Char}, 27},
      {Key(top, Key::Tab), {MessageKind::KeyDown, MessageKind::Char}, 9},
      {Key(top, Key::Up), {MessageKind::KeyDown}, 0},
      {Key(top, Key::F4, false, true), {MessageKind::SysKeyDown}, 0},
  };
  for (const Case& c : cases) {
    fake->Push(c.input);
    auto got = Drain();
    ASSERT_EQ(got.size(), c.kinds.size()) << int(c.input.key);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].kind, c.kinds[i]);
    if (c.kinds.size() == 2) {
      EXPECT_EQ(got[1].character, c.character);
    }
    EXPECT_EQ(got[0].key, c.input.key);
  }
}

// Only a top-level window asked to be decorated reaches the back-end framed; the rest stay
// borderless as they were.
TEST_F(WindowSystemTest, TheDecoratedOptionReachesTheBackEndForTopLevelWindowsOnly) {
  WindowId top = TopLevel();
  const struct {
    bool decorated, child;
    WindowRole role;
  } cases[] = {
      {false, false, WindowRole::Normal},
      {true, false, WindowRole::Decorated},
      {true, true, WindowRole::Tip},
  };
  for (const auto& c : cases) {
    WindowOptions options;
    options.width = options.height = 10;
    options.decorated = c.decorated;
    if (c.child) options.parent = top, options.ownWindow = true;
    WindowId id = system->Create(options);
    ASSERT_TRUE(fake->Window(id)) << c.decorated << c.child;
    EXPECT_EQ(fake->Window(id)->role, c.role) << c.decorated << c.child;
  }
}

TEST_F(WindowSystemTest, AKeyGrabTakesTheKeysOfEveryWindowUntilReleased) {
  WindowId top = TopLevel();
  WindowOptions options;
  options.parent = top;
  options.ownWindow = true;
  options.menu = true;
  WindowId menu = system->Create(options);
  system->Show(menu, ShowMode::Normal);
  ASSERT_TRUE(fake->Window(menu) && fake->Window(top));
  EXPECT_EQ(fake->Window(menu)->role, WindowRole::Menu);
  EXPECT_EQ(fake->Window(top)->role, WindowRole::Normal);

  system->SetKeyGrab(menu);
  fake->Push(Key(top, Key::Escape));
  auto got = Drain();
  ASSERT_FALSE(got.empty());
  for (const auto& m : got) EXPECT_EQ(m.window, menu);

  system->SetKeyGrab(0);
  fake->Push(Key(top, Key::Escape));
  got = Drain();
  ASSERT_FALSE(got.empty());
  for (const auto& m : got) EXPECT_EQ(m.window, top);

  // A grab dies with its window.
  system->SetKeyGrab(menu);
  system->Destroy(menu);
  EXPECT_EQ(system->KeyGrab(), 0u);
}

TEST_F(WindowSystemTest, TypedTextArrivesByteByByteAndReleasesCarryNothing) {
  WindowId top = TopLevel();
  BackendInput text;
  text.kind = Kind::Text;
  text.window = top;
  text.text = "a\xC3\xA9";
  fake->Push(text);
  BackendInput release = Key(top, Key::Return);
  release.down = false;
  fake->Push(release);
  auto got = Drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].character, 'a');
  EXPECT_EQ(got[1].character, 0xC3);
  EXPECT_EQ(got[2].character, 0xA9);
  // With a Windows key held a key is a shortcut (Windows+M): it types nothing.
  text.text = "m";
  text.logo = true;
  fake->Push(text);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowSystemTest, DoubleClicksOnlyForWindowsThatHaveThem) {
  WindowId top = TopLevel(0, 0, 200, 100, true);
  WindowId plain = Child(top, 100, 0, 100, 100, false);
  fake->Push(Button(top, 10, 10, 1, true, 2));
  fake->Push(Button(top, 150, 10, 1, true, 2));
  fake->Push(Button(top, 150, 10, 1, true, 4));
  auto got = Drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, MessageKind::LButtonDblClk);
  EXPECT_EQ(got[0].window, top);
  EXPECT_EQ(got[1].kind, MessageKind::LButtonDown);
  EXPECT_EQ(got[1].window, plain);
  EXPECT_EQ(got[1].x, 50);
  EXPECT_EQ(got[2].kind, MessageKind::LButtonDown);
}

TEST_F(WindowSystemTest, WheelFocusLossDropsAndCloseBecomeMessages) {
  WindowId top = TopLevel();
  BackendInput wheel;
  wheel.kind = Kind::Wheel;
  wheel.window = top;
  wheel.wheel = -1;
  fake->Push(wheel);
  BackendInput drop;
  drop.kind = Kind::DropFile;
  drop.window = top;
  for (const char* path : {"/a.mp3", "/b c.wav", "/d.m3u"}) {
    drop.text = path;
    fake->Push(drop);
  }
  drop.kind = Kind::DropDone;
  fake->Push(drop);
  BackendInput lost;
  lost.kind = Kind::FocusLost;
  lost.window = top;
  fake->Push(lost);
  lost.kind = Kind::Close;
  fake->Push(lost);
  auto got = Drain();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].kind, MessageKind::MouseWheel);
  EXPECT_LT(got[0].wheelDelta, 0);
  EXPECT_EQ(got[1].kind, MessageKind::DropFiles);
  EXPECT_EQ(got[1].files, (std::vector<std::string>{"/a.mp3", "/b c.wav", "/d.m3u"}));
  EXPECT_EQ(got[2].kind, MessageKind::CancelMode);
  EXPECT_EQ(got[3].kind, MessageKind::Close);
}

// Another client destroyed the native window: the window goes as one destroyed here does, its
// children first, each procedure told, and nothing is sent to it any more.
TEST_F(WindowSystemTest, AWindowDestroyedFromOutsideGoesAsOneDestroyedHere) {
  WindowId top = TopLevel();
  WindowId child = Child(top, 10, 10, 20, 20);
  WindowId other = TopLevel(300, 300, 50, 50);
  BackendInput gone;
  gone.kind = Kind::Destroyed;
  gone.window = top;
  fake->Push(gone);
  BackendInput move;
  move.kind = Kind::MouseMove;
  move.window = top;
  fake->Push(move);
  auto got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, MessageKind::Destroy);
  EXPECT_EQ(got[0].window, child);
  EXPECT_EQ(got[1].kind, MessageKind::Destroy);
  EXPECT_EQ(got[1].window, top);
  EXPECT_EQ(fake->Window(top), nullptr);
  EXPECT_NE(fake->Window(other), nullptr);
}

TEST_F(WindowSystemTest, ChildrenTakeTheirPartOfTheWindowAndTheirOwnCoordinates) {
  WindowId top = TopLevel(0, 0, 100, 100);
  WindowId child = Child(top, 20, 30, 40, 40);
  WindowId grandchild = Child(child, 30, 30, 20, 20);  // clipped by its parent at 60, 70
  BackendInput move;
  move.kind = Kind::MouseMove;
  move.window = top;
  struct Case {
    int x, y;
    WindowId window;
    int cx, cy;
  } cases[] = {
      {5, 5, top, 5, 5},     {25, 35, child, 5, 5}, {55, 65, grandchild, 5, 5},
      {65, 75, top, 65, 75},  // the grandchild's clipped part belongs to the top window
  };
  for (const Case& c : cases) {
    move.x = c.x, move.y = c.y;
    fake->Push(move);
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].window, c.window) << c.x << "," << c.y;
    EXPECT_EQ(got[0].x, c.cx);
    EXPECT_EQ(got[0].y, c.cy);
  }
  // The parent's pixels never cover its child.
  std::vector<uint8_t> white(3 * 100 * 100, 0xFF);
  std::vector<uint8_t> red(3 * 40 * 40, 0);
  for (size_t i = 2; i < red.size(); i += 3) red[i] = 0xFF;
  system->Present(child, red.data(), 3 * 40, 40, 40, 0, 0);
  system->Present(top, white.data(), 3 * 100, 100, 100, 0, 0);
  EXPECT_EQ(fake->PixelAt(top, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(fake->PixelAt(top, 25, 35), 0xFF0000u);
  system->Show(child, ShowMode::Hide);
  system->Present(top, white.data(), 3 * 100, 100, 100, 0, 0);
  EXPECT_EQ(fake->PixelAt(top, 25, 35), 0xFFFFFFu);
}

// A shaped child owns only the pixels inside its shape: outside it the parent shows and takes
// the mouse. An empty shape gives the child its whole rectangle again.
TEST_F(WindowSystemTest, AChildsShapeLeavesItsOutsideToTheParent) {
  WindowId top = TopLevel(0, 0, 100, 100);
  WindowId child = Child(top, 20, 20, 40, 40);
  std::vector<uint8_t> shape(40 * 40, 0);
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 30; ++x) shape[static_cast<size_t>(y) * 40 + x] = 1;
  system->SetShape(child, 40, 40, shape);
  EXPECT_TRUE(fake->Window(top)->shape.empty());  // the top window keeps its own
  std::vector<uint8_t> white(3 * 100 * 100, 0xFF);
  std::vector<uint8_t> red(3 * 40 * 40, 0);
  for (size_t i = 2; i < red.size(); i += 3) red[i] = 0xFF;
  auto owner = [&](int x, int y) {
    BackendInput move;
    move.kind = Kind::MouseMove;
    move.window = top;
    move.x = x, move.y = y;
    fake->Push(move);
    auto got = Drain();
    return got.size() == 1 ? got[0].window : WindowId{0};
  };
  const struct {
    bool shaped;
    int x, y;
    WindowId window;
    uint32_t pixel;
  } cases[] = {
      {true, 40, 40, child, 0xFF0000u},   // inside the shape
      {true, 22, 22, top, 0xFFFFFFu},     // inside the rectangle, outside the shape
      {true, 58, 45, top, 0xFFFFFFu},
      {false, 22, 22, child, 0xFF0000u},  // the shape taken away
  };
  for (const auto& c : cases) {
    if (!c.shaped) system->SetShape(child, 0, 0, {});
    system->Present(top, white.data(), 3 * 100, 100, 100, 0, 0);
    system->Present(child, red.data(), 3 * 40, 40, 40, 0, 0);
    EXPECT_EQ(fake->PixelAt(top, c.x, c.y), c.pixel) << c.x << "," << c.y;
    EXPECT_EQ(owner(c.x, c.y), c.window) << c.x << "," << c.y;
  }
}

// A child moved into another parent stands in that parent's coordinates and takes the mouse
// there; a window cannot go into itself or its own child, and a top-level one goes nowhere.
TEST_F(WindowSystemTest, AChildMovesIntoAnotherParent) {
  WindowId top = TopLevel(0, 0, 200, 200);
  WindowId panel = Child(top, 50, 60, 100, 100);
  WindowId dialog = Child(top, 10, 10, 20, 20);
  ASSERT_TRUE(system->SetParent(dialog, panel));
  EXPECT_EQ(system->Parent(dialog), panel);
  BackendInput move;
  move.kind = Kind::MouseMove;
  move.window = top;
  move.x = 65, move.y = 75;  // 10, 10 inside the panel's 50, 60
  fake->Push(move);
  auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, dialog);
  EXPECT_EQ(got[0].x, 5);
  move.x = 15, move.y = 15;  // where it stood before: the top window's own now
  fake->Push(move);
  got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, top);
  EXPECT_FALSE(system->SetParent(panel, dialog));  // its own child
  EXPECT_FALSE(system->SetParent(panel, panel));
  EXPECT_FALSE(system->SetParent(top, panel));
  EXPECT_FALSE(system->SetParent(dialog, 999));
  EXPECT_EQ(system->Parent(dialog), panel);
  ASSERT_TRUE(system->SetParent(dialog, top));
  system->Destroy(panel);  // the dialog no longer goes with it
  EXPECT_TRUE(system->Exists(dialog));
}

TEST_F(WindowSystemTest, CaptureTakesTheMouseWhereverItIs) {
  WindowId top = TopLevel(0, 0, 100, 100);
  WindowId child = Child(top, 50, 50, 50, 50);
  ASSERT_TRUE(system->SetCapture(child));
  EXPECT_TRUE(fake->captured);
  fake->Push(Button(top, 10, 20, 1, false));
  auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, child);
  EXPECT_EQ(got[0].x, -40);
  EXPECT_EQ(got[0].y, -30);
  system->ReleaseCapture();
  EXPECT_FALSE(fake->captured);
}

// A top-level window moved from outside (a window manager, another client) is learnt: what is
// placed from its place, and the pointer's point inside it, follow. Its own moves say nothing.
TEST_F(WindowSystemTest, AMoveFromOutsideIsLearntAndTold) {
  WindowId top = TopLevel(10, 20, 200, 100);
  BackendInput moved;
  moved.kind = Kind::Moved;
  moved.window = top;
  moved.x = 140, moved.y = 120;
  fake->Push(moved);
  auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, MessageKind::Move);
  EXPECT_EQ(got[0].window, top);
  EXPECT_EQ(got[0].x, 140);
  EXPECT_EQ(got[0].y, 120);
  EXPECT_EQ(system->Geometry(top), (Area{140, 120, 200, 100}));
  int x = 150, y = 125;
  system->ScreenToClient(top, x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 5);

  system->Move(top, 300, 200, 200, 100);
  moved.x = 300, moved.y = 200;  // the program's own move, reported back
  fake->Push(moved);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(system->Geometry(top), (Area{300, 200, 200, 100}));
}

// A size given a top-level window from outside is told, once it differs from the window's own;
// PlaceAgain gives the window its own again.
TEST_F(WindowSystemTest, ASizeFromOutsideIsToldAndCanBeUndone) {
  WindowId top = TopLevel(10, 20, 200, 100);
  BackendInput sized;
  sized.kind = Kind::Resized;
  sized.window = top;
  sized.x = 260, sized.y = 140;
  fake->Push(sized);
  auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, MessageKind::Resized);
  EXPECT_EQ(got[0].x, 260);
  EXPECT_EQ(got[0].y, 140);
  EXPECT_EQ(system->Geometry(top), (Area{10, 20, 200, 100}));  // until the program takes it

  fake->Window(top)->area = {10, 20, 260, 140};
  system->PlaceAgain(top);
  EXPECT_EQ(fake->Window(top)->area, (Area{10, 20, 200, 100}));
  sized.x = 200, sized.y = 100;  // its own size: nothing to tell
  fake->Push(sized);
  EXPECT_TRUE(Drain().empty());
}

// A place and size adopted from outside are the window's without the back-end being asked for
// them (which could undo a later one); a new size is told as a Size message, as Move tells it.
TEST_F(WindowSystemTest, AnAdoptedSizeIsTheWindowsWithoutAskingTheBackEnd) {
  WindowId top = TopLevel(10, 20, 200, 100);
  Drain();
  fake->Window(top)->area = {0, 0, 1, 1};  // what the back-end would be asked, if asked
  messages.clear();
  system->Adopt(top, {0, 0, 640, 480});
  EXPECT_EQ(system->Geometry(top), (Area{0, 0, 640, 480}));
  EXPECT_EQ(fake->Window(top)->area, (Area{0, 0, 1, 1}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Size);
  EXPECT_EQ(messages[0].x, 640);
  messages.clear();
  system->Adopt(top, {5, 5, 640, 480});  // a place alone tells no size
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(system->Geometry(top), (Area{5, 5, 640, 480}));
}

// The manager's maximised state follows what it reports and what the program asks of it; without
// a manager nothing is asked and the window never counts as held maximised.
TEST_F(WindowSystemTest, TheManagersMaximisedStateFollowsItsWordAndTheAsks) {
  WindowId top = TopLevel();
  system->SetMaximised(top, true);
  EXPECT_FALSE(system->Maximised(top));
  EXPECT_TRUE(fake->maximiseAsks.empty());

  fake->manager = true;
  BackendInput said;
  said.window = top;
  said.kind = Kind::Maximized;
  fake->Push(said);
  auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sizeType, SizeType::Maximized);
  EXPECT_TRUE(system->Maximised(top));
  system->SetMaximised(top, true);  // what it did already: nothing to ask
  EXPECT_TRUE(fake->maximiseAsks.empty());
  system->SetMaximised(top, false);
  EXPECT_FALSE(system->Maximised(top));
  EXPECT_EQ(fake->maximiseAsks, (std::vector<bool>{false}));
  said.kind = Kind::Minimized;  // minimised: the state stays
  system->SetMaximised(top, true);
  fake->Push(said);
  Drain();
  EXPECT_TRUE(system->Maximised(top));
  said.kind = Kind::Restored;
  fake->Push(said);
  Drain();
  EXPECT_FALSE(system->Maximised(top));
}

// Input read while a handler still runs (a press that holds its picture, a scene opening) goes
// where the mouse capture and the windows stand once the messages before it are handled.
TEST_F(WindowSystemTest, InputReadDuringAHandlerIsTargetedWhenItsTurnComes) {
  WindowId top = TopLevel(0, 0, 200, 100);
  WindowId left = Child(top, 0, 0, 100, 100);
  WindowId scene = 0;
  // As the program's windows do: a press takes the capture, its release gives it back; the
  // press on `left` opens a child window at the right, and while it runs the user clicks there.
  onMessage = [&](const WindowMessage& m) {
    if (m.kind == MessageKind::LButtonDown) {
      system->SetCapture(m.window);
      if (m.window == left && !scene) {
        scene = Child(top, 100, 0, 100, 100);
        fake->Push(Button(top, 10, 10, 1, false));
        fake->Push(Button(top, 150, 30, 1, true));
        fake->Push(Button(top, 150, 30, 1, false));
      }
    } else if (m.kind == MessageKind::LButtonUp) {
      system->ReleaseCapture();
    }
  };
  fake->Push(Button(top, 10, 10, 1, true));
  auto got = Drain();
  struct Expected {
    MessageKind kind;
    WindowId* window;
    int x, y;
  } expected[] = {
      {MessageKind::LButtonDown, &left, 10, 10},
      {MessageKind::LButtonUp, &left, 10, 10},
      {MessageKind::LButtonDown, &scene, 50, 30},
      {MessageKind::LButtonUp, &scene, 50, 30},
  };
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, expected[i].kind) << i;
    EXPECT_EQ(got[i].window, *expected[i].window) << i;
    EXPECT_EQ(got[i].x, expected[i].x) << i;
    EXPECT_EQ(got[i].y, expected[i].y) << i;
  }
  EXPECT_FALSE(fake->captured);
}

// The back end answers a window manager's ping when it is read: it is not read again until the
// input read before has been handled, so an answered ping says the program acted on all before.
TEST_F(WindowSystemTest, NewInputIsReadOnlyOnceWhatWasReadIsHandled) {
  WindowId top = TopLevel();
  std::vector<int> readsAtKey;
  onMessage = [&](const WindowMessage& m) {
    if (m.kind == MessageKind::KeyDown) readsAtKey.push_back(fake->reads);
  };
  for (auto key : {Key::Left, Key::Right, Key::Up}) fake->Push(Key(top, key));
  Drain();
  ASSERT_EQ(readsAtKey.size(), 3u);
  EXPECT_EQ(readsAtKey[1], readsAtKey[0]) << "read again before the second key was handled";
  EXPECT_EQ(readsAtKey[2], readsAtKey[0]) << "read again before the third key was handled";
}

TEST_F(WindowSystemTest, LateTimersFireOnceAndNeverPileUp) {
  WindowId a = TopLevel();
  WindowId b = TopLevel();
  clock.Advance(1000);  // 25 intervals late
  messages.clear();
  for (int i = 0; i < 10; ++i) system->PumpOnce(0);
  int ticksA = 0, ticksB = 0;
  for (auto& m : messages) {
    ticksA += m.kind == MessageKind::Timer && m.window == a;
    ticksB += m.kind == MessageKind::Timer && m.window == b;
  }
  EXPECT_EQ(ticksA, 1);
  EXPECT_EQ(ticksB, 1);
  // Waiting for the next one advances the clock by one interval at most.
  messages.clear();
  system->PumpOnce(1000);
  EXPECT_LE(fake->waited, WindowSystem::kTimerInterval);
}

TEST_F(WindowSystemTest, TimerOfAWindowMadeWithoutOneStartsWhenAsked) {
  WindowOptions options;
  options.width = options.height = 10;
  options.timerAtCreation = false;
  WindowId id = system->Create(options);
  EXPECT_FALSE(system->TimerRunning(id));
  system->StartTimer(id);
  EXPECT_TRUE(system->TimerRunning(id));
}

TEST_F(WindowSystemTest, RepaintsAreMergedAndComeWhenTheQueueIsEmpty) {
  WindowId top = TopLevel(0, 0, 100, 100);
  Drain();
  system->Invalidate(top, {10, 10, 5, 5});
  system->Invalidate(top, {20, 30, 10, 10});
  messages.clear();
  system->PumpOnce(0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Paint);
  EXPECT_EQ(messages[0].area, (Area{10, 10, 20, 30}));
  system->Invalidate(top, {0, 0, 10, 10});
  system->Validate(top, {0, 0, 10, 10});
  EXPECT_TRUE(system->DirtyArea(top).Empty());
}

// Present shows exactly its rectangle, clipped to the window, at once; while commits are held
// (nested or not) nothing reaches the screen until the last hold ends, and then all together.
TEST_F(WindowSystemTest, PresentShowsItsRectangleAndHeldCommitsGoOutTogether) {
  WindowId top = TopLevel(0, 0, 100, 100);
  Drain();
  fake->commitCalls.clear();
  const std::vector<uint8_t> pixels(3 * 30 * 20, 0x40);
  system->Present(top, pixels.data(), 90, 30, 20, 80, 10);
  ASSERT_EQ(fake->commitCalls.size(), 1u);
  EXPECT_EQ(fake->commitCalls[0], (std::vector<Area>{{80, 10, 20, 20}}));
  EXPECT_EQ(fake->PixelAt(top, 85, 15), 0x404040u);

  fake->commitCalls.clear();
  {
    CommitBatch outer(system.get());
    system->Present(top, pixels.data(), 90, 10, 7, 5, 40);
    {
      CommitBatch inner(system.get());
      system->Present(top, pixels.data(), 90, 10, 7, 5, 50);
    }
    EXPECT_TRUE(fake->commitCalls.empty());
    EXPECT_EQ(fake->PixelAt(top, 6, 51), 0x404040u);  // drawn, not yet shown
  }
  ASSERT_EQ(fake->commitCalls.size(), 1u);
  EXPECT_EQ(fake->commitCalls[0], (std::vector<Area>{{5, 40, 10, 7}, {5, 50, 10, 7}}));
  CommitBatch none(nullptr);  // without a system: nothing to hold
}

// A presented pixel lands in the frame's own channel layout, beside and between a child's pixels.
TEST_F(WindowSystemTest, PresentConvertsToTheFramesChannelLayoutAroundAChild) {
  struct Case {
    int red, green, blue;
    uint32_t pixel;  // blue 0x11, green 0x22, red 0x33
  } cases[] = {{16, 8, 0, 0x332211u}, {0, 8, 16, 0x112233u}, {8, 16, 24, 0x11223300u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.red);
    fake->redShift = c.red, fake->greenShift = c.green, fake->blueShift = c.blue;
    WindowId top = TopLevel(0, 0, 20, 4);
    Child(top, 5, 0, 3, 4);
    std::vector<uint8_t> pixels(3 * 20 * 4);
    for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = 0x11, pixels[i + 1] = 0x22, pixels[i + 2] = 0x33;
    system->Present(top, pixels.data(), 3 * 20, 20, 4, 0, 0);
    for (int x : {0, 4, 8, 19}) EXPECT_EQ(fake->PixelAt(top, x, 2), c.pixel) << x;
    for (int x : {5, 7}) EXPECT_EQ(fake->PixelAt(top, x, 2), 0u) << x;  // the child's
  }
}

TEST_F(WindowSystemTest, ANestedLoopThatSeesQuitEndsAndPassesItOn) {
  TopLevel();
  bool nestedEnded = false;
  system->PostToMainThread([&] {
    system->PostQuit(3);
    nestedEnded = !system->RunNested([] { return false; });
  });
  EXPECT_EQ(system->Run(), 3);
  EXPECT_TRUE(nestedEnded);
  EXPECT_FALSE(system->QuitPending());
}

TEST_F(WindowSystemTest, TasksPostedFromOtherThreadsRunOnTheLoop) {
  std::thread::id loopThread = std::this_thread::get_id(), ranOn;
  std::thread other([&] {
    system->PostToMainThread([&] {
      ranOn = std::this_thread::get_id();
      system->PostQuit(0);
    });
  });
  other.join();
  system->Run();
  EXPECT_EQ(ranOn, loopThread);
}

TEST_F(WindowSystemTest, ResizeIsHeardAtOnceAndClassCursorsFollowThePointer) {
  WindowId top = TopLevel(0, 0, 100, 100);
  WindowId child = Child(top, 0, 0, 50, 50);
  messages.clear();
  system->Move(top, 0, 0, 120, 90);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].kind, MessageKind::Size);
  EXPECT_EQ(messages[0].x, 120);
  auto hand = std::make_shared<CursorShape>();
  hand->frames.push_back({});
  system->SetClassCursor(top, hand);
  BackendInput move;
  move.kind = Kind::MouseMove;
  move.window = top;
  move.x = move.y = 10;  // over the child, which has no cursor of its own: its parent's
  fake->Push(move);
  Drain();
  ASSERT_FALSE(fake->cursors.empty());
  EXPECT_EQ(fake->cursors.back().first, hand.get());
  (void)child;
}

TEST_F(WindowSystemTest, AnimatedCursorsStepThroughTheirFramesOnTheLoop) {
  WindowId top = TopLevel(0, 0, 100, 100);
  auto busy = std::make_shared<CursorShape>();
  busy->frames.resize(2);
  busy->frames[0].duration = 100;
  busy->frames[1].duration = 300;
  system->SetOverrideCursor(busy);
  ASSERT_FALSE(fake->cursors.empty());
  EXPECT_EQ(fake->cursors.back(), std::make_pair(static_cast<const CursorShape*>(busy.get()), size_t{0}));
  clock.Advance(100);
  system->PumpOnce(0);
  EXPECT_EQ(fake->cursors.back().second, 1u);
  clock.Advance(200);
  system->PumpOnce(0);
  EXPECT_EQ(fake->cursors.back().second, 1u);  // the second frame shows for 300 ms
  clock.Advance(100);
  system->PumpOnce(0);
  EXPECT_EQ(fake->cursors.back().second, 0u);
  (void)top;
}

// Pumps as the program's loop does, sleeping on the fake clock, until the clock reaches `until`;
// gives the time and the periods of each tick.
std::vector<std::pair<Millis, int>> RunUntil(WindowSystem& system, Clock& clock, Millis until,
                                             std::vector<WindowMessage>& messages) {
  std::vector<std::pair<Millis, int>> ticks;
  while (clock.Now() < until) {
    messages.clear();
    system.PumpOnce(until - clock.Now());
    for (auto& m : messages)
      if (m.kind == MessageKind::Timer) ticks.push_back({clock.Now(), m.ticks});
  }
  return ticks;
}

// The gaps between the ticks, the first measured from `from`.
std::vector<Millis> Gaps(Millis from, const std::vector<std::pair<Millis, int>>& ticks) {
  std::vector<Millis> gaps;
  for (auto& [at, periods] : ticks) gaps.push_back(at - std::exchange(from, at));
  return gaps;
}

TEST_F(WindowSystemTest, IdleTimersRestUntilInputOrDemandAndCountTheTicksTheyReplaced) {
  TopLevel();
  bool busy = false;
  system->SetTickDemand([&] { return busy; });
  constexpr Millis rest = WindowSystem::kRestInterval, pace = WindowSystem::kTimerInterval;
  // The pace holds for kRestAfter after the last activity (the start here), then rests.
  auto ticks = RunUntil(*system, clock, 9000, messages);
  ASSERT_EQ(ticks.size(), 63u + 3u);
  EXPECT_EQ(ticks[62].first, 2520);
  EXPECT_EQ(Gaps(2520, {ticks.begin() + 63, ticks.end()}), (std::vector<Millis>{rest, rest, rest}));
  EXPECT_EQ(ticks.back().second, 52);
  // Input brings the pace back at once; the first tick stands for the time since the last.
  fake->Push(Key(1, Key::Space));
  ticks = RunUntil(*system, clock, 9100, messages);
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[0], std::make_pair(Millis{9040}, 7));
  EXPECT_EQ(ticks[1], std::make_pair(Millis{9080}, 1));
  // Resting again, a demand that turns true is heard at the next rest tick.
  ticks = RunUntil(*system, clock, 13000, messages);
  EXPECT_EQ(ticks.back().first, 9000 + 2520);
  busy = true;
  ticks = RunUntil(*system, clock, 11520 + rest + 4 * pace, messages);
  EXPECT_EQ(Gaps(11520, ticks), (std::vector<Millis>{rest, pace, pace, pace, pace}));
  // A held mouse button (a drag that rests outside a list) keeps the pace too.
  busy = false;
  fake->Push(Button(1, 5, 5, 1, true));
  ticks = RunUntil(*system, clock, 20000, messages);
  EXPECT_EQ(ticks.back().first, 20000);
  EXPECT_EQ(ticks.back().second, 1);
}

// A song playing alone wants its status followed, at a slower pace than input or a job do.
TEST_F(WindowSystemTest, PacedTimersTickAtTheStatusPaceAndGiveWayToDemandAndInput) {
  TopLevel();
  bool busy = false, paced = true;
  system->SetTickDemand([&] { return busy; });
  system->SetPacedDemand([&] { return paced; });
  constexpr Millis paced_gap = WindowSystem::kPacedInterval, pace = WindowSystem::kTimerInterval;
  auto ticks = RunUntil(*system, clock, 2520 + 4 * paced_gap, messages);
  ASSERT_EQ(ticks.size(), 63u + 4u);
  EXPECT_EQ(Gaps(2520, {ticks.begin() + 63, ticks.end()}),
            (std::vector<Millis>(4, paced_gap)));
  EXPECT_EQ(ticks.back().second, int(paced_gap / pace));  // each stands for the ticks it replaced
  // A demand (a job, a seek, the visualiser) brings the 40 ms pace back at the next tick.
  const Millis now = clock.Now();
  busy = true;
  ticks = RunUntil(*system, clock, now + paced_gap + 3 * pace, messages);
  EXPECT_EQ(Gaps(now, ticks), (std::vector<Millis>{paced_gap, pace, pace, pace}));
  // The song over, nothing paced: the timers rest once input has been still for kRestAfter.
  busy = false;
  paced = false;
  fake->Push(Key(1, Key::Space));
  const Millis typed = clock.Now();
  ticks = RunUntil(*system, clock, typed + 2600 + WindowSystem::kRestInterval, messages);
  ASSERT_GE(ticks.size(), 2u);
  EXPECT_EQ(ticks.back().first - ticks[ticks.size() - 2].first, WindowSystem::kRestInterval);
  // Input while paced: the 40 ms pace at once.
  paced = true;
  fake->Push(Key(1, Key::Space));
  const Millis pressed = clock.Now();
  ticks = RunUntil(*system, clock, pressed + 3 * pace, messages);
  EXPECT_EQ(Gaps(pressed, ticks), (std::vector<Millis>{pace, pace, pace}));
}

TEST_F(WindowSystemTest, WithoutATickDemandTimersNeverRest) {
  TopLevel();
  auto ticks = RunUntil(*system, clock, 10000, messages);
  EXPECT_EQ(ticks.size(), 250u);
}

TEST_F(WindowSystemTest, ALoopWithRestingTimersStillWakesForTheNextCursorFrame) {
  TopLevel(0, 0, 100, 100);
  system->SetTickDemand([] { return false; });
  RunUntil(*system, clock, 5000, messages);  // resting
  auto busy = std::make_shared<CursorShape>();
  busy->frames.resize(2);
  busy->frames[0].duration = 100;
  busy->frames[1].duration = 100;
  system->SetOverrideCursor(busy);
  fake->waited = 0;
  system->PumpOnce(-1);
  EXPECT_EQ(fake->waited, 100);
  system->PumpOnce(-1);
  EXPECT_EQ(fake->cursors.back().second, 1u);
}

}  // namespace
}  // namespace platform
