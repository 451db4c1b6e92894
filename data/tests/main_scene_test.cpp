// The shipped main scene opened headless on a fake screen: the skin is drawn, buttons roll over,
// press and call the player command, and maximise and restore relay the controls out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "app/class_list.h"
#include "engine/control_engine.h"
#include "engine/fatal_exit.h"
#include "engine/shared_values.h"
#include "engine/window_proc.h"
#include "platform/windows/cursor_file.h"
#include "platform/fakes/fake_window_backend.h"
#include "platform/fakes/scripted_message_box.h"
#include "ui/bitmap_control.h"
#include "ui/bitmap_image.h"
#include "ui/button_control.h"
#include "ui/clipboard_control.h"
#include "ui/native_window.h"
#include "ui/relayout_engine.h"
#include "ui/shell_control.h"
#include "ui/timed_event_queue.h"
#include "ui/window_control.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string>& PlayerCalls() {
  static std::vector<std::string> calls;
  return calls;
}

bool LogCall(engine::Control&, const std::string& attribute, const std::string& value) {
  PlayerCalls().push_back(attribute + "=" + value);
  return true;
}

// The player command until its own issue: it records what the buttons call.
std::unique_ptr<engine::Control> CreatePlayerProbe() {
  auto player = std::make_unique<engine::Control>();
  for (const char* command : {"PlaySong", "Stop", "PrevSong", "NextSong"})
    player->attributeHandlers[command] = &LogCall;
  return player;
}

class MainScene : public ::testing::Test {
 protected:
  explicit MainScene(platform::Area screen = {0, 0, 1024, 768}) {
    engine::ClassRegistry& registry = engine::ClassRegistry::Global();
    app::RegisterAllControlTypes(registry);
    ui::WindowControl::Register(registry);
    ui::Bitmap::Register(registry);
    ui::Button::Register(registry);
    ui::Shell::Register(registry);
    ui::ClipBoard::Register(registry);
    ui::TimedEventQueue::Register(registry);
    registry.Register("PlayerCommand", &CreatePlayerProbe);
    ui::ButtonPressHoldMs = 0;
    PlayerCalls().clear();

    char pattern[] = "/tmp/tg-scene-XXXXXX";
    folder = ::mkdtemp(pattern);
    for (const auto& entry : fs::directory_iterator(TG_STAGE_DIR))
      if (entry.is_regular_file() && entry.path().extension() != ".so" &&
          entry.path().filename() != "tunegarden")
        fs::copy_file(entry.path(), folder / entry.path().filename());
    previous = fs::current_path();
    fs::current_path(folder);

    auto owned = std::make_unique<platform::FakeWindowBackend>(clock, screen);
    backend = owned.get();
    system = std::make_unique<platform::WindowSystem>(std::move(owned), clock);
    platform::WindowSystem::SetCurrent(system.get());
    system->SetProcedure(engine::WindowProc);
    ui::ResetNativeWindowState();
    previousExit = engine::SetExitFunction([](int code) { throw engine::ProgramEndRequested{code}; });
    engine::TheEngine().Teardown();
    engine::TheEngine().SetRouting(&routing);
    engine::TheEngine().Load();
    engine::TheEngine().Set("Szene", "S_Main", "Visible", "true");
    main = engine::MainWindowHandle;
    Pump();
  }
  ~MainScene() override {
    engine::TheEngine().Teardown();
    engine::TheEngine().SetRouting(nullptr);
    platform::WindowSystem::SetCurrent(nullptr);
    engine::SetExitFunction(previousExit);
    ui::ButtonPressHoldMs = 100;
    fs::current_path(previous);
    fs::remove_all(folder);
  }

