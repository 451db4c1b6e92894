/*
 * Feeds window input to WindowProc and checks which event records, calls and shell actions come
 * out. Most tests push input into a fake backend; PumpOnce turns it into messages for WindowProc,
 * which passes records to the framework window entered in WindowHandleMap under the window's id.
 * Other tests call WindowProc directly with a finished message. Time comes from a manual clock, so
 * tick counts and delays are exact. The procedure's state and the shell services are shared by the
 * whole process, so the fixture resets them before and after a test, and tests that create
 * controls tear the engine down.
 */
#include "engine/window_proc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "engine/control_engine.h"
#include "platform/fakes/fake_window_backend.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/files/text_file.h"

namespace engine {
namespace {

using platform::BackendInput;
using platform::Key;
using Kind = BackendInput::Kind;

// A framework window that records what reaches it.
class RecordingWindow : public FrameworkWindow {
 public:
  RecordingWindow(std::string title, platform::WindowId handle)
      : title_(std::move(title)), handle_(handle) {}
  // The event class tells which derived record the reference really is, so it is tested before the
  // cast. The fields are copied, and nothing refers to the record after the call.
  void Send(base::event& record) override {
    // The list ends at the command text; show is left out and takes its default of 0.
    Seen seen{record.eventClass, 0, 0, 0, 0, 0, 0, 0, ""};
    if (record.eventClass == base::EventClass::KeyDown) {
      auto& key = static_cast<base::keydownevent&>(record);
      seen.code = key.keyCode, seen.character = key.character, seen.modifier = key.modifier;
    } else if (record.eventClass == base::EventClass::MouseDown ||
               record.eventClass == base::EventClass::MouseUp ||
               record.eventClass == base::EventClass::MouseMove) {
      // Press, release and move records share this base, so one cast serves all three.
      auto& mouse = static_cast<base::mouseevent&>(record);
      seen.x = mouse.x, seen.y = mouse.y, seen.button = mouse.button;
      seen.modifier = mouse.modifier, seen.doubleClick = mouse.doubleClick;
    } else if (record.eventClass == base::EventClass::Menu) {
      auto& menu = static_cast<base::menuevent&>(record);
      seen.x = menu.x, seen.y = menu.y;
    } else if (record.eventClass == base::EventClass::QuickTip) {
      auto& tip = static_cast<base::quicktipevent&>(record);
      seen.x = tip.x, seen.y = tip.y, seen.show = tip.show;
    } else if (record.eventClass == base::EventClass::Command) {
      seen.command = static_cast<base::commandevent&>(record).command;
    }
    records.push_back(seen);
  }
  const std::string& Title() const override { return title_; }
  platform::WindowId Handle() const override { return handle_; }
  void PaintFromBackBuffer(const platform::Area&) override { ++paints; }
  void OnRestored() override { ++restored; }
  void OnMoved(int x, int y) override { moves.push_back({x, y}); }
  void OnSized(int width, int height) override { sizes.push_back({width, height}); }
  void Quit() override { ++quits; }

  // One flat shape for all record kinds. Fields that a kind does not have stay 0 or empty, so a 0
  // is meaningful only together with cls.
  struct Seen {
    base::EventClass cls;
    int32_t code, character, modifier, x, y, button, doubleClick;
    std::string command;
    int show = 0;
  };
  std::vector<Seen> records;
  int paints = 0, restored = 0, quits = 0;
  std::vector<std::pair<int, int>> moves;
  std::vector<std::pair<int, int>> sizes;

