// The program's windows and its message loop. Parentless windows (and pop-ups) are real
// borderless windows of the back-end; child windows are emulated inside their top-level window:
// their own position, z-order, clipping, hit-testing, timers and paint. Input of the back-end
// becomes window messages that the loop hands to one window procedure. Main thread only, except
// PostToMainThread and Wake.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/form_loop.h"
#include "platform/windows/window_backend.h"

namespace platform {

enum class MessageKind {
  Destroy,       // the window is gone
  Close,         // asked to close from outside (window manager, task bar)
  Size,          // x, y: new client size; sizeType
  Move,          // x, y: a top-level window's new place on the screen, moved from outside
  Resized,       // x, y: a top-level window's new size, given it from outside
  Paint,         // area: the part to copy from the back buffer
  KeyDown,       // key, keyFlags
  SysKeyDown,    // KeyDown with Alt held
  Char,          // character (a byte: typed UTF-8 text arrives byte by byte, control keys as 1..31)
  Timer,         // the window's 40 ms tick
  MouseMove,     // x, y, keyFlags
  LButtonDown,
  LButtonUp,
  LButtonDblClk,  // only for windows created with doubleClicks
  RButtonDown,
  RButtonUp,
  MButtonDown,
  MButtonUp,
  MouseWheel,    // wheelDelta: > 0 away from the user
  DropFiles,     // files
  DeviceChange,  // deviceArrival: a disc came (true) or went (false)
  CancelMode,    // the program lost the input focus
  SongUpdate,    // another instance's hand-over
};

enum class SizeType { Restored, Minimized, Maximized };

// Flags of the mouse and key state at the time of the message.
enum KeyFlag : uint32_t {
  kLeftButton = 1,
  kRightButton = 2,
  kShiftHeld = 4,
  kControlHeld = 8,
  kMiddleButton = 16,
  kAltHeld = 32,
  kLogoHeld = 64,  // a Windows (logo) key
};

struct WindowMessage {
  MessageKind kind = MessageKind::Timer;
  WindowId window = 0;
  int x = 0, y = 0;  // client coordinates (mouse) or the new size (Size)
  uint32_t keyFlags = 0;
  Key key = Key::None;
  uint8_t character = 0;
  int wheelDelta = 0;
  SizeType sizeType = SizeType::Restored;
  Area area;
  bool deviceArrival = false;
  std::vector<std::string> files;
  int ticks = 1;  // Timer: the 40 ms periods the tick stands for (more than 1 after a rest)
};

// How a window is made.
struct WindowOptions {
  std::string title;
  WindowId parent = 0;     // 0: a top-level window
  bool ownWindow = false;  // with a parent: a pop-up of its own, kept on top; x, y on the screen
  bool menu = false;       // ownWindow: a pop-up menu (else a tip, a band or a picture)
  bool doubleClicks = false;  // the left button's second press comes as LButtonDblClk
  bool timerAtCreation = true;  // else the 40 ms timer starts with the first Show
  bool topmost = false;         // an emulated child drawn above its siblings
  bool decorated = false;       // top-level: framed by a window manager, with its title bar
  WindowId owner = 0;           // top-level: kept above this window's top-level one, as its dialog
  int x = 0, y = 0, width = 0, height = 0;
};

enum class ShowMode { Hide, Normal, Minimized };

class WindowSystem;
// Holds the system's commits for its life (see WindowSystem::HoldCommits); does nothing without
// a system.
class CommitBatch {
 public:
  explicit CommitBatch(WindowSystem* system);
  ~CommitBatch();
  CommitBatch(const CommitBatch&) = delete;
  CommitBatch& operator=(const CommitBatch&) = delete;

