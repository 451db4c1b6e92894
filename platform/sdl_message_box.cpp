#include "platform/sdl_message_box.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sdl_backend.h"
#include "platform/x11_display.h"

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

namespace {

// SDL's video drivers without a screen: a box would go to SDL's helper programs, which fork
// from our threaded process and can hang it.
bool Headless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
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
  box.window = SdlWindowOf(static_cast<WindowId>(reinterpret_cast<uintptr_t>(request.owner)));
  box.title = request.caption.c_str();
  box.message = request.text.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int chosen = -1;
  const x11::Focus before = x11::CurrentFocus();
  const int shown = SDL_ShowMessageBox(&box, &chosen);
  x11::ReturnFocus(before);  // the keys go back where they were when the box took them
  // SDL's fallback helpers can fail without an error and leave no button chosen: the text
  // must not be lost then either.
  if (shown != 0 || chosen < 0 || chosen >= static_cast<int>(buttons.size())) {
    Report(request);
    return BoxAnswer::None;
  }
  return buttons[chosen].answer;
}

}  // namespace platform