 private:
  std::string title_;
  platform::WindowId handle_;
};

// Holds a complete window system without a real display, with one main window already open and
// painted when a test begins.
class WindowProcTest : public ::testing::Test {
 protected:
  WindowProcTest() {
    ResetWindowProcState();
    Shell() = ShellServices();
    // Documents to open are noted instead of being handed to another program.
    Shell().openDocument = [this](const std::string& path) { opened.push_back(path); };
    auto backend = std::make_unique<platform::FakeWindowBackend>(clock);
    // The pointer is taken before the backend moves into the window system, which owns it from
    // then on.
    fake = backend.get();
    system = std::make_unique<platform::WindowSystem>(std::move(backend), clock);
    platform::WindowSystem::SetCurrent(system.get());
    // The procedure is set before the first window opens, so the messages of its creation and
    // first paint reach it too.
    system->SetProcedure(WindowProc);
    main = Open(kMainWindowTitle);
    for (int i = 0; i < 5; ++i) system->PumpOnce(0);  // the first paint; no tick is due yet
  }
  ~WindowProcTest() override {
    // The body runs before the members are destroyed, so the current system is withdrawn while it
    // still exists. Resetting the shell then drops the callbacks that refer to this fixture.
    platform::WindowSystem::SetCurrent(nullptr);
    ResetWindowProcState();
    Shell() = ShellServices();
  }

  // The map holds a plain pointer, so the caller has to keep the returned window alive as long as
  // messages for its id may arrive.
  std::unique_ptr<RecordingWindow> Open(const std::string& title) {
    platform::WindowOptions options;
    options.title = title;
    options.width = 200, options.height = 100;
    options.doubleClicks = true;
    platform::WindowId id = system->Create(options);
    system->Show(id, platform::ShowMode::Normal);
    auto window = std::make_unique<RecordingWindow>(title, id);
    WindowHandleMap()[id] = window.get();
    return window;
  }

  // Everything but the ticks that reached the window while the input was handled.
  std::vector<RecordingWindow::Seen> Handle(const std::vector<BackendInput>& inputs,
                                            RecordingWindow* window = nullptr) {
    // Without a window given, the input goes to the main window.
    window = window ? window : main.get();
    window->records.clear();
    for (BackendInput input : inputs) {
      // The target is stamped here, so a window id set by the caller is overwritten.
      input.window = window->Handle();
      fake->Push(input);
    }
    // Passes without waiting do not move the clock on; forty leave ample room for the few inputs a
    // test pushes.
    for (int i = 0; i < 40; ++i) system->PumpOnce(0);
    std::vector<RecordingWindow::Seen> seen;
    for (auto& r : window->records)
      if (r.command != "timer") seen.push_back(r);
    return seen;
  }

  // Builds a key press; the tests push no key releases. The letter matters for combinations such
  // as Control+A, while typed characters come as separate Text input.
  static BackendInput KeyInput(Key key, bool shift = false, bool control = false,
                               bool alt = false, char letter = 0) {
    BackendInput input;
    input.kind = Kind::Key;
    input.key = key;
    input.down = true;
    input.shift = shift, input.control = control, input.alt = alt;
    input.letter = letter;
    return input;
  }
  static BackendInput Text(const std::string& text) {
    BackendInput input;
    input.kind = Kind::Text;
    input.text = text;
    return input;
  }
  // A double click is a press with clicks set to 2, not two presses.
  static BackendInput Mouse(int button, bool down, int x, int y, bool shift = false,
                            int clicks = 1) {
    BackendInput input;
    input.kind = Kind::MouseButton;
    input.button = button, input.down = down, input.x = x, input.y = y;
    input.shift = shift, input.clicks = clicks;
    return input;
  }
  static BackendInput Wheel(int amount) {
    BackendInput input;
    input.kind = Kind::Wheel;
    input.wheel = amount;
    return input;
  }

  // Runs n ticks of the window's 40 ms timer.
  void Ticks(int n) {
    // One interval forward and one pass give one tick per round, so Ticks(52) covers 52 x 40 =
    // 2080 ms.
    for (int i = 0; i < n; ++i) {
      clock.Advance(platform::WindowSystem::kTimerInterval);
      system->PumpOnce(0);
    }
  }