 private:
  WindowSystem* system_;
};

using WindowProcedure = std::function<void(const WindowMessage&)>;

class WindowSystem {
 public:
  static constexpr Millis kTimerInterval = 40;
  // A resting timer's period: the 52 ticks after which the worker watch looks again.
  static constexpr Millis kRestInterval = 52 * kTimerInterval;
  // How long the timers keep their pace after the last input or posted task.
  static constexpr Millis kRestAfter = 2500;
  // A paced timer's period, for a playing song's status: the position slider of a short song
  // still moves several times a second, and the time shown steps once a second, as a period
  // that divides the second keeps each step a second after the last.
  static constexpr Millis kPacedInterval = 250;

  WindowSystem(std::unique_ptr<WindowBackend> backend, Clock& clock);
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // The system the program runs on (set by the program, or by a test); null before.
  static WindowSystem* Current();
  static void SetCurrent(WindowSystem* system);

  void SetProcedure(WindowProcedure procedure) { procedure_ = std::move(procedure); }
  // Gives one window a procedure of its own in place of the program's (the edit field); an
  // empty procedure removes it. Forgotten when the window is destroyed.
  void SetWindowProcedure(WindowId id, WindowProcedure procedure);
  WindowBackend& Backend() { return *backend_; }
  Clock& clock() { return clock_; }

  // --- Windows ---
  // A new window (hidden), or 0 when the back-end cannot make it.
  WindowId Create(const WindowOptions& options);
  // Posts Destroy to the window and forgets it.
  void Destroy(WindowId id);
  bool Exists(WindowId id) const { return windows_.count(id) != 0; }
  void Show(WindowId id, ShowMode mode);
  bool Visible(WindowId id) const;
  // Position (parent client or screen) and size; a resize queues a Size message and a repaint.
  void Move(WindowId id, int x, int y, int width, int height);
  Area Geometry(WindowId id) const;
  WindowId Parent(WindowId id) const;
  // Moves a child window (not a pop-up of its own) into another parent, keeping its position
  // in parent coordinates; false when either is missing or the move would make a loop.
  bool SetParent(WindowId id, WindowId parent);
  const std::string& Title(WindowId id) const;
  void Raise(WindowId id);  // brings the window's top-level to the front and gives it the focus
  // A top-level window's shape goes to the back end; a child's masks its own pixels here (its
  // own children keep their rectangles). An empty mask gives the whole rectangle back.
  void SetShape(WindowId id, int width, int height, const std::vector<uint8_t>& inside);
  void StartTimer(WindowId id);
  void StopTimer(WindowId id);
  bool TimerRunning(WindowId id) const;
  Area ScreenSize() const { return backend_->Screen(); }
  // The X window of a top-level window, for the calls of platform/x11/; 0 off X11. Main thread.
  unsigned long NativeWindow(WindowId id) const { return backend_->NativeWindow(id); }
  // The part of the screen that the desktop's panels leave free: where a window maximises to.
  Area WorkArea() const { return backend_->WorkArea(); }
  // Whether the window manager holds the top-level window maximised, as it last said or as the
  // program last asked it (SetMaximised); false without a manager.
  bool Maximised(WindowId id) const;
  // Asks the window manager, where one runs, to maximise or restore the top-level window, and
  // counts it so.
  void SetMaximised(WindowId id, bool maximised);
  // The top-level window was given this place and size from outside (the window manager): they
  // are its own now, without the back-end being asked for them again, which could undo a later
  // change. A Size message follows a new size, as for Move.
  void Adopt(WindowId id, const Area& area);
  // A dotted outline of a screen rectangle above every window (a sizer's rubber band); it takes
  // neither the pointer nor the keyboard, so a drag under way goes on.
  void ShowOutline(const Area& area) { backend_->ShowOutline(area); }
  void HideOutline() { backend_->HideOutline(); }
  // Gives a top-level window its place and size again, after another gave it others.
  void PlaceAgain(WindowId id);
  // Tells the window manager the smallest and largest size of a top-level window.
  void SetSizeLimits(WindowId id, int minWidth, int minHeight, int maxWidth, int maxHeight) {
    backend_->SetSizeLimits(id, minWidth, minHeight, maxWidth, maxHeight);
  }

