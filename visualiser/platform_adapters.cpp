/*
 * Connects the visualiser to the platform through three adapters: polled keys and pointer, the
 * full-screen window, and a test for other programs' windows. ConnectVisualiserToPlatform
 * registers one of each, and the visualiser then reaches them through their abstract interfaces.
 * Calls are translated and passed on; the only state kept here is whether full screen is open and
 * the probe of the watched window.
 */
#include "visualiser/platform_adapters.h"

#include "platform/windows/async_keys.h"
#include "platform/windows/window_system.h"
#include "platform/sdl/full_screen_window.h"
#include "platform/x11/stacking.h"
#include "visualiser/animation_input.h"
#include "visualiser/full_screen_display.h"
#include "visualiser/renderer_state.h"

namespace visualiser {
namespace {

class PlatformInput final : public AnimationInput {
 public:
  // Relies on the order of VisualKey: the digits must hold the values 0 to 9, because the value is
  // added to '0', and named keys are dealt with before the letters.
  bool Down(VisualKey key) const override {
    using platform::Key;
    const int k = static_cast<int>(key);
    if (k <= static_cast<int>(VisualKey::Digit9))
      return platform::AsyncKeyDown(static_cast<char>('0' + k));
    switch (key) {
      case VisualKey::Enter: return platform::AsyncKeyDown(Key::Return);
      case VisualKey::Esc: return platform::AsyncKeyDown(Key::Escape);
      case VisualKey::Space: return platform::AsyncKeyDown(Key::Space);
      case VisualKey::Ctrl: return platform::AsyncControlHeld();
      case VisualKey::F5: return platform::AsyncKeyDown(Key::F5);
      case VisualKey::F9: return platform::AsyncKeyDown(Key::F9);
      case VisualKey::F10: return platform::AsyncKeyDown(Key::F10);
      case VisualKey::F11: return platform::AsyncKeyDown(Key::F11);
      case VisualKey::F12: return platform::AsyncKeyDown(Key::F12);
      default: break;
    }
    // Must match the enumerators from Q on, one for one: Q + 5 gives 'u', as there is no y. The 17
    // below is the string's length and has to change with it.
    static const char kLetters[] = "qwertuiopasdfjbkl";
    const int letter = k - static_cast<int>(VisualKey::Q);
    return letter >= 0 && letter < 17 && platform::AsyncKeyDown(kLetters[letter]);
  }
  uint32_t Buttons() const override {
    const uint32_t held = platform::AsyncButtons();
    return (held & platform::kAsyncLeft ? kPointerLeft : 0) |
           (held & platform::kAsyncRight ? kPointerRight : 0);
  }
  // Full screen reports window 0; when the pointer is nowhere, window is left as the caller set
  // it.
  PointerPlace Pointer(uint32_t& window, int& x, int& y) const override {
    platform::WindowId id = 0;
    switch (platform::AsyncPointer(id, x, y)) {
      case platform::PointerSurface::Window: window = id; return PointerPlace::Window;
      case platform::PointerSurface::FullScreen: window = 0; return PointerPlace::FullScreen;
      default: return PointerPlace::None;
    }
  }
  bool TakeLeaveRequest() override { return platform::TheFullScreenWindow().TakeLeaveRequest(); }
};

// The full-screen window is its own black backdrop and shows no pointer of its own.
class PlatformDisplay final : public FullScreenDisplay {
 public:
  // The depth is only checked, not passed on. A refused depth leaves the display and open_ as they
  // were.
  bool Open(int32_t width, int32_t height, int32_t depth) override {
    if (depth != 32 && depth != 24) return false;
    open_ = platform::TheFullScreenWindow().Open(width, height);
    return open_;
  }
  // A second call returns false without touching the window.
  bool Close() override {
    const bool was = open_;
    if (open_) platform::TheFullScreenWindow().Close();
    open_ = false;
    return was;
  }
  bool Lock(SurfaceLock& lock) override {
    int pitch = 0, width = 0, height = 0;
    uint8_t* pixels = platform::TheFullScreenWindow().Lock(pitch, width, height);
    if (!pixels) return false;
    // Always 32 bits, even when Open was asked for 24, so drawing code must go by this depth.
    lock = {pixels, pitch, width, height, 32};
    return true;
  }
  void Unlock() override { platform::TheFullScreenWindow().Unlock(); }
  void ShowBackdrop() override {}
  void HideBackdrop() override {}
  void ShowCursor() override {}
  void MoveCursor(int32_t, int32_t) override {}

 private:
  bool open_ = false;
};

class PlatformCoverTest final : public CoverTest {
 public:
  void Watch(platform::WindowId topLevel) override {
    const platform::WindowSystem* system = platform::WindowSystem::Current();
    // Without a window system or a top-level window the probe is given 0.
    probe_.Watch(system && topLevel ? system->NativeWindow(topLevel) : 0);
  }
  bool Covered(int x, int y) override { return probe_.OtherProcessAt(x, y); }

 private:
  platform::StackingProbe probe_;
};

}  // namespace

void ConnectVisualiserToPlatform() {
  // Static because only their addresses are handed over: they must outlive this call.
  static PlatformInput input;
  static PlatformDisplay display;
  static PlatformCoverTest cover;
  SetAnimationInput(&input);
  SetCoverTest(&cover);
  TheAnimationRenderer().SetFullScreenDisplay(&display);
}

}  // namespace visualiser