  // The backend and the window system work on this clock, so it is declared first and destroyed
  // last.
  platform::ManualClock clock;
  // Not owned; valid as long as system lives.
  platform::FakeWindowBackend* fake = nullptr;
  std::unique_ptr<platform::WindowSystem> system;
  std::unique_ptr<RecordingWindow> main;
  std::vector<std::string> opened;
};

using Seen = RecordingWindow::Seen;
constexpr auto KeyDown = base::EventClass::KeyDown;

// A key can give two records, one with a key code and one with a character: Return gives 29, then
// 13. For Space the character 32 comes from the text input that follows the key. Control+A gives
// the character 1, the letter's place in the alphabet. Shift makes no difference to the modifier
// once Control is held: both Control rows expect 6. The wheel gives one record however far it
// turned, as the row with -2 shows.
TEST_F(WindowProcTest, KeysBecomeTheirRecords) {
  struct Case {
    const char* what;
    std::vector<BackendInput> input;
    std::vector<std::tuple<int, int, int>> expected;  // code, character, modifier
  } cases[] = {
      {"Return", {KeyInput(Key::Return)}, {{29, 0, 0}, {0, 13, 0}}},
      {"Control+A", {KeyInput(Key::Other, false, true, false, 'a')}, {{0, 1, 6}}},
      {"Control+Shift+Up", {KeyInput(Key::Up, true, true)}, {{3, 0, 6}}},
      {"Shift+F12", {KeyInput(Key::F12, true)}, {{28, 0, 5}}},
      {"Space", {KeyInput(Key::Space), Text(" ")}, {{14, 0, 0}, {0, 32, 0}}},
      {"TAB", {KeyInput(Key::Tab)}, {{16, 0, 0}}},
      {"typed ?", {Text("?")}, {{0, '?', 0}}},
      {"F1", {KeyInput(Key::F1)}, {}},
      {"a key not in the table", {KeyInput(Key::Other)}, {}},
      {"wheel away", {Wheel(1)}, {{8, 0, 0}}},
      {"wheel towards", {Wheel(-2)}, {{9, 0, 0}}},
  };
  for (const Case& c : cases) {
    auto seen = Handle(c.input);
    // Stops at a wrong count, because the loop below indexes expected by the number of records
    // seen.
    ASSERT_EQ(seen.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].cls, KeyDown) << c.what;
      EXPECT_EQ(std::make_tuple(seen[i].code, seen[i].character, seen[i].modifier),
                c.expected[i])
          << c.what << " record " << i;
    }
  }
  EXPECT_EQ(opened.size(), 2u);  // "?" and F1 open the help
  ASSERT_FALSE(opened.empty());
  // The folder in front depends on where the program runs, so the file name alone is compared.
  EXPECT_EQ(std::filesystem::path(opened[0]).filename(), kHelpFile);
}

// The Windows key is read from the key messages: M pressed with it minimises the main window,
// and the loop goes on meanwhile (no polling while the key is held).
TEST_F(WindowProcTest, WindowsKeyAndMMinimisesTheMainWindowAndTheLoopGoesOn) {
  platform::ScriptedMessageBox boxes;  // W_MainScreen has no section in the empty database
  // Static because the handler below captures nothing. It outlives the test, so it is cleared
  // first in case the test is repeated in one process.
  static std::vector<std::string> commands;
  commands.clear();
  ClassRegistry::Global().Register("Window", [] {
    auto window = std::make_unique<Control>();
    window->attributeHandlers["Command"] = [](Control& self, const std::string&,
                                              const std::string& value) {
      commands.push_back(self.name + " " + value);
      return true;
    };
    return window;
  });
  BackendInput windowsKey = KeyInput(Key::LeftWin);
  // The Windows key's state travels in the logo flag of each input, so M carries it as well.
  windowsKey.logo = true;
  BackendInput withM = KeyInput(Key::M, false, false, false, 'm');
  withM.logo = true;
  auto seen = Handle({windowsKey, withM});
  ASSERT_EQ(seen.size(), 1u);  // the Windows key's own record; M gives none
  EXPECT_EQ(seen[0].code, 11);
  EXPECT_EQ(commands, std::vector<std::string>{"W_MainScreen Minimize"});
  main->records.clear();
  Ticks(3);  // the key was never released: the ticks still come
  EXPECT_EQ(main->records.size(), 3u);
  // Without the flag M has no key code of its own and, with no text input following, leaves no
  // record.
  EXPECT_TRUE(Handle({KeyInput(Key::M, false, false, false, 'm')}).empty());
  EXPECT_EQ(commands.size(), 1u);  // M alone minimises nothing
  // The engine is shared by the whole process; without this the main screen control would live on
  // into later tests.
  TheEngine().Teardown();
}

