/*
 * Takes platform window messages, turns them into framework event records and sends them to the
 * FrameworkWindow registered for the message's window id. WindowProc is the dispatcher; the
 * helpers above it fill the records, and a few inputs, such as F1 and Windows+M, are handled here
 * without reaching the window. Timer messages also drive the worker watchdog, the quick tip and
 * the help check. The globals near the top are shared with other code, and a window has to be in
 * WindowHandleMap before its messages have an effect, apart from Close.
 */
#include "engine/window_proc.h"

#include <fstream>
#include <iostream>
#include <unistd.h>

#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/help_page.h"
#include "platform/process/spawn.h"
#include "platform/places/places.h"

namespace engine {

using platform::Key;
using platform::MessageKind;
using platform::WindowMessage;

// A function-local static is built at first use, so callers do not depend on the order in which
// source files initialise their globals.
ShellServices& Shell() {
  static ShellServices services;
  return services;
}

// The map holds plain pointers and clearing it frees no window. An entry must be gone before its
// window is, since WindowProc dereferences what it finds.
std::map<platform::WindowId, FrameworkWindow*>& WindowHandleMap() {
  static std::map<platform::WindowId, FrameworkWindow*> map;
  return map;
}

platform::WindowId MainWindowHandle = 0;
FrameworkWindow* RecordWindow = nullptr;
int32_t WatchdogCountdown = 50;
int32_t BusyTickCountdown = 2;
bool PopUpCloseRequested = false;
bool SkipVisualiserRestart = false;
std::vector<std::string> DroppedFiles;
QuickTipState TipState;

// Repeats the initial values above, so a changed start value or a new global has to be entered
// here too. The services in Shell() are left as they are.
void ResetWindowProcState() {
  WindowHandleMap().clear();
  MainWindowHandle = 0;
  RecordWindow = nullptr;
  WatchdogCountdown = 50;
  BusyTickCountdown = 2;
  PopUpCloseRequested = false;
  SkipVisualiserRestart = false;
  DroppedFiles.clear();
  TipState = QuickTipState();
}

// --- Translation helpers ---

int32_t FrameworkKeyCode(Key key) {
  switch (key) {
    case Key::Left: return 1;
    case Key::Right: return 2;
    case Key::Up: return 3;
    case Key::Down: return 4;
    case Key::Home: return 5;
    case Key::End: return 6;
    case Key::Insert: return 7;
    case Key::PageUp: return 8;
    case Key::PageDown: return 9;
    case Key::RightWin: return 10;
    case Key::LeftWin: return 11;
    case Key::Delete: return 12;
    case Key::Backspace: return 13;
    case Key::Space: return 14;
    case Key::Escape: return 15;
    case Key::Tab: return 16;
    case Key::Return: return 29;
    case Key::Apps: return 30;
    default:
      // F1 to F12 fill the codes 17 to 28 between Tab and Return; F5 gives 17 + 4 = 21. This needs
      // the enumerators to be consecutive. Code 0 means that the framework has no code for the
      // key.
      if (key >= Key::F1 && key <= Key::F12)
        return 17 + (static_cast<int32_t>(key) - static_cast<int32_t>(Key::F1));
      return 0;
  }
}

// On false the record is left untouched. On true the modifier is cleared, so ReadKeyModifiers has
// to run afterwards, as in SendKey.
bool TranslateKey(Key key, base::keydownevent& record) {
  int32_t code = FrameworkKeyCode(key);
  if (code == 0) return false;
  record.character = 0;
  record.keyCode = code;
  record.modifier = 0;
  return true;
}

// Key and mouse records number the modifiers differently and rank them differently: with Control
// and Shift both held, a key record gets 6 (Control) and a mouse record gets 1 (Shift).
void ReadKeyModifiers(uint32_t keyFlags, base::keydownevent& record) {
  record.modifier = (keyFlags & platform::kControlHeld) ? 6 : (keyFlags & platform::kShiftHeld) ? 5 : 0;
}

void ReadMouseButtons(uint32_t keyFlags, base::mouseevent& record) {
  record.button = (keyFlags & platform::kMiddleButton) ? 3
                  : (keyFlags & platform::kLeftButton) ? 1
                  : (keyFlags & platform::kRightButton) ? 2 : 0;
  record.modifier = (keyFlags & platform::kShiftHeld) ? 1 : (keyFlags & platform::kControlHeld) ? 2 : 0;
}

// --- Shell operations ---

void PlayShellFile(const std::string& path) {
  if (TheEngine().Find("PC_PlayerCommand"))
    TheEngine().Set("PlayerCommand", "PC_PlayerCommand", "PlayShell", path);
}

void MinimizeMainWindow() { TheEngine().Set("Window", "W_MainScreen", "Command", "Minimize"); }

void ResetWindowSizers() {
  for (const char* sizer : {"WS_001", "WS_002", "WS_003"})
    TheEngine().Set("WindowSizer", sizer, "ResetFrame", "true");
}

// Leaves TipState.shown alone. After a key press hides the tip, the flag still holds back a new
// one until the pointer moves; DropQuickTip is the variant that clears it.
void HideQuickTip() {
  if (TheEngine().Get("Szene", "S_QuickTip", "Status") == "open")
    TheEngine().Set("Szene", "S_QuickTip", "Visible", "false");
}

void SwitchVisualiser(const std::string& word) {
  if (word != "on") {
    TheEngine().Set("Animation", "A_WaveVisual", "Visible", "pause");
    return;
  }
  // The flag works once: the next "on" uses it up and starts nothing, while any other word pauses
  // and leaves it set.
  if (SkipVisualiserRestart) {
    SkipVisualiserRestart = false;
    return;
  }
  if (Shell().songPlaying()) TheEngine().Set("Animation", "A_WaveVisual", "Visible", "start");
}

void FillFocusOrder(std::vector<std::string>& order) {
  order = {"C_Explorer",       "C_Archiv",       "C_Playlist",          "C_ExplorerLister",
           "C_ArchivLister",   "C_PlaylistLister", "C_PlaylistFileLister"};
}

namespace {

// Dereferences the current window system without a check, so one must be installed before any
// message or tip function runs.
platform::WindowSystem& System() { return *platform::WindowSystem::Current(); }

platform::Millis TickCount() { return System().clock().Now(); }

void SendCommand(FrameworkWindow& window, const std::string& command) {
  base::commandevent record(command);
  window.Send(record);
}

// The first line of "play", written by a second instance.
void PlayHandedOverFile() {
  std::ifstream in("play", std::ios::binary);
  if (!in) return;
  std::string line;
  std::getline(in, line);
  // Binary mode keeps the carriage return of a CRLF line end, which would otherwise become part of
  // the path.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  PlayShellFile(line);
}

// A tick after a rest stands for every tick it replaced, so that the worker is still looked for
// about every two seconds.
void Tick(FrameworkWindow& window, int ticks) {
  int32_t watch = WatchdogCountdown;
  WatchdogCountdown -= ticks;
  // Each tick reads the countdown before lowering it, so the last of them read watch - ticks + 1.
  // With watch 3, five ticks read 3, 2, 1, 0, -1 and trigger the check; four stop at 0 and do not.
  if (watch - ticks + 1 < 0) {  // one of the ticks took a value below 0
    WatchdogCountdown = 50;
    if (window.Title() == kMainWindowTitle) {
      if (!Shell().workerPresent())
        Shell().startWorker();
      else if (Shell().workerStalled())
        Shell().replaceWorker();
    }
  }
  if (Shell().jobDialogActive()) {
    // While a job dialog is active, one call in four gets through: the countdown reads 2, 1 and 0
    // on the calls that return, then -1. It counts calls, not the ticks they stand for.
    int32_t busy = BusyTickCountdown--;
    if (busy >= 0) return;
    BusyTickCountdown = 2;
  }
  CheckQuickTip(window);
  CheckHelpOpened();
  SendCommand(window, "timer");
}

template <class Record>
void SendMouse(FrameworkWindow& window, const WindowMessage& message, int32_t doubleClick) {
  Record record;
  record.x = message.x;
  record.y = message.y;
  record.doubleClick = doubleClick;
  ReadMouseButtons(message.keyFlags, record);
  window.Send(record);
}

void SendKey(FrameworkWindow& window, const WindowMessage& message) {
  HideQuickTip();
  // The window never receives F1 as a key event, although FrameworkKeyCode has a code for it.
  if (message.key == Key::F1 || message.key == Key::Help) {
    OpenHelp();
    return;
  }
  // Windows+M minimises, read from the key itself rather than by polling the keyboard.
  if (message.key == Key::M && (message.keyFlags & platform::kLogoHeld)) {
    MinimizeMainWindow();
    return;
  }
  base::keydownevent record;
  if (!TranslateKey(message.key, record)) return;
  ReadKeyModifiers(message.keyFlags, record);
  window.Send(record);
}

void SendCharacter(FrameworkWindow& window, const WindowMessage& message) {
  HideQuickTip();
  // There is no return here: the question mark opens the help and still reaches the window as a
  // character. Tab (9) is dropped below because SendKey delivers it as key code 16.
  if (message.character == '?') OpenHelp();
  if (message.character == 9) return;
  base::keydownevent record;
  record.character = message.character;
  ReadKeyModifiers(message.keyFlags, record);
  window.Send(record);
}

void DropFiles(FrameworkWindow& window, const WindowMessage& message) {
  System().Show(window.Handle(), platform::ShowMode::Normal);
  System().Raise(window.Handle());
  // The "filedrop" command carries no paths, so the list must be stored before it is sent.
  CollectDroppedFiles(message.files);
  SendCommand(window, "filedrop");
}

}  // namespace

void CollectDroppedFiles(const std::vector<std::string>& files) { DroppedFiles = files; }

void DropQuickTip() {
  HideQuickTip();
  TipState.shown = false;
  TipState.restStart = TickCount();
}

// Runs on timer ticks and compares the pointer with its place at the previous check. A move
// restarts the rest time; the first check more than 2000 ms later with the pointer still in place
// sends one quicktipevent. Rest is judged in screen coordinates, while the event carries client
// coordinates.
void CheckQuickTip(FrameworkWindow& window) {
  if (TipState.minimised || !Shell().animationOn() || window.Title() == "[Animation]") return;
  int sx = 0, sy = 0;
  if (!System().CursorPosition(sx, sy)) return;
  const platform::WindowId under = System().WindowAtCursor();
  if (under != window.Handle()) {
    // The pointer left the window that showed the tip (also while it was minimised and
    // restored): the tip goes, unless the pointer only stands on the tip itself.
    if (TipState.shown && TipState.window == window.Handle() && System().Title(under) != "QuickTip")
      DropQuickTip();
    return;
  }
  int cx = sx, cy = sy;
  System().ScreenToClient(window.Handle(), cx, cy);
  platform::Millis now = TickCount();
  bool rests = sx == TipState.x && sy == TipState.y;
  if (!rests) {
    TipState.restStart = now;
    if (TipState.shown) {
      HideQuickTip();
      TipState.shown = false;
    }
  }
  if (now - TipState.restStart > 2000 && Shell().animationOn() && rests && !TipState.shown) {
    if (sx > 0) {
      base::quicktipevent record;
      record.x = cx;
      record.y = cy;
      record.show = 1;
      window.Send(record);
      // Set whether or not the window had a tip to show, so one rest sends one event and
      // TipPending stops asking for ticks.
      TipState.shown = true;
      TipState.window = window.Handle();
    }
    TipState.restStart = now;
  }
  TipState.x = sx;
  TipState.y = sy;
}

namespace {

// The pointer rests on a window that shows tips, and its tip has not shown yet.
bool TipPending() {
  if (TipState.shown || !Shell().animationOn()) return false;
  int sx = 0, sy = 0;
  // Leaves out sx <= 0 just as CheckQuickTip does; otherwise a pointer resting at the left edge
  // would keep ticks wanted for a tip that is not sent.
  if (!System().CursorPosition(sx, sy) || sx <= 0) return false;
  auto found = WindowHandleMap().find(System().WindowAtCursor());
  return found != WindowHandleMap().end() && found->second->Title() != "[Animation]";
}

}  // namespace

bool TicksWanted() { return Shell().busy() || TipPending() || HelpOpenerWatched(); }

bool TicksPaced() { return Shell().songPlaying(); }

void WindowProc(const WindowMessage& message) {
  auto found = WindowHandleMap().find(message.window);
  if (found == WindowHandleMap().end()) {
    // No framework window is registered for this id, so the close is carried out here directly.
    if (message.kind == MessageKind::Close) System().Destroy(message.window);
    return;
  }
  FrameworkWindow& window = *found->second;
  switch (message.kind) {
    case MessageKind::SongUpdate:
      // While a job dialog is active the file "play" is not read, and this message is not kept for
      // later.
      if (!Shell().jobDialogActive()) PlayHandedOverFile();
      return;
    case MessageKind::MouseWheel: {
      HideQuickTip();
      base::keydownevent record;
      // The wheel acts as the page keys: 9 is PageDown, 8 is PageUp.
      record.keyCode = message.wheelDelta < 0 ? 9 : 8;
      window.Send(record);
      return;
    }
    case MessageKind::Destroy:
      System().PostQuit(0);
      return;
    case MessageKind::Close:  // as the system's own handling: the window goes, the loop ends
      System().Destroy(message.window);
      return;
    case MessageKind::Size:
      if (window.Title() == kMainWindowTitle) {
        // A tip belongs to where the pointer rested: neither a minimised main window nor a
        // restored one keeps it.
        TipState.minimised = message.sizeType == platform::SizeType::Minimized;
        DropQuickTip();
      }
      // Runs for every size message that is not a minimise, so OnRestored has to cope with calls
      // that follow no minimise.
      if (message.sizeType != platform::SizeType::Minimized) window.OnRestored();
      return;
    case MessageKind::Move:
      window.OnMoved(message.x, message.y);
      return;
    case MessageKind::Resized:
      window.OnSized(message.x, message.y);
      return;
    case MessageKind::Paint:
      window.PaintFromBackBuffer(message.area);
      return;
    case MessageKind::CancelMode:
      ResetWindowSizers();
      return;
    case MessageKind::Char:
      SendCharacter(window, message);
      return;
    case MessageKind::SysKeyDown:
      // The key is still sent on after Quit, as code 20, so the window object must outlive that
      // call.
      if (message.key == Key::F4) window.Quit();
      SendKey(window, message);
      return;
    case MessageKind::KeyDown:
      SendKey(window, message);
      return;
    case MessageKind::Timer:
      Tick(window, message.ticks);
      return;
    case MessageKind::MouseMove: {
      base::mousemoveevent record;
      record.x = message.x;
      record.y = message.y;
      record.button = (message.keyFlags & platform::kLeftButton)    ? 1
                      : (message.keyFlags & platform::kRightButton) ? 2 : 0;
      window.Send(record);
      return;
    }
    case MessageKind::LButtonDown:
      HideQuickTip();
      // Capture keeps mouse messages coming to this window while the button is held, even outside
      // its area, so that the release is seen.
      System().SetCapture(message.window);
      SendMouse<base::mousedownevent>(window, message, 0);
      return;
    case MessageKind::LButtonUp:
      // Set before the event goes out, so that handlers of the mouse-up already see the request.
      // Capture is released only after they have run.
      PopUpCloseRequested = true;
      SendMouse<base::mouseupevent>(window, message, 0);
      System().ReleaseCapture();
      return;
    case MessageKind::LButtonDblClk:
      SendMouse<base::mousedownevent>(window, message, 1);
      return;
    case MessageKind::RButtonUp: {
      base::menuevent record;
      record.x = message.x;
      record.y = message.y;
      window.Send(record);
      return;
    }
    case MessageKind::DeviceChange: {
      const char* command = message.deviceArrival ? "cdchanged" : "cdremoved";
      SendCommand(window, command);
      if (RecordWindow) SendCommand(*RecordWindow, command);
      return;
    }
    case MessageKind::DropFiles:
      DropFiles(window, message);
      return;
    default:
      return;
  }
}

// Blocks until the platform loop ends, which the PostQuit in the Destroy case asks for.
int RunMessageLoop() {
  System().Run();
  return 0;
}

}  // namespace engine
