// The SDL back-end on SDL's dummy video driver: SDL events become the input records of the
// window system, and pixels reach the window's frame in its own channel order.
#include "platform/sdl/backend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/message_box.h"
#include "platform/windows/window_system.h"

namespace platform {
namespace {

using Kind = BackendInput::Kind;

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = MakeSdlBackend();
    if (!backend) GTEST_SKIP() << "SDL's dummy video driver is not available";
    ASSERT_TRUE(backend->CreateWindow(1, "test", {10, 20, 100, 50}, WindowRole::Normal));
    windowId = SDL_GetWindowID(SdlWindowOf(1));
  }

  // What one pushed SDL event gives; kind None when it gives nothing.
  BackendInput Convert(SDL_Event event) {
    EXPECT_EQ(SDL_PushEvent(&event), 1);
    // SDL ends each poll cycle at a marker: an event pushed after it shows in the next cycle.
    BackendInput input;
    if (!backend->Poll(input) && !backend->Poll(input)) return BackendInput();
    return input;
  }

  SDL_Event Key(SDL_Keycode code, Uint16 mod, bool down = true) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId;
    event.key.keysym.sym = code;
    event.key.keysym.mod = mod;
    return event;
  }

  std::unique_ptr<WindowBackend> backend;
  Uint32 windowId = 0;
};

TEST_F(SdlBackendTest, KeysGiveTheirKeyLetterAndModifiers) {
  struct Case {
    const char* what;
    SDL_Keycode code;
    Uint16 mod;
    platform::Key key;
    char letter;
    bool shift, control, alt, logo;
  } cases[] = {
      {"keypad Enter", SDLK_KP_ENTER, KMOD_LSHIFT, Key::Return, 0, true, false, false, false},
      {"Windows+M", SDLK_m, KMOD_LGUI, Key::M, 'm', false, false, false, true},
      {"Control+a", SDLK_a, KMOD_RCTRL, Key::Other, 'a', false, true, false, false},
      {"Alt+F4", SDLK_F4, KMOD_LALT, Key::F4, 0, false, false, true, false},
      {"menu key", SDLK_APPLICATION, KMOD_NONE, Key::Apps, 0, false, false, false, false},
      {"right Windows key", SDLK_RGUI, KMOD_RGUI, Key::RightWin, 0, false, false, false, true},
  };
  for (const Case& c : cases) {
    BackendInput input = Convert(Key(c.code, c.mod));
    EXPECT_EQ(input.kind, Kind::Key) << c.what;
    EXPECT_EQ(input.window, 1u) << c.what;
    EXPECT_TRUE(input.down) << c.what;
    EXPECT_EQ(input.key, c.key) << c.what;
    EXPECT_EQ(input.letter, c.letter) << c.what;
    EXPECT_EQ(std::make_tuple(input.shift, input.control, input.alt, input.logo),
              std::make_tuple(c.shift, c.control, c.alt, c.logo))
        << c.what;
  }
  EXPECT_FALSE(Convert(Key(SDLK_ESCAPE, KMOD_NONE, false)).down);
}

TEST_F(SdlBackendTest, MouseWheelWindowAndForeignEvents) {
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.windowID = windowId;
  event.button.button = SDL_BUTTON_RIGHT;
  event.button.x = 7, event.button.y = 8;
  event.button.clicks = 2;
  BackendInput press = Convert(event);
  EXPECT_EQ(press.kind, Kind::MouseButton);
  EXPECT_EQ(std::make_tuple(press.button, press.down, press.x, press.y, press.clicks),
            std::make_tuple(3, true, 7, 8, 2));

  event.button.button = SDL_BUTTON_X1;  // a side button means nothing to the program
  EXPECT_EQ(Convert(event).kind, Kind::None);
  event.button.button = SDL_BUTTON_LEFT;
  event.button.windowID = windowId + 100;  // not one of ours
  EXPECT_EQ(Convert(event).kind, Kind::None);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = windowId;
  wheel.wheel.y = 1;
  EXPECT_EQ(Convert(wheel).wheel, 1);  // away from the user
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_EQ(Convert(wheel).wheel, -1);  // natural scrolling: the same turn, told the other way

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = windowId;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  BackendInput closed = Convert(close);
  EXPECT_EQ(closed.kind, Kind::Close);
  EXPECT_EQ(closed.window, 1u);

  SDL_Event move = close;  // off X11 the event's own place is the place
  move.window.event = SDL_WINDOWEVENT_MOVED;
  move.window.data1 = 140, move.window.data2 = 90;
  BackendInput moved = Convert(move);
  EXPECT_EQ(moved.kind, Kind::Moved);
  EXPECT_EQ(moved.window, 1u);
  EXPECT_EQ(moved.x, 140);
  EXPECT_EQ(moved.y, 90);
}

TEST_F(SdlBackendTest, PresentedPixelsReachTheFrameInItsChannelOrder) {
  ManualClock clock;
  WindowSystem system(std::move(backend), clock);
  WindowOptions options;
  options.width = 100, options.height = 50;
  WindowId id = system.Create(options);
  ASSERT_NE(id, 0u);
  system.Show(id, ShowMode::Normal);
  const uint8_t bgr[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};  // two pixels, padded row
  system.Present(id, bgr, 8, 2, 1, 5, 6);
  Frame frame = system.Backend().LockFrame(id);
  ASSERT_NE(frame.pixels, nullptr);
  auto pixel = [&](int x, int y) {
    uint32_t p = frame.pixels[static_cast<size_t>(y) * frame.pitch + x];
    return std::make_tuple(p >> frame.redShift & 0xFF, p >> frame.greenShift & 0xFF,
                           p >> frame.blueShift & 0xFF);
  };
  EXPECT_EQ(pixel(5, 6), std::make_tuple(0x30u, 0x20u, 0x10u));
  EXPECT_EQ(pixel(6, 6), std::make_tuple(0x60u, 0x50u, 0x40u));
  EXPECT_EQ(pixel(7, 6), std::make_tuple(0u, 0u, 0u));
}

// With no screen the box is not handed to SDL's helper programs: its text goes to standard
// error and nothing is answered.
TEST_F(SdlBackendTest, ABoxWithoutAScreenWritesItsTextAndAnswersNothing) {
  SdlMessageBox boxes;
  MessageBoxRequest request{"database error", "cannot load file zrtdb.txt", BoxIcon::Error,
                            BoxButtons::OkCancel};
  request.owner = MessageBoxOwner(1);
  testing::internal::CaptureStderr();
  BoxAnswer answer = boxes.Show(request);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[database error] cannot load file zrtdb.txt\n");
  EXPECT_EQ(answer, BoxAnswer::None);
}

}  // namespace
}  // namespace platform