  void Pump() {
    for (int i = 0; i < 200; ++i) system->PumpOnce(0);
  }
  void Mouse(platform::BackendInput::Kind kind, int x, int y, bool down = false) {
    platform::BackendInput input;
    input.kind = kind;
    input.window = main;
    input.x = x;
    input.y = y;
    input.button = kind == platform::BackendInput::Kind::MouseButton ? 1 : 0;
    input.down = down;
    backend->Push(input);
    Pump();
  }
  void Click(int x, int y) {
    Mouse(platform::BackendInput::Kind::MouseButton, x, y, true);
    Mouse(platform::BackendInput::Kind::MouseButton, x, y, false);
  }
  // The main window's pixels, row by row, from its top-left width x height.
  std::vector<uint32_t> Pixels(int width, int height) {
    std::vector<uint32_t> all;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) all.push_back(backend->PixelAt(main, x, y));
    return all;
  }
  std::string Get(const std::string& type, const std::string& name, const std::string& attr) {
    return engine::TheEngine().Get(type, name, attr);
  }
  // How many pixels of the picture file differ from the screen at (x, y) of the main window.
  int Differences(const std::string& file, int x, int y) {
    ui::BitmapImage picture;
    EXPECT_TRUE(picture.Load(file)) << file;
    int differ = 0;
    for (int py = 0; py < picture.Height(); ++py)
      for (int px = 0; px < picture.Width(); ++px) {
        const uint8_t* p = picture.Row(py) + 3 * px;
        uint32_t want = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        if ((backend->PixelAt(main, x + px, y + py) & 0xFFFFFF) != want) ++differ;
      }
    picture.Free();
    return differ;
  }

  platform::ScriptedMessageBox boxes;
  platform::ManualClock clock;
  platform::FakeWindowBackend* backend = nullptr;
  std::unique_ptr<platform::WindowSystem> system;
  ui::NativeWindowRouting routing;
  fs::path folder, previous;
  engine::ExitFunction previousExit;
  platform::WindowId main = 0;
};

TEST_F(MainScene, OpensTheSkinnedMainWindow) {
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  ASSERT_NE(main, 0u);
  EXPECT_EQ(backend->Window(main)->title, "Wubo Tunegarden");
  EXPECT_EQ(backend->Window(main)->area, (platform::Area{137, 114, 750, 540}));
  EXPECT_FALSE(backend->Window(main)->shape.empty());
  EXPECT_EQ(Get("Szene", "S_Main", "Status"), "open");
  EXPECT_EQ(ui::PictureWindowHandle, 0u);  // the start-up picture closed with the scene
  EXPECT_EQ(Differences("play_up.bmp", 45, 502), 0);
  EXPECT_EQ(Differences("close_up.bmp", 718, 8), 0);
  EXPECT_EQ(Differences("logo.bmp", 0, 1), 0);
}

TEST_F(MainScene, ButtonsRollOverPressAndCallThePlayerCommand) {
  Mouse(platform::BackendInput::Kind::MouseMove, 60, 518);
  EXPECT_EQ(Get("Button", "B_Play", "State"), "RollOver");
  EXPECT_EQ(Differences("play_over.bmp", 45, 502), 0);
  Click(60, 518);
  EXPECT_EQ(PlayerCalls(), (std::vector<std::string>{"PlaySong=true"}));
  EXPECT_EQ(Get("Button", "B_Play", "State"), "Passiv");
  Click(96, 518);
  Click(24, 518);
  Click(132, 518);
  EXPECT_EQ(PlayerCalls(), (std::vector<std::string>{"PlaySong=true", "Stop=true",
                                                      "PrevSong=true", "NextSong=true"}));
  Click(168, 518);  // the loop switch lights and stays lit
  EXPECT_EQ(Get("Button", "B_Loop", "State"), "Aktiv");
  EXPECT_EQ(Differences("loop_down.bmp", 153, 502), 0);
  Click(168, 518);
  EXPECT_EQ(Get("Button", "B_Loop", "State"), "Passiv");
}