// The recording window just counts Quit, so the loop goes on and the key record can be seen. Its
// code is 20 because F1 is 17 and the function keys follow in order.
TEST_F(WindowProcTest, AltF4QuitsAndStillDeliversTheKey) {
  auto seen = Handle({KeyInput(Key::F4, false, false, true)});
  EXPECT_EQ(main->quits, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, 20);
}

TEST_F(WindowProcTest, ASizeGivenFromOutsideReachesTheWindow) {
  BackendInput sized;
  sized.kind = Kind::Resized;
  sized.window = main->Handle();
  // For a resize, x and y carry the new width and height.
  sized.x = 900, sized.y = 620;
  Handle({sized});
  EXPECT_EQ(main->sizes, (std::vector<std::pair<int, int>>{{900, 620}}));
}

// Five inputs give four records: the right button is silent when pressed and gives a Menu record
// at the place of its release, here 40,60.
TEST_F(WindowProcTest, MouseButtonsBecomeTheirRecords) {
  auto seen = Handle({Mouse(1, true, 5, 6, true), Mouse(1, false, 7, 8), Mouse(3, true, 1, 1),
                      Mouse(3, false, 40, 60), Mouse(1, true, 9, 9, false, 2)});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].cls, base::EventClass::MouseDown);
  EXPECT_EQ(std::make_tuple(seen[0].x, seen[0].y, seen[0].button, seen[0].modifier),
            std::make_tuple(5, 6, 1, 1));
  EXPECT_EQ(seen[1].cls, base::EventClass::MouseUp);
  EXPECT_TRUE(PopUpCloseRequested);
  EXPECT_EQ(seen[2].cls, base::EventClass::Menu);  // the right press gives nothing
  EXPECT_EQ(std::make_pair(seen[2].x, seen[2].y), std::make_pair(40, 60));
  EXPECT_EQ(seen[3].cls, base::EventClass::MouseDown);
  EXPECT_EQ(seen[3].doubleClick, 1);
}

// Press and release go through separate Handle calls so that the capture can be looked at in
// between. An id of 0 means that no window has it.
TEST_F(WindowProcTest, ThePressCapturesTheMouseUntilTheRelease) {
  Handle({Mouse(1, true, 5, 6)});
  EXPECT_EQ(system->Capture(), main->Handle());
  Handle({Mouse(1, false, 5, 6)});
  EXPECT_EQ(system->Capture(), 0u);
}

TEST_F(WindowProcTest, TheWorkerIsLookedForOnEvery52ndTickOfTheMainWindow) {
  int starts = 0;
  Shell().workerPresent = [] { return false; };
  // The callback refers to a local variable. That holds because no messages are pumped after the
  // test body and the fixture then replaces the services.
  Shell().startWorker = [&] { ++starts; };
  Ticks(51);
  EXPECT_EQ(starts, 0);
  Ticks(1);
  EXPECT_EQ(starts, 1);
  Ticks(51);
  EXPECT_EQ(starts, 1);
  Ticks(1);
  EXPECT_EQ(starts, 2);
  Shell().workerPresent = [] { return true; };
  Ticks(52);
  EXPECT_EQ(starts, 2);
}

