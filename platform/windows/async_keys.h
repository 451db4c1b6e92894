// The keyboard and the pointer as they are now, for a thread that polls them (the visualiser's
// frame thread) instead of receiving events. The main thread's event loop writes the state as
// input arrives, for every window of the program; any thread reads it.
#pragma once

#include <cstdint>

#include "platform/windows/window_backend.h"

namespace platform {

// Keys are told apart by their letter or digit ('a' to 'z', '0' to '9'; keypad digits count as
// digits) or, for the others, by Key. A key reads as down while it is held, and once more after
// a tap that went down and up between two reads.
void NoteKeyDown(Key key, char character, bool down);
bool AsyncKeyDown(char character);
bool AsyncKeyDown(Key key);
void NoteControlHeld(bool held);
bool AsyncControlHeld();

enum AsyncButton : uint32_t { kAsyncLeft = 1, kAsyncRight = 2 };
// Where the pointer was last seen: over one of the program's top-level windows (client
// coordinates) or over the full-screen picture (its own coordinates).
enum class PointerSurface : uint8_t { None, Window, FullScreen };
void NotePointer(PointerSurface surface, WindowId window, int x, int y);
void NoteButton(uint32_t button, bool down);
uint32_t AsyncButtons();
PointerSurface AsyncPointer(WindowId& window, int& x, int& y);

// Forgets every key and button (tests, and when the program loses the keyboard).
void ResetAsyncKeys();

}  // namespace platform