TEST_F(MainScene, MaximiseAndRestoreRelayTheControls) {
  Click(702, 20);
  EXPECT_EQ(backend->Window(main)->area, (platform::Area{0, 0, 1024, 768}));
  EXPECT_EQ(Get("Button", "B_Close", "X"), "992");
  EXPECT_EQ(Get("Button", "B_Play", "Y"), "730");
  EXPECT_EQ(Get("Bitmap", "BM_Panel", "Width"), "1024");
  EXPECT_EQ(Get("Bitmap", "BM_Panel", "Height"), "656");
  EXPECT_EQ(Get("Bitmap", "BM_Transport", "Y"), "724");
  EXPECT_EQ(Differences("play_up.bmp", 45, 730), 0);
  EXPECT_EQ(Differences("close_up.bmp", 992, 8), 0);
  Click(976, 20);
  EXPECT_EQ(backend->Window(main)->area, (platform::Area{137, 114, 750, 540}));
  EXPECT_EQ(Get("Button", "B_Close", "X"), "718");
  EXPECT_EQ(Get("Button", "B_Play", "Y"), "502");
  EXPECT_EQ(Get("Bitmap", "BM_Back", "Width"), "750");
  EXPECT_EQ(Differences("play_up.bmp", 45, 502), 0);
}

TEST_F(MainScene, OpeningPrintsNoMissingPicture) {
  // Every picture, strip and scroll part the scene's controls ask for is named and staged.
  engine::TheEngine().Set("Szene", "S_Main", "Visible", "false");
  engine::TheEngine().Teardown();
  ::testing::internal::CaptureStdout();
  engine::TheEngine().Load();
  engine::TheEngine().Set("Szene", "S_Main", "Visible", "true");
  Pump();
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("missing"), std::string::npos) << printed;
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
}

// The pointer over a window sizer shows which way it sizes; over the title strip, the mover's.
TEST_F(MainScene, TheSizersAndTheMoverShowTheirOwnCursors) {
  struct Case {
    int x, y;
    const char* file;
  } cases[] = {
      {742, 532, "size_both.cur"},   // WS_001, the corner
      {300, 538, "size_height.cur"},  // WS_002, the bottom edge
      {748, 300, "size_width.cur"},   // WS_003, the right edge
      {400, 30, "move.cur"},          // WM_001, the title strip
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Mouse(platform::BackendInput::Kind::MouseMove, 300, 300);  // over a list: the arrow
    Mouse(platform::BackendInput::Kind::MouseMove, c.x, c.y);
    std::shared_ptr<platform::CursorShape> shown = system->ClassCursor(main);
    auto wanted = platform::LoadCursorFile(c.file);
    ASSERT_TRUE(shown && wanted);
    ASSERT_FALSE(shown->frames.empty()) << "the plain arrow";
    ASSERT_FALSE(wanted->frames.empty());
    EXPECT_EQ(shown->frames[0].argb, wanted->frames[0].argb);
  }
}

TEST_F(MainScene, AButtonsQuickTipOpensTheTipScene) {
  ui::NativeWindow* window = ui::NativeWindowOf(*engine::TheEngine().Find("W_MainScreen"));
  ASSERT_NE(window, nullptr);
  base::quicktipevent tip;
  tip.x = 60;
  tip.y = 518;
  tip.show = 1;
  window->Send(tip);
  Pump();
  EXPECT_EQ(Get("Szene", "S_QuickTip", "Status"), "open");
  EXPECT_EQ(Get("TextOutput", "TO_QuickTip", "Text"), "Play");
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
}

