// The visualiser's polled keys and its full-screen window: a tap shorter than the poll is seen
// once, and the full-screen window is made, shown and given back on the main thread only.
#include "platform/sdl/full_screen_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/windows/async_keys.h"
#include "platform/sdl/backend.h"
#include "platform/windows/window_system.h"

namespace platform {
namespace {

TEST(AsyncKeys, HeldKeysReadDownAndATapIsSeenOnce) {
  ResetAsyncKeys();
  // Key events (d down, u up) between two reads, and what the read gives.
  struct Step {
    const char* events;
    bool reads;
  } steps[] = {
      {"d", true},   // held: down on every read
      {"", true},
      {"u", false},  // released after it was seen
      {"du", true},  // a tap between two reads is still seen ...
      {"", false},   // ... once
  };
  int at = 0;
  for (const Step& step : steps) {
    for (const char* e = step.events; *e; ++e) {
      NoteKeyDown(Key::Escape, 'q', *e == 'd');
    }
    EXPECT_EQ(AsyncKeyDown('q'), step.reads) << "step " << at;
    EXPECT_EQ(AsyncKeyDown(Key::Escape), step.reads) << "step " << at;
    ++at;
  }
}

TEST(AsyncKeys, ButtonsAndThePointer) {
  ResetAsyncKeys();
  NoteButton(kAsyncLeft, true);
  NoteButton(kAsyncRight, true);
  NoteButton(kAsyncLeft, false);
  EXPECT_EQ(AsyncButtons(), static_cast<uint32_t>(kAsyncRight));
  NotePointer(PointerSurface::Window, 7, 30, 40);
  WindowId window = 0;
  int x = 0, y = 0;
  EXPECT_EQ(AsyncPointer(window, x, y), PointerSurface::Window);
  EXPECT_EQ(window, 7u);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
}

TEST(FullScreenWindow, LivesOnTheMainThreadBetweenOpenAndClose) {
  std::unique_ptr<WindowBackend> backend = MakeSdlBackend();
  if (!backend) GTEST_SKIP() << "SDL's dummy video driver is not available";
  FullScreenWindow window;
  int pitch = 0, width = 0, height = 0;
  EXPECT_FALSE(window.Open(640, 480)) << "no window system yet";
  ManualClock clock;
  WindowSystem system(std::move(backend), clock);
  WindowSystem::SetCurrent(&system);
  ASSERT_TRUE(window.Open(640, 480));
  EXPECT_FALSE(window.Shown());  // only asked for: the main loop makes it
  system.PumpOnce(0);
  ASSERT_TRUE(window.Shown()) << SDL_GetError();
  uint8_t* pixels = window.Lock(pitch, width, height);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(pitch, 640 * 4);
  pixels[0] = 0xFF;
  window.Unlock();
  const uint64_t before = window.Presented();
  system.PumpOnce(0);
  EXPECT_EQ(window.Presented(), before + 1);
  window.Close();
  EXPECT_EQ(window.Lock(pitch, width, height), nullptr);
  system.PumpOnce(0);
  EXPECT_FALSE(window.Shown());
  WindowSystem::SetCurrent(nullptr);
}

}  // namespace
}  // namespace platform
