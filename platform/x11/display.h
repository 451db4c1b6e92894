// SDL's own connection to the X server, and what SDL leaves to us on it: who holds the keyboard
// focus, what a window asks of the window manager (no decoration, no keyboard, activation),
// where windows and the pointer are, and the end of the program when the connection to the
// display breaks. Every call does nothing (or answers "none") when SDL does not run on X11.
// Main thread only, but for the calls given a connection of their own.
#pragma once

#include <functional>
#include <string>

struct SDL_Window;
struct SDL_SysWMmsg;
typedef struct _XDisplay Display;

namespace platform::x11 {

// The keyboard focus as the X server holds it.
struct Focus {
  unsigned long window = 0;  // an X window, or None (0) / PointerRoot (1)
  int revert = 0;
  bool known = false;
};
Focus CurrentFocus();
// Puts the focus back as it was; a window that has gone meanwhile is skipped.
void RestoreFocus(const Focus& focus);
// After a box of another connection closed: puts the focus back as it was when the box opened
// unless the user has put it on another window meanwhile (it rests on nothing, or still on
// `borrower`, the box's window). Asked of the window manager where one runs.
void GiveBack(const Focus& before, unsigned long borrower);
bool HoldsFocus(SDL_Window* window);
// True while the keyboard focus rests on nothing or the root: keys go to the window under the
// pointer.
bool KeysFollowPointer();
// Gives the window the keyboard focus when it is mapped.
void GiveFocus(SDL_Window* window);
// The window asks the window manager for no frame decoration (Motif hints), before it is first
// mapped: a manager that comes later reads them too.
void AskNoDecoration(SDL_Window* window);
// The window tells the window manager that it takes no keyboard input.
void RefuseFocus(SDL_Window* window);
// Asks the window manager, on that connection, to give the window the keyboard and raise it:
// as a pager asks, for the user opened what it shows.
void AskActivation(Display* display, unsigned long window);
// The X window of an SDL window; 0 without X11.
unsigned long XWindowOf(SDL_Window* window);
// The X window that a window-manager event of SDL's says was destroyed; 0 for any other event.
unsigned long DestroyedWindow(const SDL_SysWMmsg& message);
// Lets SDL let go of a window that another client destroyed: before it destroys a window it
// thinks shown, SDL waits for the window's unmap, which may never come now.
void LetGoOfDestroyedWindow(SDL_Window* window);
// The name of the display SDL is connected to (or, before its first window, will connect to);
// empty without X11.
std::string DisplayName();
// Where the window's top-left pixel is on the screen, as the server knows it now (inside a
// window manager's frame too); false without X11.
bool ScreenPlace(SDL_Window* window, int& x, int& y);
// Where the pointer is on the screen, as the server knows it; false without X11.
bool PointerOnScreen(int& x, int& y);
// True when a window manager runs on the display (of SDL, or of that connection: a Quiet one
// off the main thread).
bool WindowManagerRuns();
bool WindowManagerRuns(Display* display);
// The window a window manager names on the root as its own (_NET_SUPPORTING_WM_CHECK): the one
// it gives the keyboard while no program's window has it. 0 without a manager.
unsigned long ManagerWindow(Display* display);
// The socket of SDL's connection to the server; -1 without X11 or before SDL's first window.
int ConnectionSocket();

// From now on errors that name a window or drawable no longer there (another client destroyed
// one of ours) are passed over, on every connection: what follows is told by the window's own
// destruction event. Every other error goes where it went before. Main thread, once SDL's video
// runs on X11.
void PassOverGoneWindows();

// Runs `steps` once when the connection to the display breaks, to their end, on the first thread
// that meets the break (any other waits for the end), then ends the process at once with
// `exitCode` (static objects and other threads are left as they are). A helper's own connection
// (x11::Quiet) breaking ends only that helper. Set once SDL's video runs.
void OnDisplayLost(std::function<void()> steps, int exitCode);

}  // namespace platform::x11
