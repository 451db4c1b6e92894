#include "platform/x11_error_trap.h"

namespace platform::x11 {
namespace {

bool errorSeen = false;

int NoteError(Display*, XErrorEvent*) {
  errorSeen = true;
  return 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  XSync(display_, False);
  errorSeen = false;
  previous_ = XSetErrorHandler(NoteError);
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
}

bool ErrorTrap::Clean() {
  XSync(display_, False);
  return !errorSeen;
}

}  // namespace platform::x11