// A worker that is there but has stalled is replaced at the same look; one that answers is not.
TEST_F(WindowProcTest, AStalledWorkerIsReplacedWhereAMissingOneIsStarted) {
  int starts = 0, replaced = 0;
  bool stalled = false;
  Shell().workerPresent = [] { return true; };
  Shell().workerStalled = [&] { return stalled; };
  Shell().startWorker = [&] { ++starts; };
  Shell().replaceWorker = [&] { ++replaced; };
  Ticks(52);
  EXPECT_EQ(replaced, 0);
  // The stall begins right after a look, so it goes unnoticed for 51 ticks and is acted on at tick
  // 104.
  stalled = true;
  Ticks(51);
  EXPECT_EQ(replaced, 0);
  Ticks(1);
  EXPECT_EQ(replaced, 1);
  // A stalled worker is handled by replaceWorker alone; startWorker is kept for a missing one.
  EXPECT_EQ(starts, 0);
}

// Resting timers tick once for 52 ticks: the worker is still looked for about every two seconds.
TEST_F(WindowProcTest, WhileTheTicksRestEveryTickOfTheMainWindowLooksForTheWorker) {
  int starts = 0;
  Shell().workerPresent = [] { return false; };
  Shell().startWorker = [&] { ++starts; };
  // With this demand set and nothing asking for ticks, the window system may change to its long
  // rest interval.
  system->SetTickDemand(TicksWanted);
  // The 2520 ms are 63 ticks of 40 ms, with the first look at tick 52. The extra millisecond makes
  // sure that the third rest tick still falls inside the span.
  const platform::Millis end = 2520 + 3 * platform::WindowSystem::kRestInterval + 1;
  while (clock.Now() < end) system->PumpOnce(end - clock.Now());
  EXPECT_EQ(starts, 1 + 3);  // one in the 2.5 s before the rest, then one per rest tick
}

TEST_F(WindowProcTest, TicksAreWantedWhileTheShellIsBusyOrATipIsStillToShow) {
  bool busy = false;
  Shell().busy = [&] { return busy; };
  EXPECT_FALSE(TicksWanted());
  busy = true;
  EXPECT_TRUE(TicksWanted());
  busy = false;
  // A pointer resting over the window is enough to want ticks, even with an idle shell, because
  // the tip's delay is counted in ticks.
  fake->mouseFocus = main->Handle();
  fake->mouseX = 30, fake->mouseY = 40;
  EXPECT_TRUE(TicksWanted());
  Ticks(52);  // the tip shows
  EXPECT_FALSE(TicksWanted());
  fake->mouseX = 31;  // moved: a new tip is to come
  Ticks(1);
  EXPECT_TRUE(TicksWanted());
  // With animation off no tip is to come, so the moved pointer no longer asks for ticks.
  Shell().animationOn = [] { return false; };
  EXPECT_FALSE(TicksWanted());
}

// A song playing on its own needs its status followed, not every 40 ms tick: the resting ticks
// keep the status pace, and the worker is still looked for every 52 ticks they stand for.
TEST_F(WindowProcTest, WhileOnlyASongPlaysTheTicksKeepTheStatusPace) {
  bool playing = false;
  Shell().songPlaying = [&] { return playing; };
  EXPECT_FALSE(TicksPaced());
  playing = true;
  // Pacing and wanting are separate answers: a playing song asks for the slower pace without
  // asking for full ticks.
  EXPECT_TRUE(TicksPaced());
  EXPECT_FALSE(TicksWanted());
  int starts = 0;
  Shell().workerPresent = [] { return false; };
  Shell().startWorker = [&] { ++starts; };
  system->SetTickDemand(TicksWanted);
  system->SetPacedDemand(TicksPaced);
  // 26 paced ticks of 250 ms stand for 156 = 3 x 52 ticks.
  const platform::Millis end = 2520 + 26 * platform::WindowSystem::kPacedInterval + 1;
  while (clock.Now() < end) system->PumpOnce(end - clock.Now());
  EXPECT_EQ(starts, 1 + 3);
}