  // --- Pixels ---
  // Copies a 24-bit BGR area (rows of `stride` bytes) onto the window at (x, y) now, clipped to
  // the window and to the windows above it.
  void Present(WindowId id, const uint8_t* bgr, int stride, int width, int height, int x, int y);
  // While held, what Present copies reaches the screen only when the last hold ends, all areas
  // of a window in one go (controls that change together, such as the level meters).
  void HoldCommits() { ++commitHolds_; }
  void ReleaseCommits();
  void Invalidate(WindowId id, const Area& area);  // a Paint message follows when the loop idles
  void InvalidateAll(WindowId id);
  void Validate(WindowId id, const Area& area);
  Area DirtyArea(WindowId id) const;

  // --- Input state ---
  bool SetCapture(WindowId id);  // the mouse goes to this window until ReleaseCapture
  void ReleaseCapture();
  WindowId Capture() const { return capture_; }
  // The mouse buttons held now (kLeftButton, kRightButton, kMiddleButton).
  uint32_t ButtonsHeld() const { return buttons_; }
  // The modifier keys held at the last input (kShiftHeld, kControlHeld, kAltHeld, kLogoHeld).
  uint32_t ModifiersHeld() const { return modifiers_; }
  // The top-level screen position of the pointer, and the window under it (0 for none of ours).
  bool CursorPosition(int& x, int& y) const { return backend_->GlobalMouse(x, y); }
  WindowId WindowAtCursor() const;
  // Turns a screen point into the window's client coordinates.
  void ScreenToClient(WindowId id, int& x, int& y) const;
  // Keys go to this window while its top-level has the keyboard (default: the top-level).
  void SetKeyboardFocus(WindowId id) { keyboardFocus_ = id; }
  WindowId KeyboardFocus() const { return keyboardFocus_; }
  // While set, every key that reaches one of our windows goes to this one: an open pop-up menu,
  // which never takes the keyboard focus itself, still hears Escape, Return and the arrows.
  void SetKeyGrab(WindowId id) { keyGrab_ = id; }
  WindowId KeyGrab() const { return keyGrab_; }
  // The class cursor of the window; shown while the pointer is over it. Null: the arrow.
  void SetClassCursor(WindowId id, std::shared_ptr<CursorShape> cursor);
  std::shared_ptr<CursorShape> ClassCursor(WindowId id) const;
  // Overrides every class cursor until cleared (wait cursor while a long step runs).
  void SetOverrideCursor(std::shared_ptr<CursorShape> cursor);
  std::shared_ptr<CursorShape> OverrideCursor() const { return override_; }
  // Shows the cursor now; the next pointer move puts the window's own cursor back.
  void ShowCursorNow(std::shared_ptr<CursorShape> cursor);

  // --- The loop ---
  // Queues a message for the window (main thread).
  void PostMessage(const WindowMessage& message);
  // Thread-safe: runs the task on the main thread at the next pass of the loop.
  void PostToMainThread(std::function<void()> task);
  // Thread-safe: ends the loop; a nested loop that sees it ends and posts it again.
  void PostQuit(int code = 0);
  // One pass: posted tasks, then one message (queued and posted messages, then input, then
  // paint, then a due timer), dispatched to the window procedure. Input becomes its message only
  // when its turn comes: it goes where the capture and windows stand after the messages before
  // it. Waits up to `waitMs` (< 0: no limit) for input, a posted task, a due timer or cursor
  // frame when there is nothing to do.
  // False when the quit request was taken instead; re-entrant.
  bool PumpOnce(Millis waitMs);
  // Pumps until quit; gives the quit code.
  int Run();
  // A nested loop: pumps until done() or quit; a quit it saw is posted again for the outer
  // loop. False when it ended by quit.
  bool RunNested(const std::function<bool()>& done);
  // A nested loop that outlasts a quit (work on another thread that must end first): pumps
  // until done(); a quit seen meanwhile is posted again once done() holds. False when one came.
  bool RunNestedUntilDone(const std::function<bool()>& done);
  bool QuitPending() const;

