#include "platform/sdl/message_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/x11/keyboard_loan.h"
#include "platform/sdl/backend.h"
#include "platform/x11/display.h"

namespace platform {
namespace {

struct Button {
  BoxAnswer answer;
  const char* label;
};

std::vector<Button> ButtonsOf(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok: return {{BoxAnswer::Ok, "OK"}};
    case BoxButtons::OkCancel: return {{BoxAnswer::Ok, "OK"}, {BoxAnswer::Cancel, "Cancel"}};
    case BoxButtons::AbortRetryIgnore:
      return {{BoxAnswer::Abort, "Abort"}, {BoxAnswer::Retry, "Retry"}, {BoxAnswer::Ignore, "Ignore"}};
    case BoxButtons::RetryCancel: return {{BoxAnswer::Retry, "Retry"}, {BoxAnswer::Cancel, "Cancel"}};
    case BoxButtons::YesNo: return {{BoxAnswer::Yes, "Yes"}, {BoxAnswer::No, "No"}};
    case BoxButtons::YesNoCancel:
      return {{BoxAnswer::Yes, "Yes"}, {BoxAnswer::No, "No"}, {BoxAnswer::Cancel, "Cancel"}};
  }
  return {{BoxAnswer::Ok, "OK"}};
}

}  // namespace

void* MessageBoxOwner(uint32_t windowId) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(windowId));
}

// SDL's box closes on such a release; keys typed after it still reached the box's window before
// it went.
std::vector<LoanedKey> KeysAfterClosing(const std::vector<LoanedKey>& keys, bool escapeCloses) {
  std::string pressed;
  for (size_t i = 0; i < keys.size(); ++i) {
    const LoanedKey& key = keys[i];
    const bool closing = key.name == "Return" || key.name == "KP_Enter" ||
                         (escapeCloses && key.name == "Escape");
    if (key.down) pressed = key.name;
    else if (closing && key.name == pressed) return {keys.begin() + i + 1, keys.end()};
  }
  return {};
}

namespace {

// SDL's video drivers without a screen: a box would go to SDL's helper programs, which fork
// from our threaded process and can hang it.
bool Headless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// Without a window manager SDL puts a box at twice its owner's place, often off the screen. An
// unmapped stand-in of the owner's visible part, at half its place, brings the box over the
// owner; under a window manager the owner itself serves.
class OwnerStandIn {
 public:
  explicit OwnerStandIn(SDL_Window* owner) : owner_(owner) {
    if (!owner || x11::WindowManagerRuns()) return;
    SDL_Rect own{}, screen{0, 0, 1024, 768};
    SDL_GetWindowPosition(owner, &own.x, &own.y);
    SDL_GetWindowSize(owner, &own.w, &own.h);
    SDL_GetDisplayBounds(0, &screen);
    SDL_Rect shown{};
    if (!SDL_IntersectRect(&own, &screen, &shown)) shown = screen;
    standIn_ = SDL_CreateWindow("", shown.x / 2, shown.y / 2, shown.w, shown.h,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  }
  ~OwnerStandIn() {
    if (standIn_) SDL_DestroyWindow(standIn_);
  }
  OwnerStandIn(const OwnerStandIn&) = delete;
  OwnerStandIn& operator=(const OwnerStandIn&) = delete;
  SDL_Window* Owner() const { return standIn_ ? standIn_ : owner_; }

 private:
  SDL_Window* owner_;
  SDL_Window* standIn_ = nullptr;
};

void HandOver(const std::vector<LoanedKey>& keys, SDL_Window* to) {
  const Uint32 window = to ? SDL_GetWindowID(to) : 0;
  for (const LoanedKey& key : keys) {
    SDL_Event event{};
    event.type = key.down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window;
    event.key.state = key.down ? SDL_PRESSED : SDL_RELEASED;
    // By the X name where SDL knows it ("F1", "Return"), else by what the key types ("-").
    SDL_Keycode code = SDL_GetKeyFromName(key.name.c_str());
    if (code == SDLK_UNKNOWN && key.text.size() == 1) code = SDL_GetKeyFromName(key.text.c_str());
    event.key.keysym.sym = code;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    event.key.keysym.mod = static_cast<Uint16>((key.shift ? KMOD_SHIFT : 0) |
                                               (key.control ? KMOD_CTRL : 0) |
                                               (key.alt ? KMOD_ALT : 0));
    SDL_PushEvent(&event);
    if (!key.down || key.text.empty() || key.control || key.alt) continue;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = window;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", key.text.c_str());
    SDL_PushEvent(&text);
  }
}

void Report(const MessageBoxRequest& request) {
  std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
}

}  // namespace

BoxAnswer SdlMessageBox::Show(const MessageBoxRequest& request) {
  // Every box is also logged, so a box answered or missed leaves its words behind.
  Report(request);
  if (Headless()) return BoxAnswer::None;
  std::vector<Button> buttons = ButtonsOf(request.buttons);
  std::vector<SDL_MessageBoxButtonData> data;
  for (size_t i = 0; i < buttons.size(); ++i) {
    Uint32 flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
    bool escape = buttons[i].answer == BoxAnswer::Cancel ||
                  (buttons[i].answer == BoxAnswer::No && request.buttons == BoxButtons::YesNo) ||
                  buttons.size() == 1;
    if (escape) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back({flags, static_cast<int>(i), buttons[i].label});
  }
  // SDL has no question icon: questions show as information.
  Uint32 icon = request.icon == BoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                : request.icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                   : SDL_MESSAGEBOX_INFORMATION;
  SDL_MessageBoxData box{};
  box.flags = icon;
  OwnerStandIn owner(
      SdlWindowOf(static_cast<WindowId>(reinterpret_cast<uintptr_t>(request.owner))));
  box.window = owner.Owner();
  box.title = request.caption.c_str();
  box.message = request.text.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int chosen = -1;
  int shown = -1;
  {
    // SDL's box is a window of another connection that nobody hands the keys without a
    // window manager; it names its owner, or has the caption as its title.
    KeyboardBorrower borrower;
    borrower.ownedBy = x11::XWindowOf(box.window);
    borrower.title = box.window ? "" : request.caption;
    KeyboardLoan loan(borrower);
    shown = SDL_ShowMessageBox(&box, &chosen);
    const bool escapeCloses = std::any_of(data.begin(), data.end(), [](const auto& button) {
      return button.flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    });
    HandOver(KeysAfterClosing(loan.End(), escapeCloses), SdlWindowOf(static_cast<WindowId>(
                                               reinterpret_cast<uintptr_t>(request.owner))));
  }
  // SDL's fallback helpers can fail without an error and leave no button chosen: the text
  // must not be lost then either.
  if (shown != 0 || chosen < 0 || chosen >= static_cast<int>(buttons.size())) {
    Report(request);
    return BoxAnswer::None;
  }
  return buttons[chosen].answer;
}

}  // namespace platform