TEST_F(WindowProcTest, OtherWindowsCountTicksButDoNotLookForTheWorker) {
  // Taken out of the map, the main window no longer gets its ticks, so the looks cannot come from
  // there.
  WindowHandleMap().erase(main->Handle());
  auto other = Open("[Record]");
  int starts = 0;
  Shell().workerPresent = [] { return false; };
  Shell().startWorker = [&] { ++starts; };
  // Two full rounds of 52, in which the main window would have looked twice.
  Ticks(104);
  EXPECT_EQ(starts, 0);
}

// Of eight ticks two get through while the dialog is open. Once it has closed, all four of the
// next ones do.
TEST_F(WindowProcTest, WhileAJobDialogIsOpenOneTickInFourReachesTheControls) {
  bool busy = true;
  Shell().jobDialogActive = [&] { return busy; };
  main->records.clear();
  Ticks(8);
  EXPECT_EQ(main->records.size(), 2u);
  busy = false;
  main->records.clear();
  Ticks(4);
  EXPECT_EQ(main->records.size(), 4u);
}

TEST_F(WindowProcTest, ASecondInstancesFileIsPlayedUnlessAJobDialogIsOpen) {
  platform::ScriptedMessageBox boxes;  // PC_PlayerCommand has no section in the empty database
  static std::vector<std::string> played;
  played.clear();
  ClassRegistry::Global().Register("PlayerCommand", [] {
    auto command = std::make_unique<Control>();
    command->attributeHandlers["PlayShell"] = [](Control&, const std::string&,
                                                 const std::string& value) {
      played.push_back(value);
      return true;
    };
    return command;
  });
  // The control is created beforehand with the probe handler, so the file name handed over ends up
  // in played.
  TheEngine().FindOrCreate("PlayerCommand", "PC_PlayerCommand");
  // mkdtemp writes the folder's final name over the X characters, so this must be a writable array
  // and not a literal.
  char pattern[] = "/tmp/tg-proc-XXXXXX";
  std::string folder = ::mkdtemp(pattern);
  auto previous = std::filesystem::current_path();
  // The hand-over file is looked up in the current folder, so the test moves into a folder of its
  // own.
  std::filesystem::current_path(folder);
  // Just the first line counts, without its line end; the space inside the name has to survive.
  ASSERT_TRUE(platform::WriteFileAtomic("play", "/music/a b.mp3\r\nignored\r\n"));
  platform::WindowMessage update;
  update.kind = platform::MessageKind::SongUpdate;
  update.window = main->Handle();
  testing::internal::CaptureStdout();
  WindowProc(update);
  Shell().jobDialogActive = [] { return true; };
  // The file name is not played a second time while the job dialog is open, so played keeps a
  // single entry.
  WindowProc(update);
  std::string out = testing::internal::GetCapturedStdout();
  // Going back comes before the removal, so that the process is not left in a deleted folder.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  TheEngine().Teardown();
  EXPECT_EQ(played, std::vector<std::string>{"/music/a b.mp3"});
  EXPECT_EQ(out, "") << "the hand-over is no news for the terminal";
}

// The messages are addressed to the main window alone; the record window gets its copies through
// the RecordWindow pointer.
TEST_F(WindowProcTest, DiscChangesReachTheWindowAndTheRecordWindow) {
  auto record = Open("[Record]");
  RecordWindow = record.get();
  platform::WindowMessage change;
  change.kind = platform::MessageKind::DeviceChange;
  change.window = main->Handle();
  change.deviceArrival = true;
  WindowProc(change);
  change.deviceArrival = false;
  WindowProc(change);
  ASSERT_EQ(main->records.size(), 2u);
  EXPECT_EQ(main->records[0].command, "cdchanged");
  EXPECT_EQ(main->records[1].command, "cdremoved");
  ASSERT_EQ(record->records.size(), 2u);
  EXPECT_EQ(record->records[1].command, "cdremoved");
}