TEST_F(MainScene, TheArchivePageAndListerShowAtStart) {
  EXPECT_EQ(Get("ButtonBar", "BBAR_Outlook", "Active"), "1");
  EXPECT_EQ(Get("Button", "B_SelectArchive", "State"), "Aktiv");
  EXPECT_EQ(Get("Button", "B_MusicFiles", "State"), "Archiv");
  EXPECT_EQ(Differences("heading_archive.bmp", 227, 72), 0);
  EXPECT_EQ(Differences("sel_archive_on.bmp", 9, 88), 0);
  Click(60, 78);  // the computer page
  EXPECT_EQ(Get("Button", "B_SelectComputer", "State"), "Aktiv");
  EXPECT_EQ(Get("Button", "B_SelectArchive", "State"), "Passiv");
  EXPECT_EQ(Differences("sel_computer_on.bmp", 9, 68), 0);
  EXPECT_EQ(Differences("sel_archive.bmp", 9, 354), 0);  // stacked at the bar's foot
  EXPECT_TRUE(engine::TheEngine().Find("C_Archiv")->enabled == false);
  EXPECT_TRUE(engine::TheEngine().Find("C_Explorer")->enabled);
}

// Maximising to 1024 x 768 gives 274 more pixels across, shared by the left column, the
// listing area and the playlist (91, 91, 92), and 228 more down to each column's lists.
TEST_F(MainScene, MaximisingSharesTheSpaceAmongTheColumns) {
  Click(702, 20);
  const struct {
    const char* type;
    const char* name;
    const char* x;
    const char* y;
    const char* width;
    const char* height;
  } expected[] = {
      {"ButtonBar", "BBAR_Outlook", "9", "68", "303", "554"},
      {"ListView", "LV_Archiv", "9", "120", "289", "458"},
      {"Scroller", "SBV_Archiv", "298", "108", "14", "470"},
      {"Bitmap", "BM_Verzeichnis", "9", "580", "277", "22"},
      {"Button", "B_Browse", "288", "580", "22", "22"},
      {"Splitter", "SPV_LEFT", "312", "68", "6", "656"},
      {"Button", "B_MusicFiles", "318", "72", "337", "22"},
      {"ListView", "LV_ArchivLister", "318", "96", "337", "612"},
      {"ArchivLister", "C_ArchivLister", "318", "96", "337", "612"},
      {"ListView", "LV_ExplorerLister", "318", "96", "337", "612"},
      {"Scroller", "SBV_ArchivLister", "655", "96", "14", "612"},
      {"Scroller", "SBV_PlaylistLister", "655", "96", "14", "612"},
      {"Scroller", "SBH_ArchivLister", "318", "708", "337", "14"},
      {"Splitter", "SPV_RIGHT", "669", "68", "6", "656"},
      {"Bitmap", "BM_Playlist", "675", "72", "326", "20"},
      {"ListView", "LV_PlaylistFileLister", "675", "96", "326", "572"},
      {"Scroller", "SBV_PlaylistFileLister", "1001", "96", "14", "572"},
      {"Bitmap", "BM_TimeList", "675", "672", "326", "18"},
      {"Animation", "A_WaveVisual", "133", "625", "145", "95"},
      {"MultiBitmap", "MBM_POSITION", "195", "738", "250", "16"},
      {"MultiBitmap", "MBM_VOLUMESLIDER", "870", "738", "120", "16"},
      {"WindowSizer", "WS_001", "1008", "752", "16", "16"},
  };
  EXPECT_EQ(Get("Button", "B_SelectComputer", "State"), "Passiv");
  EXPECT_EQ(Get("Button", "B_SelectArchive", "State"), "Aktiv");
  EXPECT_EQ(Differences("sel_computer.bmp", 9, 68), 0);  // the cap of the selector at rest
  EXPECT_EQ(Differences("sel_archive_on.bmp", 9, 88), 0);
  for (const auto& e : expected) {
    std::string got = Get(e.type, e.name, "X") + "," + Get(e.type, e.name, "Y") + "," +
                      Get(e.type, e.name, "Width") + "," + Get(e.type, e.name, "Height");
    EXPECT_EQ(got, std::string(e.x) + "," + e.y + "," + e.width + "," + e.height) << e.name;
  }
}

