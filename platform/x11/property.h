// Reading a window's property: the one place that asks the server for one, checks its type and
// format and frees Xlib's copy. Any thread, on the connection that thread uses.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace platform::x11 {

// The items of a 32-bit property of `type` (Xlib hands each as an unsigned long), at most
// `most`; empty when the window lacks it, it holds another type or format, or the request failed.
std::vector<unsigned long> LongsOf(Display* display, ::Window window, Atom name, Atom type,
                                   long most);
// The first item of such a property, or 0.
unsigned long LongOf(Display* display, ::Window window, Atom name, Atom type);
// The process that names itself the window's maker (_NET_WM_PID), or 0.
long ProcessOf(Display* display, ::Window window);
// The bytes of an 8-bit property of `type`, at most `most`; empty as above.
std::string TextOf(Display* display, ::Window window, Atom name, Atom type, long most);

}  // namespace platform::x11