TEST_F(WindowProcTest, DroppedFilesReplaceTheListThenFiledropIsSent) {
  // An entry from an earlier drop, which must be gone once the new files have arrived.
  DroppedFiles = {"/old.mp3"};
  BackendInput drop;
  drop.kind = Kind::DropFile;
  std::vector<BackendInput> inputs;
  for (const char* path : {"/x.mp3", "/y.wav", "/z.m3u"}) {
    drop.text = path;
    inputs.push_back(drop);
  }
  // The files arrive one by one and this input closes the drop, so three files lead to a single
  // filedrop.
  drop.kind = Kind::DropDone;
  inputs.push_back(drop);
  auto seen = Handle(inputs);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].command, "filedrop");
  EXPECT_EQ(DroppedFiles, (std::vector<std::string>{"/x.mp3", "/y.wav", "/z.m3u"}));
}

// After 50 ticks, exactly 2000 ms, no tip has come yet; by tick 52, at 2080 ms, it has. The
// records are cleared once at the start, so the later counts add up.
TEST_F(WindowProcTest, ARestingPointerShowsTheTipOnceAfterTwoSeconds) {
  fake->mouseFocus = main->Handle();
  fake->mouseX = 30, fake->mouseY = 40;
  auto tips = [&] {
    int n = 0;
    for (auto& r : main->records) n += r.cls == base::EventClass::QuickTip;
    return n;
  };
  main->records.clear();
  Ticks(50);  // 2000 ms
  EXPECT_EQ(tips(), 0);
  Ticks(2);
  EXPECT_EQ(tips(), 1);
  Ticks(60);
  EXPECT_EQ(tips(), 1);
  fake->mouseX = 31;  // moved: the next rest shows it again
  Ticks(60);
  EXPECT_EQ(tips(), 2);
  Shell().animationOn = [] { return false; };
  // The pointer moves once more, so it is the animation setting, not the old resting place, that
  // keeps a third tip away.
  fake->mouseX = 32;
  Ticks(60);
  EXPECT_EQ(tips(), 2);
}

// The tip scene as the window procedure sees it: its Status says whether a tip shows.
class TipScene : public WindowProcTest {
 protected:
  TipScene() {
    ClassRegistry::Global().Register("Szene", [] {
      auto scene = std::make_unique<Control>();
      scene->attributeHandlers["Visible"] = [](Control& self, const std::string&,
                                               const std::string& value) {
        // Stands in for the real scene's behaviour: setting Visible is what changes Status, which
        // the tests then read back.
        self.Set("Status", value == "true" ? "open" : "closed");
        return true;
      };
      return scene;
    });
    fake->mouseFocus = main->Handle();
    fake->mouseX = 30, fake->mouseY = 40;
  }
  // Runs before the base destructor, so the controls go while the window system still exists.
  ~TipScene() override { TheEngine().Teardown(); }
  int Tips() {
    int n = 0;
    for (auto& r : main->records) n += r.cls == base::EventClass::QuickTip;
    return n;
  }
  // Ticks until a tip is asked for, and opens the scene as the control's handler would.
  void RestUntilTheTipShows() {
    main->records.clear();
    Ticks(52);
    // A failed ASSERT leaves just this helper, not the test that called it, so callers check the
    // tip's status themselves.
    ASSERT_EQ(Tips(), 1);
    // The recording window merely notes the tip's record, so the scene has to be opened by hand.
    TheEngine().Set("Szene", "S_QuickTip", "Visible", "true");
  }
  // Calls the procedure without the message loop, so the effect is there on return and no tick
  // slips in between.
  void SizeMessage(platform::SizeType type) {
    platform::WindowMessage size;
    size.kind = platform::MessageKind::Size;
    size.window = main->Handle();
    size.sizeType = type;
    WindowProc(size);
  }
  std::string TipStatus() { return TheEngine().Get("Szene", "S_QuickTip", "Status"); }
  platform::ScriptedMessageBox boxes;  // the scene has no section in the empty database
};

