#include "ui/window_control.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ui/tests/window_fixture.h"

namespace ui {
namespace {

using test::ProbeLog;

using WindowControlTest = test::WindowTest;

TEST_F(WindowControlTest, TheStartUpPictureShowsCentredUntilTheSceneHasFinished) {
  test::WriteBytes(dir.File("pic.bmp"), test::BmpBytes(100, 50, test::Marker));
  test::WriteBytes(dir.File("chime.wav"), "RIFF");
  WindowControl& window = Open(".Width = 300\n.Height = 200\n.Startup.Bitmap = pic.bmp\n"
                               ".Startup.Sound = chime.wav\n");
  EXPECT_EQ(Attr("Window", "W_MainScreen", "X"), "362");  // no X: centred on the screen
  EXPECT_EQ(Attr("Window", "W_MainScreen", "Y"), "284");
  ASSERT_NE(PictureWindowHandle, 0u);
  EXPECT_EQ(system->Geometry(PictureWindowHandle), (platform::Area{462, 359, 100, 50}));
  EXPECT_TRUE(system->Visible(PictureWindowHandle));
  EXPECT_EQ(sounds, (std::vector<std::string>{"chime.wav"}));
  EXPECT_FALSE(window.startupPending);

  platform::WindowId main = window.native.handle;
  window.SetVisible("Visible", "create");  // a second create makes nothing
  EXPECT_EQ(window.native.handle, main);

  platform::WindowId picture = PictureWindowHandle;
  engine::TheEngine().Set("Window", "W_MainScreen", "Szene", "finished");
  EXPECT_EQ(PictureWindowHandle, 0u);
  EXPECT_FALSE(system->Exists(picture));
}

// A repaint shows the area asked for and nothing beside it: the rest of the screen is as it was.
TEST_F(WindowControlTest, ARepaintPresentsOnlyItsArea) {
  WindowControl& window = Open(".Width = 300\n.Height = 200\n");
  struct Case {
    platform::Area asked, shown;
  } cases[] = {
      {{120, 50, 30, 20}, {120, 50, 30, 20}},
      {{0, 0, 10, 10}, {0, 0, 10, 10}},
      {{290, 190, 20, 20}, {290, 190, 10, 10}},  // cut at the window's edges
  };
  for (const Case& c : cases) {
    backend->commits.clear();
    window.native.PaintFromBackBuffer(c.asked);
    EXPECT_EQ(backend->commits, (std::vector<platform::Area>{c.shown})) << c.asked.x;
  }
}

TEST_F(WindowControlTest, WithoutItsPictureFileThereIsNoPictureButTheSoundStillPlays) {
  test::WriteBytes(dir.File("startup.wav"), "RIFF");
  Open(".Width = 300\n.Height = 200\n");
  EXPECT_EQ(PictureWindowHandle, 0u);
  EXPECT_EQ(sounds, (std::vector<std::string>{"startup.wav"}));
}

TEST_F(WindowControlTest, MaximiseTwiceReturnsToThePlaceSizeAndShape) {
  test::WriteBytes(dir.File("shape.rgn"), [] {
    std::string bytes;
    for (int v : {0, 0, 300, 0, 300, 200, 0, 200}) {
      std::string four(4, '\0');
      test::Put32(four, 0, static_cast<uint32_t>(v));
      bytes += four;
    }
    return bytes;
  }());
  Load("(Probe (Spring\n.Window = W_MainScreen\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 10\n"
       ".Scale = x\n))\n(Probe (Right\n.Window = W_MainScreen\n.X = 250\n.Y = 5\n.Width = 20\n"
       ".Height = 20\n))\n");
  engine::TheEngine().FindOrCreate("Probe", "Spring");
  engine::TheEngine().FindOrCreate("Probe", "Right");
  WindowControl& window = Open(".X = 10\n.Y = 20\n.Width = 300\n.Height = 200\n.BorderMask = shape.rgn\n");
  platform::WindowId handle = window.native.handle;
  EXPECT_FALSE(backend->Window(handle)->shape.empty());

  engine::TheEngine().Set("Window", "W_MainScreen", "Command", "Maximize");
  EXPECT_TRUE(window.native.maximised);
  EXPECT_EQ(system->Geometry(handle), (platform::Area{0, 0, 1024, 768}));
  EXPECT_EQ(Attr("Window", "W_MainScreen", "X"), "0");
  EXPECT_TRUE(backend->Window(handle)->shape.empty());  // a maximised window is rectangular
  EXPECT_EQ(Attr("Probe", "Right", "X"), "974");         // pushed by the spring's 724 pixels

  engine::TheEngine().Set("Window", "W_MainScreen", "Command", "Maximize");
  EXPECT_FALSE(window.native.maximised);
  EXPECT_EQ(system->Geometry(handle), (platform::Area{10, 20, 300, 200}));
  EXPECT_EQ(Attr("Window", "W_MainScreen", "X"), "10");
  EXPECT_EQ(Attr("Window", "W_MainScreen", "Y"), "20");
  EXPECT_FALSE(backend->Window(handle)->shape.empty());
  EXPECT_EQ(Attr("Probe", "Right", "X"), "250");
  EXPECT_EQ(Attr("Probe", "Spring", "Width"), "200");
}

// A window manager that maximises in steps (a size of its own, then its state) and restores:
// the window follows as the skin's button does, to the work area the panels leave and back to
// the place and size it had before the first step. The skin's button asks the manager the same,
// and the manager's word that it did so is no news.
TEST_F(WindowControlTest, TheManagersMaximiseAndRestoreAreFollowedAsTheButtonsAre) {
  Load("(Probe (Spring\n.Window = W_MainScreen\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 10\n"
       ".Scale = x\n))\n(Probe (Right\n.Window = W_MainScreen\n.X = 250\n.Y = 5\n.Width = 20\n"
       ".Height = 20\n))\n");
  engine::TheEngine().FindOrCreate("Probe", "Spring");
  engine::TheEngine().FindOrCreate("Probe", "Right");
  backend->manager = true;
  backend->workArea = {0, 0, 1024, 740};
  system->SetProcedure(&engine::WindowProc);
  WindowControl& window = Open(".X = 10\n.Y = 20\n.Width = 300\n.Height = 200\n");
  const platform::WindowId handle = window.native.handle;
  auto tell = [&](platform::BackendInput::Kind kind, int x = 0, int y = 0) {
    platform::BackendInput input;
    input.kind = kind;
    input.window = handle;
    input.x = x;
    input.y = y;
    backend->Push(input);
    for (int i = 0; i < 20; ++i) system->PumpOnce(0);
  };
  using Kind = platform::BackendInput::Kind;

  tell(Kind::Moved, 10, 0);
  tell(Kind::Resized, 300, 740);  // the manager's first step: the full height
  tell(Kind::Maximized);
  EXPECT_TRUE(window.native.maximised);
  EXPECT_EQ(system->Geometry(handle), (platform::Area{0, 0, 1024, 740}));
  EXPECT_EQ(Attr("Probe", "Right", "X"), "974");
  tell(Kind::Restored);
  EXPECT_FALSE(window.native.maximised);
  EXPECT_EQ(system->Geometry(handle), (platform::Area{10, 20, 300, 200}));
  EXPECT_EQ(Attr("Probe", "Right", "X"), "250");
  EXPECT_EQ(Attr("Probe", "Spring", "Width"), "200");
  EXPECT_TRUE(backend->maximiseAsks.empty()) << "the manager was asked what it did itself";

  engine::TheEngine().Set("Window", "W_MainScreen", "Command", "Maximize");
  EXPECT_EQ(backend->maximiseAsks, (std::vector<bool>{true}));
  EXPECT_EQ(system->Geometry(handle), (platform::Area{0, 0, 1024, 740}));
  tell(Kind::Maximized);  // the manager did as asked
  EXPECT_TRUE(window.native.maximised);
  EXPECT_EQ(system->Geometry(handle), (platform::Area{0, 0, 1024, 740}));
  engine::TheEngine().Set("Window", "W_MainScreen", "Command", "Maximize");
  EXPECT_EQ(backend->maximiseAsks, (std::vector<bool>{true, false}));
  EXPECT_EQ(system->Geometry(handle), (platform::Area{10, 20, 300, 200}));
  tell(Kind::Restored);
  EXPECT_FALSE(window.native.maximised);
  EXPECT_EQ(system->Geometry(handle), (platform::Area{10, 20, 300, 200}));
}

// A size the manager gives is the window's own already: it is taken without being asked for
// again, which would undo a later one.
TEST_F(WindowControlTest, ASizeFromOutsideIsTakenWithoutAskingForItAgain) {
  system->SetProcedure(&engine::WindowProc);
  WindowControl& window = Open(".X = 10\n.Y = 20\n.Width = 300\n.Height = 200\n");
  const platform::WindowId handle = window.native.handle;
  backend->Window(handle)->area = {0, 0, 1, 1};  // what the back-end would be asked, if asked
  platform::BackendInput input;
  input.kind = platform::BackendInput::Kind::Resized;
  input.window = handle;
  input.x = 400;
  input.y = 250;
  backend->Push(input);
  for (int i = 0; i < 20; ++i) system->PumpOnce(0);
  EXPECT_EQ(window.native.width, 400);
  EXPECT_EQ(Attr("Window", "W_MainScreen", "Height"), "250");
  EXPECT_EQ(system->Geometry(handle), (platform::Area{10, 20, 400, 250}));
  EXPECT_EQ(backend->Window(handle)->area, (platform::Area{0, 0, 1, 1}));
}

TEST_F(WindowControlTest, TheDisplayWidthRule) {
  const char* lines = ".X = 40\n.Y = 30\n.Width = 300\n.Height = 200\n.MinWidth = 200\n"
                      ".MinHeight = 150\n";
  {
    WindowControl& window = Open(lines);
    window.AdaptToScreenWidth(750);  // 750 belongs to the wide screens: back to the minimum
    EXPECT_EQ(system->Geometry(window.native.handle), (platform::Area{0, 0, 200, 150}));
    EXPECT_EQ(Attr("Window", "W_MainScreen", "Width"), "200");
    EXPECT_EQ(Attr("Window", "W_MainScreen", "X"), "0");
    EXPECT_EQ(engine::ScreenWidth, 750);
  }
  engine::TheEngine().Teardown();
  engine::TheEngine().MainDatabase().Init("wavorette.db", "");
  engine::ScreenWidth = 1024;
  {
    WindowControl& window = Open(lines);
    window.Maximize();
    window.AdaptToScreenWidth(749);  // narrower: only no longer maximised
    EXPECT_FALSE(window.native.maximised);
    EXPECT_EQ(system->Geometry(window.native.handle), (platform::Area{40, 30, 300, 200}));
    EXPECT_EQ(engine::ScreenWidth, 749);
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// A child window placed with its proportional layout, which may grow its parent first and
// resize the child afterwards.
TEST_F(WindowControlTest, PlacingAChildRunsItsLayout) {
  const struct {
    const char* lines;
    platform::Area parent;
    platform::Area child;
  } cases[] = {
      {".Layout.X = 20\n.Layout.Width = 120\n", {362, 284, 300, 200}, {20, 0, 100, 50}},
      // The parent grows to the minimum width; its height, large enough, stays.
      {".Layout.Scale.UseParent = true\n.Layout.Scale.Parent.Width = 400\n"
       ".Layout.Scale.Parent.Height = 100\n", {362, 284, 400, 200}, {0, 0, 100, 50}},
      {".Layout.Scale.UseParent = true\n.Layout.Scale.Parent.Width = 250\n", {362, 284, 300, 200},
       {0, 0, 100, 50}},
      {".Layout.Width = 120\n.Layout.Y1 = 90\n.Layout.Y = 10\n.Layout.Scale.Window = true\n",
       {362, 284, 300, 200}, {0, 10, 120, 80}},
  };
  for (const auto& c : cases) {
    engine::TheEngine().Teardown();
    engine::TheEngine().MainDatabase().Init("wavorette.db", "");
    Open(".Width = 300\n.Height = 200\n");
    Load(std::string("(Window (W_Child\n.Parent = W_MainScreen\n.Width = 100\n.Height = 50\n"
                     ".UseLayout = on\n") + c.lines + "))\n");
    auto& child = static_cast<WindowControl&>(engine::TheEngine().FindOrCreate("Window", "W_Child"));
    child.SetVisible("Visible", "create");
    child.SetVisible("Visible", "prepare");
    EXPECT_EQ(system->Geometry(FindWindowControl("W_MainScreen")->native.handle), c.parent) << c.lines;
    EXPECT_EQ(system->Geometry(child.native.handle), c.child) << c.lines;
  }
}

// A tip or menu asked to stand past the screen's edge moves in, so that it shows whole.
TEST_F(WindowControlTest, APopUpStaysWholeOnTheScreen) {
  const struct {
    int x, y;  // asked for, in the main window (which stands at 700, 300)
    platform::Area shown;
  } cases[] = {
      {20, 30, {720, 330, 120, 20}},       // inside: where it was asked
      {300, 30, {904, 330, 120, 20}},      // past the right edge: against it
      {20, 500, {720, 748, 120, 20}},      // past the bottom
      {-800, -400, {0, 0, 120, 20}},       // past the left and top
  };
  for (const auto& c : cases) {
    engine::TheEngine().Teardown();
    engine::TheEngine().MainDatabase().Init("wavorette.db", "");
    Open(".X = 700\n.Y = 300\n.Width = 300\n.Height = 200\n");
    Load("(Window (W_QuickTip\n.Parent = W_MainScreen\n.Style = Popup\n.Title = QuickTip\n"
         ".Width = 120\n.Height = 20\n.X = " + std::to_string(c.x) + "\n.Y = " +
         std::to_string(c.y) + "\n))\n");
    auto& tip = static_cast<WindowControl&>(engine::TheEngine().FindOrCreate("Window", "W_QuickTip"));
    tip.SetVisible("Visible", "create");
    tip.SetVisible("Visible", "true");
    EXPECT_EQ(system->Geometry(tip.native.handle), c.shown) << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST_F(WindowControlTest, TheAboutScreenWaitsForAPressAndSpacesItsLines) {
  test::WriteBytes(dir.File("about.bmp"), test::BmpBytes(120, 90, [](int, int) { return test::Bgr{}; }));
  test::WriteBytes(dir.File("about.wav"), "RIFF");
  Open(".Width = 300\n.Height = 200\n.Impressum.Bitmap = about.bmp\n.Impressum.Sound = about.wav\n"
       ".Impressum.X = 4\n.Impressum.Y = 2\n.Impressum.Font.Size = 14\n"
       ".Impressum.Color = 0xFFFFFF\n(Impressum.Text\n: I\n: I\n: I\n)\n");
  sounds.clear();
  backend->commits.clear();
  platform::BackendInput key;
  key.kind = platform::BackendInput::Kind::Key;
  key.down = true;
  backend->Push(key);
  engine::TheEngine().Set("Window", "W_MainScreen", "Impressum", "impressum");
  EXPECT_EQ(sounds, (std::vector<std::string>{"about.wav"}));
  EXPECT_EQ(PictureWindowHandle, 0u);  // closed again after the key
  platform::BackendInput left;
  EXPECT_FALSE(backend->Poll(left));  // the key was taken by the wait, not by a window
  ASSERT_FALSE(backend->commits.empty());  // the picture was shown at its size
  EXPECT_EQ(backend->commits.front().width, 120);
  EXPECT_EQ(backend->commits.front().height, 90);

  // The three lines start 15 rows apart (font size 14 and one row).
  BitmapImage picture;
  picture.Allocate(60, 60);
  DrawImpressumText(*FindWindowControl("W_MainScreen"), picture);
  std::vector<int> starts;
  bool inside = false;
  for (int y = 0; y < 60; ++y) {
    bool lit = false;
    for (int x = 0; x < 60; ++x) lit = lit || test::PixelAt(picture, x, y).r > 128;
    if (lit && !inside) starts.push_back(y);
    inside = lit;
  }
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[1] - starts[0], 15);
  EXPECT_EQ(starts[2] - starts[1], 15);
}

// Scenes reach the about screen through SetVisible("impressum", "true"); other values do nothing.
TEST_F(WindowControlTest, SetVisibleImpressumShowsTheAboutScreen) {
  test::WriteBytes(dir.File("about.bmp"), test::BmpBytes(40, 30, [](int, int) { return test::Bgr{}; }));
  test::WriteBytes(dir.File("about.wav"), "RIFF");
  Open(".Width = 300\n.Height = 200\n.Impressum.Bitmap = about.bmp\n.Impressum.Sound = about.wav\n");
  auto& window = *FindWindowControl("W_MainScreen");
  const struct {
    const char* value;
    bool shown;
  } cases[] = {{"false", false}, {"show", false}, {"true", true}};
  for (const auto& c : cases) {
    sounds.clear();
    backend->commits.clear();
    platform::BackendInput key;
    key.kind = platform::BackendInput::Kind::Key;
    key.down = true;
    backend->Push(key);
    window.SetVisible("impressum", c.value);
    EXPECT_EQ(!sounds.empty(), c.shown) << c.value;
    bool pictureShown = false;
    for (const auto& commit : backend->commits)
      pictureShown = pictureShown || (commit.width == 40 && commit.height == 30);
    EXPECT_EQ(pictureShown, c.shown) << c.value;
    EXPECT_EQ(PictureWindowHandle, 0u) << c.value;
    platform::BackendInput left;
    if (!c.shown) backend->Poll(left);  // the key nobody waited for
  }
  // "false" was no hide of the main window here.
  EXPECT_TRUE(backend->Window(window.native.handle)->shown);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// A fake screen whose size the test changes, as a display's resolution changes.
class ResizableScreen : public platform::FakeWindowBackend {
 public:
  using FakeWindowBackend::FakeWindowBackend;
  platform::Area Screen() const override { return screen; }
  platform::Area screen{0, 0, 1024, 768};
};

TEST_F(WindowControlTest, TheMainWindowsTicksPollTheDisplayWidth) {
  auto owned = std::make_unique<ResizableScreen>(clock);
  ResizableScreen* screen = owned.get();
  system = std::make_unique<platform::WindowSystem>(std::move(owned), clock);
  backend = screen;
  platform::WindowSystem::SetCurrent(system.get());
  WindowControl& window = Open(".X = 40\n.Y = 30\n.Width = 300\n.Height = 200\n"
                               ".MinWidth = 200\n.MinHeight = 150\n");
  auto tick = [&] {
    base::commandevent record("timer");
    window.native.Send(record);
  };
  tick();  // the first look only takes note of the width
  screen->screen.width = 800;
  clock.Advance(500);
  tick();  // too soon: not looked at again
  EXPECT_EQ(system->Geometry(window.native.handle), (platform::Area{40, 30, 300, 200}));
  clock.Advance(600);
  tick();
  EXPECT_EQ(system->Geometry(window.native.handle), (platform::Area{0, 0, 200, 150}));
  EXPECT_EQ(engine::ScreenWidth, 800);
}

}  // namespace
}  // namespace ui