  // Called once per pass before a message is taken (the shell's pollers).
  void SetIdleHook(std::function<void()> hook) { idleHook_ = std::move(hook); }
  // Lets the timers rest while nothing happens: kRestAfter ms after the last input or posted
  // task, with no mouse button held and busy() false, each timer ticks once per kRestInterval;
  // input, a posted task or busy() turning true brings the 40 ms pace back. Without it (the
  // default) timers never rest. busy() runs on the loop's thread.
  void SetTickDemand(std::function<bool()> busy) { busy_ = std::move(busy); }
  // While the timers would rest and paced() is true, they tick once per kPacedInterval instead.
  // paced() runs on the loop's thread.
  void SetPacedDemand(std::function<bool()> paced) { paced_ = std::move(paced); }

 private:
  struct Window;
  struct Root;

  bool Nest(const std::function<bool()>& done, bool outlastQuit);

  Window* Find(WindowId id);
  const Window* Find(WindowId id) const;
  WindowId RootOf(WindowId id) const;
  // Top-level coordinates of the window's client origin.
  void OriginInRoot(WindowId id, int& x, int& y) const;
  bool ShownInRoot(WindowId id) const;
  void MarkLayout(WindowId id);
  void Relayout(Root& root);
  // Whether the window's shape holds its own pixel (x, y); a window without one holds them all.
  static bool InsideShape(const Window& window, int x, int y);
  WindowId HitTest(WindowId root, int x, int y);
  void TakeInput();
  void Translate(const BackendInput& input);
  void TranslateMouse(const BackendInput& input);
  void TranslateKey(const BackendInput& input);
  bool TakeMessage(WindowMessage& message);
  // The timers' period now: kTimerInterval, kPacedInterval or kRestInterval.
  Millis TickInterval(Millis now) const;
  void KeepPace();
  // The longest the loop may sleep before a timer or a cursor frame is due; < 0: no bound.
  Millis SleepBound(Millis waitMs) const;
  void Dispatch(const WindowMessage& message);
  // A Size message of the new width and height, to the window's procedures.
  void DispatchSize(WindowId id, const Area& now);
  void ApplyCursor(WindowId id);
  void AnimateCursor();
  std::optional<Millis> NextCursorFrame() const;  // when an animated cursor's frame ends
  void RunPostedTasks();

  std::unique_ptr<WindowBackend> backend_;
  Clock& clock_;
  WindowProcedure procedure_;
  std::map<WindowId, WindowProcedure> ownProcedures_;
  std::function<void()> idleHook_;
  std::function<bool()> busy_;
  std::function<bool()> paced_;
  Millis lastActivity_ = 0;  // the last input or posted task
  std::map<WindowId, std::unique_ptr<Window>> windows_;
  std::map<WindowId, std::unique_ptr<Root>> roots_;
  WindowId nextId_ = 1;
  uint64_t nextOrder_ = 1;
  std::vector<WindowMessage> queue_;  // FIFO
  std::deque<BackendInput> input_;     // read from the back-end, not yet a message
  WindowId capture_ = 0;
  WindowId keyboardFocus_ = 0;
  WindowId keyGrab_ = 0;
  WindowId lastPointerWindow_ = 0;
  uint32_t buttons_ = 0;  // kLeftButton | kRightButton | kMiddleButton held
  uint32_t modifiers_ = 0;
  std::shared_ptr<CursorShape> override_;
  std::shared_ptr<CursorShape> shownCursor_;
  size_t shownFrame_ = 0;
  Millis frameSince_ = 0;
  std::vector<std::string> pendingDrop_;

  int commitHolds_ = 0;
  std::map<WindowId, std::vector<Area>> heldCommits_;  // by top-level window

  mutable std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  bool quitPending_ = false;
  int quitCode_ = 0;
};

}  // namespace platform