// A stored number of a control; an empty one is 0.
std::string Number(const engine::Control& control, const char* attribute) {
  return std::to_string(engine::ParseLeadingInt(control.Get(attribute)));
}

// Place, size and state of every live control, one line each (by name); those of `only` when
// given: what a round trip of the window's size must give back.
std::map<std::string, std::string> LayoutOf(engine::ControlEngine& controls,
                                            const std::map<std::string, std::string>& only = {}) {
  std::map<std::string, std::string> lines;
  for (engine::Control* control : ui::LiveControlsByName(controls))
    if (only.empty() || only.contains(control->name))
      lines[control->name] = Number(*control, "X") + "," + Number(*control, "Y") + " " +
                             Number(*control, "Width") + "x" + Number(*control, "Height") +
                             (control->enabled ? "" : " disabled");
  return lines;
}

// The controls whose line differs between two layouts, one line each: "name: was -> is".
std::string Changed(const std::map<std::string, std::string>& was,
                    const std::map<std::string, std::string>& is) {
  std::string lines;
  for (const auto& [name, line] : was)
    if (!is.contains(name) || is.at(name) != line)
      lines += name + ": " + line + " -> " + (is.contains(name) ? is.at(name) : "gone") + "\n";
  return lines;
}

// How many pixels of a 750 wide window differ, and the first of them; empty when none does.
std::string Differing(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
  int differ = 0;
  std::string first;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i] && differ++ == 0)
      first = std::to_string(i % 750) + "," + std::to_string(i / 750);
  return differ == 0 ? "" : std::to_string(differ) + " pixels differ, the first at " + first;
}

// Maximise and restore with the same button give back the window as it was, control for
// control and pixel for pixel, twice over and after each of several splits.
TEST_F(MainScene, RestoringAfterMaximisingGivesBackTheLayoutExactly) {
  const auto roundTrip = [&](const char* when) {
    Mouse(platform::BackendInput::Kind::MouseMove, 600, 300);  // over no button
    const auto layout = LayoutOf(engine::TheEngine());
    const std::vector<uint32_t> before = Pixels(750, 540);
    Click(702, 20);
    ASSERT_EQ(backend->Window(main)->area, (platform::Area{0, 0, 1024, 768})) << when;
    Click(976, 20);
    Mouse(platform::BackendInput::Kind::MouseMove, 600, 300);
    ASSERT_EQ(backend->Window(main)->area, (platform::Area{137, 114, 750, 540})) << when;
    // Pictures first used on the way (the pressed button's) are left out.
    EXPECT_EQ(Changed(layout, LayoutOf(engine::TheEngine(), layout)), "") << when;
    EXPECT_EQ(Differing(before, Pixels(750, 540)), "") << when;
  };
  roundTrip("from the start");
  roundTrip("the second time");
  // After a split the window shows the new layout as a fresh paint of it does (the restore
  // paints every control anew): nothing of what stood where the controls were stays.
  const struct {
    const char* when;
    int from, to;
  } splits[] = {
      {"after the right splitter moved right", 489, 529},
      {"after the left splitter moved right", 223, 263},
      {"after the right splitter moved left", 529, 489},
  };
  for (const auto& split : splits) {
    Mouse(platform::BackendInput::Kind::MouseButton, split.from, 300, true);
    Mouse(platform::BackendInput::Kind::MouseMove, split.to, 300, true);
    Mouse(platform::BackendInput::Kind::MouseButton, split.to, 300, false);
    roundTrip(split.when);
  }
}

