#include "platform/x11/property.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace platform::x11 {
namespace {

// Xlib's copy of a property, freed however the read ends.
struct Read {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;

  // `units`: how much to read, in 32-bit units as the server counts.
  Read(Display* display, ::Window window, Atom name, Atom wanted, long units) {
    unsigned long after = 0;
    if (XGetWindowProperty(display, window, name, 0, units, False, wanted, &type, &format, &count,
                           &after, &data) != Success) {
      data = nullptr;
      count = 0;
    }
  }
  ~Read() {
    if (data) XFree(data);
  }
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;

  bool Holds(Atom wanted, int wantedFormat) const {
    return data && type == wanted && format == wantedFormat;
  }
};

}  // namespace

std::vector<unsigned long> LongsOf(Display* display, ::Window window, Atom name, Atom type,
                                   long most) {
  Read read(display, window, name, type, most);
  if (!read.Holds(type, 32)) return {};
  const auto* items = reinterpret_cast<const unsigned long*>(read.data);
  return {items, items + read.count};
}

unsigned long LongOf(Display* display, ::Window window, Atom name, Atom type) {
  const std::vector<unsigned long> items = LongsOf(display, window, name, type, 1);
  return items.size() == 1 ? items[0] : 0;
}

long ProcessOf(Display* display, ::Window window) {
  // Xlib keeps the atom once it has been asked for: one round trip a call.
  return static_cast<long>(
      LongOf(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL));
}

std::string TextOf(Display* display, ::Window window, Atom name, Atom type, long most) {
  Read read(display, window, name, type, (most + 3) / 4);
  if (!read.Holds(type, 8)) return {};
  return {reinterpret_cast<const char*>(read.data), std::min<unsigned long>(read.count, most)};
}

}  // namespace platform::x11