// The minimise button pressed at once: the pointer rests where it was while the window lies
// minimised, and is elsewhere when the window comes back. No tip shows on the way.
TEST_F(TipScene, NoTipShowsWhileMinimisedNorAfterTheRestore) {
  main->records.clear();
  SizeMessage(platform::SizeType::Minimized);
  // 120 ticks are 4800 ms, more than twice the time after which a resting pointer would get its
  // tip.
  Ticks(120);
  EXPECT_EQ(Tips(), 0);
  fake->mouseFocus = 0;  // on the panel, restoring it
  fake->mouseX = 500;
  SizeMessage(platform::SizeType::Restored);
  Ticks(120);
  EXPECT_EQ(Tips(), 0);
  // Minimising does not call OnRestored, so the restore alone is counted.
  EXPECT_EQ(main->restored, 1);
}

TEST_F(TipScene, ATipGoesWithAMinimiseOrWhenThePointerLeavesTheWindow) {
  const struct {
    const char* name;
    std::function<void()> step;
  } cases[] = {
      {"minimised", [&] { SizeMessage(platform::SizeType::Minimized); }},
      {"restored from outside", [&] { SizeMessage(platform::SizeType::Restored); }},
      {"pointer gone", [&] { fake->mouseFocus = 0; Ticks(1); }},
  };
  for (const auto& c : cases) {
    // Undoes the case before: the first leaves the window minimised, and the last takes the
    // pointer away.
    SizeMessage(platform::SizeType::Restored);
    fake->mouseFocus = main->Handle();
    // A tip shows once for each resting place, so without a move the next round would wait in
    // vain.
    fake->mouseX += 1;  // a new rest
    RestUntilTheTipShows();
    // Makes sure that the tip is open before the step; otherwise "closed" afterwards would prove
    // nothing.
    ASSERT_EQ(TipStatus(), "open") << c.name;
    c.step();
    EXPECT_EQ(TipStatus(), "closed") << c.name;
  }
}

TEST_F(WindowProcTest, SizeAndCloseMessages) {
  platform::WindowMessage size;
  size.kind = platform::MessageKind::Size;
  size.window = main->Handle();
  size.sizeType = platform::SizeType::Minimized;
  WindowProc(size);
  EXPECT_EQ(main->restored, 0);
  // Maximizing a window counts as bringing it back, just as a restore does.
  size.sizeType = platform::SizeType::Maximized;
  WindowProc(size);
  EXPECT_EQ(main->restored, 1);
  BackendInput close;
  close.kind = Kind::Close;
  close.window = main->Handle();
  fake->Push(close);
  bool ended = false;
  // PumpOnce returns false when the loop is to end. The bound of ten passes keeps a failure from
  // hanging the test.
  for (int i = 0; i < 10 && !ended; ++i) ended = !system->PumpOnce(0);
  EXPECT_TRUE(ended);  // the window's destruction ends the loop
  EXPECT_FALSE(system->Exists(main->Handle()));
}

// Code 0 stands for a key without a code of its own, such as M, which arrives as text. F1 to F12
// take 17 to 28, so Return follows with 29.
TEST_F(WindowProcTest, KeyCodeTable) {
  std::vector<std::pair<Key, int>> table = {
      {Key::Left, 1},     {Key::Right, 2},   {Key::Up, 3},       {Key::Down, 4},
      {Key::Home, 5},     {Key::End, 6},     {Key::Insert, 7},   {Key::PageUp, 8},
      {Key::PageDown, 9}, {Key::RightWin, 10}, {Key::LeftWin, 11}, {Key::Delete, 12},
      {Key::Backspace, 13}, {Key::Space, 14}, {Key::Escape, 15},  {Key::Tab, 16},
      {Key::F1, 17},      {Key::F12, 28},    {Key::Return, 29},  {Key::Apps, 30},
      {Key::M, 0},        {Key::Help, 0},    {Key::Other, 0},
  };
  for (auto [key, code] : table) EXPECT_EQ(FrameworkKeyCode(key), code) << int(key);
}

}  // namespace
}  // namespace engine