// A size gives one layout whatever sizes came between: dragged larger by the corner, then
// maximised and restored, then dragged back to the smallest size.
TEST_F(MainScene, EachSizeGivesOneLayoutWhateverCameBetween) {
  const auto dragCorner = [&](int x, int y) {
    const platform::Area area = backend->Window(main)->area;
    Mouse(platform::BackendInput::Kind::MouseButton, area.width - 8, area.height - 8, true);
    Mouse(platform::BackendInput::Kind::MouseMove, (area.width + x) / 2, (area.height + y) / 2,
          true);
    Mouse(platform::BackendInput::Kind::MouseMove, x, y, true);
    Mouse(platform::BackendInput::Kind::MouseButton, x, y, false);
  };
  // The window at the screen's top left, so that 900x650 lies within the screen for the grip;
  // a while later, so that the move is not taken for a step of a manager's maximise.
  Mouse(platform::BackendInput::Kind::Moved, 0, 0);
  clock.Advance(1000);
  const auto start = LayoutOf(engine::TheEngine());
  const std::vector<uint32_t> startPixels = Pixels(750, 540);
  dragCorner(900, 650);
  ASSERT_EQ(backend->Window(main)->area.width, 900);
  ASSERT_EQ(backend->Window(main)->area.height, 650);
  const auto larger = LayoutOf(engine::TheEngine(), start);
  EXPECT_EQ(larger.at("B_NewList"), "593,578 24x24");  // with its column, under the list
  Click(702 + 150, 20);
  Click(976, 20);
  ASSERT_EQ(backend->Window(main)->area.width, 900);
  EXPECT_EQ(Changed(larger, LayoutOf(engine::TheEngine(), start)), "");
  dragCorner(100, 100);  // the smallest size
  ASSERT_EQ(backend->Window(main)->area.width, 750);
  EXPECT_EQ(Changed(start, LayoutOf(engine::TheEngine(), start)), "");
  EXPECT_TRUE(Pixels(750, 540) == startPixels);
}

// A split bar moved while the window is maximised stays moved after the restore: the listing
// area is 40 narrower, the playlist 40 wider with its buttons and time bar, the rest as before.
TEST_F(MainScene, ASplitMadeWhileMaximisedIsKeptOnRestore) {
  Click(702, 20);
  Mouse(platform::BackendInput::Kind::MouseButton, 671, 300, true);  // the right splitter
  Mouse(platform::BackendInput::Kind::MouseMove, 651, 300, true);
  Mouse(platform::BackendInput::Kind::MouseMove, 631, 300, true);
  Mouse(platform::BackendInput::Kind::MouseButton, 631, 300, false);
  Click(976, 20);
  const std::map<std::string, std::string> expected = {
      {"B_MusicFiles", "227,72 206x22"},        {"LV_ArchivLister", "227,96 206x384"},
      {"SBH_ArchivLister", "227,480 206x14"},   {"SBV_ArchivLister", "433,96 14x384"},
      {"SPV_RIGHT", "447,68 6x428"},            {"BM_Playlist", "453,72 274x20"},
      {"LV_PlaylistFileLister", "453,96 274x344"}, {"BM_TimeList", "453,444 274x18"},
      {"B_NewList", "453,468 24x24"},           {"B_SaveList", "481,468 24x24"},
      {"B_BurnList", "553,468 46x24"},          {"B_Audio", "653,468 46x24"},
      {"SBV_PlaylistFileLister", "727,96 14x344"}, {"A_WaveVisual", "42,397 145x95"},
      {"LV_Archiv", "9,120 198x230"},           {"SPV_LEFT", "221,68 6x428"},
      {"B_Close", "718,8 24x24"},               {"MBM_VOLUMESLIDER", "596,510 120x16"},
  };
  const auto after = LayoutOf(engine::TheEngine(), expected);
  for (const auto& [name, geometry] : expected) EXPECT_EQ(after.at(name), geometry) << name;
}

