/*
 * Keeps one process-wide record of held keys, buttons and the pointer's place, written as input
 * arrives and read by polling. Each key is an atomic byte, so reading one takes no lock; the
 * pointer goes through a mutex because its surface, window and coordinates must belong together.
 * Reading a key also uses up its tap mark, so of two pollers only one sees a short tap.
 */
#include "platform/windows/async_keys.h"

#include <array>
#include <atomic>
#include <mutex>

namespace platform {
namespace {

constexpr size_t kCharacters = 128;
constexpr size_t kKeys = static_cast<size_t>(Key::Other) + 1;

// Bit 1: down now; bit 2: went down since the last read, so that a tap shorter than the
// reader's period is still seen once.
constexpr uint8_t kDown = 1, kTapped = 2;

struct State {
  std::array<std::atomic<uint8_t>, kCharacters> characters{};
  std::array<std::atomic<uint8_t>, kKeys> keys{};
  std::atomic<bool> control{false};
  std::atomic<uint32_t> buttons{0};
  std::mutex pointerMutex;
  PointerSurface surface = PointerSurface::None;
  WindowId window = 0;
  int x = 0, y = 0;
};

State& TheState() {
  static State state;
  return state;
}

// A release clears only kDown; kTapped stays until Read takes it.
void Note(std::atomic<uint8_t>& state, bool down) {
  if (down)
    state |= kDown | kTapped;
  else
    state &= static_cast<uint8_t>(~kDown);
}

// Fetches the old value and drops kTapped in one atomic step. A tap sets 3, its release leaves 2,
// the first Read returns true and leaves 0, and the next returns false. A held key goes from 3 to
// 1 and keeps reading true.
bool Read(std::atomic<uint8_t>& state) { return state.fetch_and(kDown) != 0; }

}  // namespace

void NoteKeyDown(Key key, char character, bool down) {
  State& s = TheState();
  // Through unsigned char a negative char becomes 128 or more and fails the range check instead of
  // indexing before the table.
  const auto c = static_cast<unsigned char>(character);
  if (c > 0 && c < kCharacters) Note(s.characters[c], down);
  if (key != Key::None && key != Key::Other) Note(s.keys[static_cast<size_t>(key)], down);
}

bool AsyncKeyDown(char character) {
  const auto c = static_cast<unsigned char>(character);
  return c < kCharacters && Read(TheState().characters[c]);
}

bool AsyncKeyDown(Key key) { return Read(TheState().keys[static_cast<size_t>(key)]); }

void NoteControlHeld(bool held) { TheState().control = held; }
bool AsyncControlHeld() { return TheState().control; }

void NotePointer(PointerSurface surface, WindowId window, int x, int y) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.pointerMutex);
  s.surface = surface, s.window = window, s.x = x, s.y = y;
}

void NoteButton(uint32_t button, bool down) {
  if (down)
    TheState().buttons |= button;
  else
    TheState().buttons &= ~button;
}

uint32_t AsyncButtons() { return TheState().buttons; }

PointerSurface AsyncPointer(WindowId& window, int& x, int& y) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.pointerMutex);
  window = s.window, x = s.x, y = s.y;
  return s.surface;
}

void ResetAsyncKeys() {
  State& s = TheState();
  for (auto& c : s.characters) c = 0;
  for (auto& k : s.keys) k = 0;
  s.control = false;
  s.buttons = 0;
  NotePointer(PointerSurface::None, 0, 0, 0);
}

}  // namespace platform
