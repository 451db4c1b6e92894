// The window procedure of every framework window: window messages become event records that the
// window routes to its controls. Beside that it keeps the application shell's duties: the 40 ms
// tick with the worker watch, the quick tips, a second instance's hand-over, help, dropped
// files and disc changes. Also the loop of the main thread and the small shell operations that
// the windows call. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/events.h"
#include "platform/windows/window_system.h"

namespace engine {

// What the window procedure needs of a framework window; the window layer implements it.
class FrameworkWindow {
 public:
  virtual ~FrameworkWindow() = default;
  // Hands the record to the window (its own handler for the class, else its routing).
  virtual void Send(base::event& record) = 0;
  virtual const std::string& Title() const = 0;
  virtual platform::WindowId Handle() const = 0;
  // Copies the area's rows, from the left edge to the area's right edge, from the back buffer.
  virtual void PaintFromBackBuffer(const platform::Area& area) = 0;
  virtual void OnRestored() = 0;
  // The window stands at a new place on the screen: moved from outside the program.
  virtual void OnMoved(int x, int y) = 0;
  // The window was given a new size from outside the program (window manager, other client).
  virtual void OnSized(int width, int height) = 0;
  virtual void Quit() = 0;
};

// What the shell reads and starts beyond the engine; the application fills it in, tests too.
struct ShellServices {
  std::function<bool()> jobDialogActive = [] { return false; };
  std::function<bool()> songPlaying = [] { return false; };
  std::function<bool()> visualiserRunning = [] { return false; };
  std::function<bool()> animationOn = [] { return true; };  // quick tips only while true
  std::function<bool()> workerPresent = [] { return true; };
  // Work that the 40 ms tick drives with no input coming (a job, a seek, the visualiser); while
  // it is false and nothing happens the ticks may rest, at the status pace while a song plays.
  std::function<bool()> busy = [] { return false; };
  std::function<void()> startWorker = [] {};
  // The worker lives but has stopped answering while this program waits on it.
  std::function<bool()> workerStalled = [] { return false; };
  // Ends a stalled worker that this program started; the next look starts another.
  std::function<void()> replaceWorker = [] {};
  // A folder for a list to go to, starting from the one it shows; empty when none is chosen.
  // Nothing asks the user yet, so it answers empty.
  std::function<std::string(const std::string& current)> askFolderName =
      [](const std::string&) { return std::string(); };
  // Opens a document of the program's folder (the help) with the desktop's viewer.
  std::function<void(const std::string&)> openDocument;
  // Size of a text in a face of a cell height; the text layer supplies it (none: 0 x 0).
  std::function<void(const std::string& face, int size, const std::string& text, int& width,
                     int& height)>
      measureText;
};
ShellServices& Shell();

// --- Program-wide state of the window procedure and the framework windows ---
std::map<platform::WindowId, FrameworkWindow*>& WindowHandleMap();
extern platform::WindowId MainWindowHandle;  // the first top-level window made
extern FrameworkWindow* RecordWindow;        // the window titled "[Record]", or none
extern int32_t WatchdogCountdown;            // 50 at start; shared by all windows
extern int32_t BusyTickCountdown;            // 2 at start
extern bool PopUpCloseRequested;             // set by every left-button release
extern bool SkipVisualiserRestart;           // one-shot: the next restore leaves it alone
extern std::vector<std::string> DroppedFiles;
struct QuickTipState {
  int32_t x = 0, y = 0;        // screen position of the pointer at the last tick
  platform::Millis restStart = 0;
  bool shown = false;
  platform::WindowId window = 0;  // the window whose control showed the tip
  bool minimised = false;         // no tips while the main window lies minimised
};
extern QuickTipState TipState;

inline constexpr const char* kMainWindowTitle = "Wubo Tunegarden";
inline constexpr const char* kSongUpdateMessage = "Wubo Tunegarden Song Update";
inline constexpr const char* kHelpFile = "tunegarden.html";

// The translation of one message (installed as the window system's procedure).
void WindowProc(const platform::WindowMessage& message);

// Framework key code of a key, 0 when the key gives no key-down record.
int32_t FrameworkKeyCode(platform::Key key);
// Clears character, code and modifier of the record, then sets the code; false for other keys.
bool TranslateKey(platform::Key key, base::keydownevent& record);
// 6 with Control held, else 5 with Shift held, else 0.
void ReadKeyModifiers(uint32_t keyFlags, base::keydownevent& record);
// Button: middle over left over right; modifier: Shift (1) over Control (2).
void ReadMouseButtons(uint32_t keyFlags, base::mouseevent& record);

void CheckQuickTip(FrameworkWindow& window);
// Whether the ticks have work while no input comes: the shell is busy, or a quick tip is still
// to show for the pointer resting on a window. The loop's tick demand.
bool TicksWanted();
// Whether resting ticks keep the pace of the worker's status: a song plays, and the time and
// the position slider follow it.
bool TicksPaced();
// Replaces DroppedFiles by the paths of a drop, in the order the drop gives them.
void CollectDroppedFiles(const std::vector<std::string>& files);
void PlayShellFile(const std::string& path);
void MinimizeMainWindow();
void ResetWindowSizers();
void HideQuickTip();
// Hides the tip and starts a new rest: the next tip needs two more seconds of a still pointer.
void DropQuickTip();
void SwitchVisualiser(const std::string& word);
void FillFocusOrder(std::vector<std::string>& order);

// Runs the main thread's loop until quit; 0.
int RunMessageLoop();

// Puts the window procedure's state back as at program start (tests).
void ResetWindowProcState();

}  // namespace engine