// Dragging the right splitter 40 pixels right widens the listing area and narrows the
// playlist by as much; the playlist's right edge stays.
TEST_F(MainScene, TheRightSplitterMovesSpaceFromThePlaylistToTheListingArea) {
  Mouse(platform::BackendInput::Kind::MouseButton, 489, 300, true);
  Mouse(platform::BackendInput::Kind::MouseMove, 510, 300, true);
  Mouse(platform::BackendInput::Kind::MouseMove, 529, 300, true);
  Mouse(platform::BackendInput::Kind::MouseButton, 529, 300, false);
  const struct {
    const char* type;
    const char* name;
    const char* x;
    const char* width;
  } expected[] = {
      {"ListView", "LV_ArchivLister", "227", "286"},  {"Scroller", "SBV_ArchivLister", "513", "14"},
      {"Splitter", "SPV_RIGHT", "527", "6"},          {"Bitmap", "BM_Playlist", "533", "194"},
      {"ListView", "LV_PlaylistFileLister", "533", "194"},
      {"Scroller", "SBV_PlaylistFileLister", "727", "14"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(Get(e.type, e.name, "X") + "," + Get(e.type, e.name, "Width"),
              std::string(e.x) + "," + e.width)
        << e.name;
}

// Dragging the left splitter 40 pixels right widens the left column and its page, and
// narrows the listing area; the listing area's right edge stays.
TEST_F(MainScene, TheLeftSplitterMovesSpaceFromTheListingAreaToTheLeftColumn) {
  Mouse(platform::BackendInput::Kind::MouseButton, 223, 300, true);
  Mouse(platform::BackendInput::Kind::MouseMove, 240, 300, true);
  Mouse(platform::BackendInput::Kind::MouseMove, 263, 300, true);
  Mouse(platform::BackendInput::Kind::MouseButton, 263, 300, false);
  const struct {
    const char* type;
    const char* name;
    const char* x;
    const char* width;
  } expected[] = {
      {"ButtonBar", "BBAR_Outlook", "9", "252"},    {"ListView", "LV_Archiv", "9", "238"},
      {"Scroller", "SBV_Archiv", "247", "14"},      {"Splitter", "SPV_LEFT", "261", "6"},
      {"Button", "B_MusicFiles", "267", "206"},     {"ListView", "LV_ArchivLister", "267", "206"},
      {"Scroller", "SBH_ArchivLister", "267", "206"}, {"Scroller", "SBV_ArchivLister", "473", "14"},
      {"Splitter", "SPV_RIGHT", "487", "6"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(Get(e.type, e.name, "X") + "," + Get(e.type, e.name, "Width"),
              std::string(e.x) + "," + e.width)
        << e.name;
}

// A control's stored rectangle.
struct Box {
  int x, y, width, height;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Inside(const Box& outer) const {
    return x >= outer.x && y >= outer.y && Right() <= outer.Right() && Bottom() <= outer.Bottom();
  }
};
Box BoxOf(const engine::Control& control) {
  auto number = [&](const char* attribute) { return engine::ParseLeadingInt(control.Get(attribute)); };
  return {number("X"), number("Y"), number("Width"), number("Height")};
}
std::string Text(const Box& b) {
  return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
         std::to_string(b.height);
}

// The rectangles of the main window's controls (those the window's layout and the button bar
// place), by name.
std::map<std::string, Box> Boxes() {
  std::map<std::string, Box> boxes;
  for (engine::Control* control : ui::LiveControlsByName(engine::TheEngine()))
    if (control->Get("Window") == "W_MainScreen" && control->scaleMode != 0)
      boxes[control->name] = BoxOf(*control);
  return boxes;
}

class MainSceneOnScreen : public MainScene, public ::testing::WithParamInterface<platform::Area> {
 protected:
  MainSceneOnScreen() : MainScene(GetParam()) {}

  // Each control that lies in one of the three columns at the window's own size lies in that
  // column when maximised; the columns are bounded by the split bars, the playlist's scroll bar
  // ends the window's right column where it did, and the transport bar ends them below. The
  // title strip's right-hand buttons keep their distance from the right edge, the transport
  // bar's controls theirs from the bottom. Gives one line per fault.
  std::string Unsound(const std::map<std::string, Box>& was, int dx, int dy) {
    const auto now = Boxes();
    const Box left = now.at("SPV_LEFT"), right = now.at("SPV_RIGHT");
    const int top = 68, bottom = now.at("BM_Transport").y;
    const int end = now.at("SBV_PlaylistFileLister").Right();
    const Box columnsWas[] = {{9, 68, 212, 428}, {227, 68, 260, 428}, {493, 68, 248, 428}};
    const Box columnsNow[] = {{9, top, left.x - 9, bottom - top},
                              {left.Right(), top, right.x - left.Right(), bottom - top},
                              {right.Right(), top, end - right.Right(), bottom - top}};
    std::string faults;
    // Only the open page of the left column shows: the others' controls are disabled.
    engine::Control& bar = *engine::TheEngine().Find("BBAR_Outlook");
    const std::string open = std::to_string(engine::ParseLeadingInt(bar.Get("Active")));
    const auto shown = bar.GetList(open + ".Host");
    for (int page = 0; page < 3; ++page)
      for (const std::string& item : bar.GetList(std::to_string(page) + ".Host")) {
        engine::Control* host = engine::TheEngine().Find(item.substr(item.find('.') + 1));
        if (host && host->enabled && std::find(shown.begin(), shown.end(), item) == shown.end())
          faults += host->name + " of a hidden page is enabled\n";
      }
    if (end != 741 + dx) faults += "the playlist's scroll bar ends at " + std::to_string(end) + "\n";
    for (const auto& [name, box] : was) {
      const Box& is = now.at(name);
      for (int c = 0; c < 3; ++c)
        if (box.Inside(columnsWas[c]) && !is.Inside(columnsNow[c]))
          faults += name + " at " + Text(is) + " leaves column " + std::to_string(c) + " (" +
                    Text(columnsNow[c]) + ")\n";
      if (box.Bottom() <= 68 && box.x >= 630 && is.x != box.x + dx)
        faults += name + " at " + Text(is) + " is not " + std::to_string(750 - box.x) +
                  " from the right edge\n";
      if (box.y >= 496 && box.y < 540 && is.y != box.y + dy)
        faults += name + " at " + Text(is) + " is not " + std::to_string(540 - box.y) +
                  " from the bottom\n";
    }
    return faults;
  }
};

// On each screen size users have, maximising lays the window out soundly, and restoring gives
// it back control for control and pixel for pixel, twice in a row.
TEST_P(MainSceneOnScreen, MaximiseIsSoundAndRestoreGivesBackTheWindow) {
  const platform::Area screen = GetParam();
  for (const char* round : {"first", "second"}) {
    Mouse(platform::BackendInput::Kind::MouseMove, 600, 300);  // over no button
    const auto layout = LayoutOf(engine::TheEngine());
    const auto boxes = Boxes();
    const std::vector<uint32_t> before = Pixels(750, 540);
    const platform::Area place = backend->Window(main)->area;
    Click(702, 20);
    ASSERT_EQ(backend->Window(main)->area, screen) << round;
    EXPECT_EQ(Unsound(boxes, screen.width - 750, screen.height - 540), "") << round;
    Click(702 + screen.width - 750, 20);
    Mouse(platform::BackendInput::Kind::MouseMove, 600, 300);
    ASSERT_EQ(backend->Window(main)->area, place) << round;
    EXPECT_EQ(Changed(layout, LayoutOf(engine::TheEngine(), layout)), "") << round;
    EXPECT_EQ(Differing(before, Pixels(750, 540)), "") << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, MainSceneOnScreen,
                         ::testing::Values(platform::Area{0, 0, 1024, 768},
                                           platform::Area{0, 0, 1366, 768},
                                           platform::Area{0, 0, 1600, 1000},
                                           platform::Area{0, 0, 1920, 1080},
                                           platform::Area{0, 0, 2560, 1440}),
                         [](const ::testing::TestParamInfo<platform::Area>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
