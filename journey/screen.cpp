/*
 * Looks at an X display from outside the program under test: it lists top-level windows, reads
 * their properties, takes pictures and waits until these change or settle. Capture turns part of
 * the root window into packed RGB, the form that the comparisons, the file formats and the waiting
 * methods share. When a window manager runs, the listing looks through its frames to the client
 * inside, and moves and sizes are asked of the manager instead of being made directly. All of a
 * Screen's calls share one connection and its event queue, so event masks must be selected before
 * the action whose events are wanted, as WatchPlaces before PlacesSeen.
 */
#include "journey/screen.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

namespace journey {
namespace {

// Gives the position of the mask's lowest set bit: 0xff0000 gives 16. The test for a zero mask
// keeps the loop from running forever.
int Shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}

// The tolerance holds for each channel by itself and is inclusive: with 2, the values 100 and 102
// count as equal, 100 and 103 do not.
bool Differs(const uint8_t* a, const uint8_t* b, int tolerance) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(a[c]) - int(b[c])) > tolerance) return true;
  return false;
}

// An empty image covers no rectangle of positive size, so a failed capture is turned away here
// before a pixel of it is read.
bool Covers(const Image& image, const Rect& r) {
  return r.x >= 0 && r.y >= 0 && r.x + r.width <= image.width && r.y + r.height <= image.height;
}

void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(value >> shift & 0xff));
}

// The length counts the data alone, while the checksum covers the type and the data. An IEND chunk
// therefore has length 0 but still a checksum over its four letters.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Prefers the UTF-8 title and falls back to the older WM_NAME when that is missing, empty or of
// another type. The 1024 is in units of 4 bytes, so a title is cut after 4096 bytes. Empty when
// the window has neither, or has just gone.
std::string WindowTitle(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success && data && type == utf8) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// A window manager's frame holds the client, whose title and place on the screen count.
// True for a window a manager manages (it sets WM_STATE on its clients, never on its frames).
bool Managed(Display* display, Window window) {
  // Looked up without creating it: when no client has ever used the name on this display, no
  // window can carry the property.
  const Atom state = XInternAtom(display, "WM_STATE", True);
  if (state == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Asking for a missing property still gives Success, with the type None, so it is the type that
  // tells whether it exists. Its value does not matter here.
  const bool found = XGetWindowProperty(display, window, state, 0, 1, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data) == Success &&
                     type != None;
  if (data) XFree(data);
  return found;
}

// The titled client inside a manager's frame, however deep (icewm puts a container between):
// `frame` becomes it, at its place on the screen. Nothing changes when there is none.
bool FramedClient(Display* display, TopWindow& frame, Window in, int depth = 0) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  // The search goes depth first through at most four levels of children, 0 to 3. A window that
  // went in the meantime ends its branch as not found.
  if (depth > 3 || !XQueryTree(display, in, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    std::string title = WindowTitle(display, children[i]);
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window ignored = 0;
    // A window's attributes give its place within its parent, here a frame or container, so its
    // corner is translated to root coordinates. A titled window that is not managed is searched
    // for a client inside it instead.
    if (!title.empty() && XGetWindowAttributes(display, children[i], &attributes) &&
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &ignored) &&
        Managed(display, children[i])) {
      frame = {children[i], title, {x, y, attributes.width, attributes.height}, true};
      found = true;
    } else {
      found = FramedClient(display, frame, children[i], depth + 1);
    }
  }
  if (children) XFree(children);
  return found;
}
// Starts at the frame's own window and drops the result: without a client inside, the entry keeps
// the frame's title and area.
void FramedClient(Display* display, TopWindow& frame) { FramedClient(display, frame, frame.id); }

// A window listed on the root may have been put in a manager's frame since the list was taken:
// its attributes then give its place in the frame, not on the screen. It is found in its frame.
bool StillOnRoot(Display* display, Window window, Window root) {
  Window parent = 0, *children = nullptr, ignored = 0;
  unsigned int count = 0;
  // A window that no longer exists also counts as not on the root, so Windows leaves it out.
  if (!XQueryTree(display, window, &ignored, &parent, &children, &count)) return false;
  if (children) XFree(children);
  return parent == root;
}

}  // namespace

bool Screen::WindowManagerRuns() const {
  if (!display_) return false;
  Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The property on the root is what shows a manager that follows the EWMH conventions; one that
  // does not set it counts as not running, and windows are then moved and sized directly.
  bool found = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                                  XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
               type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

Image Image::Crop(const Rect& r) const {
  Image out;
  // Nothing is clipped: a rectangle that reaches even one pixel outside gives an empty image, so a
  // result always has the full size asked for.
  if (!Covers(*this, r)) return out;
  out.width = r.width;
  out.height = r.height;
  out.rgb.reserve(size_t(r.width) * r.height * 3);
  for (int y = 0; y < r.height; ++y) {
    const uint8_t* row = Pixel(r.x, r.y + y);
    out.rgb.insert(out.rgb.end(), row, row + size_t(r.width) * 3);
  }
  return out;
}

bool Image::SavePng(const std::string& path) const {
  if (width <= 0 || height <= 0) return false;
  std::string raw;  // each row: filter byte 0, then the row's RGB
  raw.reserve(size_t(width * 3 + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(Pixel(0, y)), size_t(width) * 3);
  }
  // compressBound gives the largest size the packed data can have, so the buffer cannot be too
  // small. compress2 then sets packed_size to the bytes really used, and the string is cut to that
  // before it goes into a chunk.
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9) != Z_OK)
    return false;
  packed.resize(packed_size);
  std::string header;
  PutBigEndian(header, uint32_t(width));
  PutBigEndian(header, uint32_t(height));
  // The length is given because the bytes hold zeros: without it the string would end after the
  // second byte.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  std::ofstream out(path, std::ios::binary);
  out.write(png.data(), std::streamsize(png.size()));
  return bool(out);
}

bool Image::SavePpm(const std::string& path) const {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  return bool(out);
}

std::optional<Image> Image::LoadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> words;
  std::string word;
  // Four words make up the header: the format, the width, the height and the largest value. A word
  // that starts with # drops the rest of its line, and the words before it are kept.
  while (words.size() < 4 && in >> word) {
    if (word[0] == '#') {
      std::getline(in, word);
      continue;
    }
    words.push_back(word);
  }
  // Exactly one byte of white space parts the header from the pixels. Skipping more would eat
  // pixels whose values happen to be those of spaces or line ends.
  in.get();
  if (words.size() < 4 || words[0] != "P6" || words[3] != "255") return std::nullopt;
  Image image;
  image.width = std::atoi(words[1].c_str());
  image.height = std::atoi(words[2].c_str());
  image.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() < size_t(image.width) * image.height * 3)
    return std::nullopt;
  // Too few bytes were refused above; extra ones after the last row are cut off, so that rgb is
  // always width * height * 3 long.
  image.rgb.resize(size_t(image.width) * image.height * 3);
  return image;
}

int DifferingPixels(const Image& a, const Image& b, const Rect& r, int tolerance) {
  // -1 means that no comparison was possible, which a caller must keep apart from 0, no
  // difference. The rectangle applies at the same coordinates in both images.
  if (!Covers(a, r) || !Covers(b, r)) return -1;
  int differ = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) differ += Differs(a.Pixel(x, y), b.Pixel(x, y), tolerance);
  return differ;
}

int DifferingPixels(const Image& a, const Image& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return -1;
  return DifferingPixels(a, b, {0, 0, a.width, a.height}, tolerance);
}

std::optional<Image> LoadBmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads a little-endian number. Each byte goes through uint8_t first, since a plain char of 0x80
  // or more may be negative and would fill the upper bits with ones.
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  // 54 bytes are the file header of 14 and the information header of 40, so every header field
  // read below lies inside the data. Pictures of other depths than 24 bits are refused.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || uint8_t(bytes[28]) != 24)
    return std::nullopt;
  Image image;
  image.width = int(u32(18));
  image.height = std::abs(int(int32_t(u32(22))));
  // A positive height means that the bottom row comes first in the file, a negative one that the
  // top row does.
  const bool bottomUp = int32_t(u32(22)) > 0;
  // Rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels and a stride of
  // 16, a width of 4 has 12 and needs no padding.
  const size_t offset = u32(10), stride = (size_t(image.width) * 3 + 3) & ~size_t(3);
  if (image.width <= 0 || bytes.size() < offset + stride * image.height) return std::nullopt;
  image.rgb.resize(size_t(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    const char* row = bytes.data() + offset + stride * (bottomUp ? image.height - 1 - y : y);
    // The file holds blue, green, red, so the channel index runs backwards: c = 0 takes byte 2,
    // the red one.
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 3; ++c) image.rgb[(size_t(y) * image.width + x) * 3 + c] = uint8_t(row[x * 3 + 2 - c]);
  }
  return image;
}

// Compares the picture with the part of the shot whose top left corner is `at`. Gives -1 when the
// file cannot be loaded or the picture would reach outside the shot, otherwise the number of
// differing pixels.
int DiffersFromPicture(const Image& shot, const std::string& file, Point at) {
  std::optional<Image> picture = LoadBmp(file);
  if (!picture) return -1;
  const Rect place{at.x, at.y, picture->width, picture->height};
  if (!Covers(shot, place)) return -1;
  return DifferingPixels(shot.Crop(place), *picture);
}

int PixelsOfColour(const Image& image, const Rect& r, uint32_t rgb, int tolerance) {
  // An area outside the image gives 0 here, not -1, so a caller cannot tell it from an area
  // without the colour.
  if (!Covers(image, r)) return 0;
  // The colour is written 0xRRGGBB: 0xff8000 becomes 255, 128, 0.
  const uint8_t want[3] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
  int count = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) count += !Differs(image.Pixel(x, y), want, tolerance);
  return count;
}

namespace {
// Windows come and go while a test looks at them: an error about a window that just went is
// no reason to end the test program (Xlib's default handler exits).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

Screen::Screen(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
  // Xlib keeps one error handler for the whole process, so this also holds for other connections.
  // Calls on a window that has gone then report failure through their results, which is why these
  // are checked.
  XSetErrorHandler(&IgnoreXError);
}

Screen::~Screen() {
  if (display_) XCloseDisplay(display_);
}

Rect Screen::Bounds() const {
  if (!display_) return {};
  int screen = DefaultScreen(display_);
  return {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

std::vector<TopWindow> Screen::Windows() const {
  std::vector<TopWindow> windows;
  if (!display_) return windows;
  Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return windows;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // Left out are windows that went since the list was taken, unmapped ones, and those that have
    // moved into a frame, whose coordinates would no longer be the screen's.
    if (!XGetWindowAttributes(display_, children[i], &attributes) ||
        attributes.map_state != IsViewable || !StillOnRoot(display_, children[i], root))
      continue;
    TopWindow window;
    window.id = children[i];
    window.title = WindowTitle(display_, children[i]);
    window.area = {attributes.x, attributes.y, attributes.width, attributes.height};
    // A frame names no client, or a name of its own (icewm's "Frame").
    if (window.title.empty() || (!Managed(display_, window.id) && WindowManagerRuns()))
      FramedClient(display_, window);
    windows.push_back(window);
  }
  if (children) XFree(children);
  return windows;
}

std::optional<TopWindow> Screen::Find(const std::string& title) const {
  auto windows = Windows();
  // The list runs from the bottom of the stack to the top, so going backwards finds the uppermost
  // window when several share a title.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (it->title == title) return *it;
  return std::nullopt;
}

std::optional<TopWindow> Screen::WaitForWindow(const std::string& title, Seconds timeout) const {
  std::optional<TopWindow> found;
  // The condition stores what it finds, so the window returned is the one from the look that
  // succeeded, and empty after a timeout.
  WaitFor([&] { return (found = Find(title)).has_value(); }, timeout);
  return found;
}

bool Screen::WaitForWindowGone(const std::string& title, Seconds timeout) const {
  return WaitFor([&] { return !Find(title).has_value(); }, timeout);
}

std::vector<TopWindow> Screen::NewWindows(const std::vector<TopWindow>& before) const {
  std::vector<TopWindow> fresh;
  // Compared by id, not by title or place: a window that was moved or renamed is not new. A client
  // put in a frame since `before` keeps its own id and stays known, as long as Windows finds it in
  // there.
  for (const auto& window : Windows())
    if (std::none_of(before.begin(), before.end(), [&](const TopWindow& w) { return w.id == window.id; }))
      fresh.push_back(window);
  return fresh;
}

bool Screen::HasKeyboard(const TopWindow& window) const {
  if (!display_) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  const Window root = DefaultRootWindow(display_);
  // Gives 0 when the window has gone, which ends the walks below with "no".
  auto parentOf = [&](Window inner) {
    Window top = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, inner, &top, &parent, &children, &count)) return Window(0);
    if (children) XFree(children);
    return parent;
  };
  // Focus on the root or PointerRoot: the keys go to the top-level window under the pointer.
  if (focus == PointerRoot || focus == root) {
    Window top = 0, under = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int buttons = 0;
    XQueryPointer(display_, root, &top, &under, &rx, &ry, &wx, &wy, &buttons);
    // This is the root's child under the pointer, or 0 when the pointer is over the bare root; no
    // window matches 0, so the answer is then false.
    focus = under;
    // The pointer's top-level window holds the window (in a manager's frame), or is it.
    for (Window w = window.id; w && w != root; w = parentOf(w))
      if (w == focus) return true;
    return false;
  }
  // The focus may rest on a window inside the top-level one (a toolkit's own focus window).
  for (Window w = focus; w > PointerRoot && w != root; w = parentOf(w))
    if (w == window.id) return true;
  return false;
}

// Asks the window manager to move or size the window (_NET_MOVERESIZE_WINDOW, as a pager asks):
// `given` holds its flags of x, y, width and height (bits 8 to 11), in the client's own terms.
static void AskMoveResize(Display* display, Window window, long given, const Rect& place) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_MOVERESIZE_WINDOW", False);
  event.xclient.format = 32;
  // The low byte is the gravity; StaticGravity makes the position that of the client's contents
  // and not of its frame. Bits 12 and up name who asks, where 2 stands for a pager.
  event.xclient.data.l[0] = StaticGravity | given | 2 << 12;
  event.xclient.data.l[1] = place.x;
  event.xclient.data.l[2] = place.y;
  event.xclient.data.l[3] = place.width;
  event.xclient.data.l[4] = place.height;
  // The message goes to the root with these masks because the manager is the client listening
  // there for redirected requests.
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void Screen::MoveWindow(const TopWindow& window, Point to) const {
  if (!display_) return;
  // Only the x and y flags are set, so the zero width and height are not taken as a size.
  if (WindowManagerRuns())
    AskMoveResize(display_, window.id, 1 << 8 | 1 << 9, {to.x, to.y, 0, 0});
  else
    XMoveWindow(display_, window.id, to.x, to.y);
  // The sync makes sure that the server has the request. A manager may carry it out later, so the
  // new place still has to be waited for.
  XSync(display_, False);
}

void Screen::ResizeWindow(const TopWindow& window, int width, int height) const {
  if (!display_) return;
  // Bits 10 and 11 announce the width and height alone; the zero position is ignored.
  if (WindowManagerRuns())
    AskMoveResize(display_, window.id, 1 << 10 | 1 << 11, {0, 0, width, height});
  else
    XResizeWindow(display_, window.id, width, height);
  XSync(display_, False);
}

void Screen::SetMaximised(const TopWindow& window, bool maximised) const {
  if (!display_) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.id;
  event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  // 1 adds the states and 0 removes them. Both directions go in one message, so the manager gets a
  // single request. It takes a running manager to act on it.
  event.xclient.data.l[0] = maximised ? 1 : 0;
  event.xclient.data.l[1] = long(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  event.xclient.data.l[2] = long(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  event.xclient.data.l[3] = 2;  // asked by a pager, as wmctrl asks
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display_, False);
}

bool Screen::Maximised(const TopWindow& window) const {
  if (!display_) return false;
  const Atom vertical = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom horizontal = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display_, window.id, XInternAtom(display_, "_NET_WM_STATE", False), 0, 64,
                         False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      type == XA_ATOM && format == 32) {
    // Xlib hands out 32-bit property items as longs, which take 8 bytes each on 64-bit Linux;
    // reading them as uint32_t would go wrong. One direction alone is enough to count as
    // maximised.
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) found |= atoms[i] == vertical || atoms[i] == horizontal;
  }
  if (data) XFree(data);
  return found;
}

Rect Screen::WorkArea() const {
  const Rect screen = Bounds();
  if (!display_) return screen;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Rect area = screen;
  // Four numbers are asked for, so with several desktops only the first one's area is read. When
  // the property is missing or malformed, the whole screen stands in.
  if (XGetWindowProperty(display_, DefaultRootWindow(display_),
                         XInternAtom(display_, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 4) {
    const auto* n = reinterpret_cast<const unsigned long*>(data);
    area = {int(n[0]), int(n[1]), int(n[2]), int(n[3])};
  }
  if (data) XFree(data);
  return area;
}

void Screen::WatchPlaces(const TopWindow& window) const {
  if (!display_) return;
  // This replaces the events this connection had selected on the window. After the sync the server
  // reports each later change, and the events wait in the queue until PlacesSeen takes them.
  XSelectInput(display_, window.id, StructureNotifyMask);
  XSync(display_, False);
}

std::vector<Rect> Screen::PlacesSeen(const TopWindow& window) const {
  std::vector<Rect> places;
  if (!display_) return places;
  XSync(display_, False);
  XEvent event;
  // Takes the events out of the queue, so a second call gives only what came after the first.
  // Other kinds of events stay. Coordinates are as reported: relative to the parent in the
  // server's own events, to the root in those a manager sends.
  while (XCheckTypedWindowEvent(display_, window.id, ConfigureNotify, &event))
    places.push_back({event.xconfigure.x, event.xconfigure.y, event.xconfigure.width,
                      event.xconfigure.height});
  return places;
}

std::optional<std::array<int, 4>> Screen::SizeLimits(const TopWindow& window) const {
  if (!display_) return std::nullopt;
  XSizeHints hints{};
  long supplied = 0;
  // Both limits must be set by the program; with just one of them there is no answer, as the other
  // pair would hold no meaning.
  if (!XGetWMNormalHints(display_, window.id, &hints, &supplied) ||
      (hints.flags & (PMinSize | PMaxSize)) != (PMinSize | PMaxSize))
    return std::nullopt;
  return std::array<int, 4>{hints.min_width, hints.min_height, hints.max_width, hints.max_height};
}

std::array<long, 4> Screen::FrameExtents(const TopWindow& window) const {
  std::array<long, 4> extents{};
  if (!display_) return extents;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window.id, XInternAtom(display_, "_NET_FRAME_EXTENTS", False),
                         0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_CARDINAL && format == 32 && count == 4) {
    // The order is left, right, top, bottom. A window without the property keeps four zeros, the
    // same as one without a border.
    const long* values = reinterpret_cast<const long*>(data);
    for (size_t i = 0; i < 4; ++i) extents[i] = values[i];
  }
  if (data) XFree(data);
  return extents;
}

bool Screen::ManagerRoundTrip(Seconds timeout) const {
  if (!display_) return false;
  const Window root = DefaultRootWindow(display_);
  const Window probe = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
  // Selected before the first request goes out, so that a quick answer is not missed. The probe is
  // never mapped and does not show on the screen.
  XSelectInput(display_, probe, PropertyChangeMask | StructureNotifyMask);
  XEvent ask{};
  ask.xclient.type = ClientMessage;
  ask.xclient.window = probe;
  ask.xclient.message_type = XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False);
  ask.xclient.format = 32;
  // Asked again while unanswered: a manager that is still starting may read the request into a
  // queue of its own and only look at that queue again when another event wakes it.
  // A manager that does not answer the request (fluxbox, icewm) still carries out a size asked
  // of a window it does not manage: the probe's new size is its answer.
  auto asked = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  // Each round asks for a width one larger, 2 at first, because a resize to the present size would
  // cause no event. `asked` starts a second in the past, so the first look sends at once and later
  // ones every 250 ms. Without a manager the server resizes the probe itself, and that counts as
  // an answer too.
  int size = 1;
  const bool answered = WaitFor([&] {
    if (std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(250)) {
      XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
      XResizeWindow(display_, probe, ++size, 1);
      XSync(display_, False);
      asked = std::chrono::steady_clock::now();
    }
    XEvent event;
    while (XCheckWindowEvent(display_, probe, PropertyChangeMask | StructureNotifyMask, &event))
      if ((event.type == PropertyNotify && event.xproperty.atom == extents) ||
          event.type == ConfigureNotify)
        return true;
    return false;
  }, timeout);
  XDestroyWindow(display_, probe);
  // Brings in what is still under way, the probe's own destruction among it, so that the loop
  // below can empty the queue of it.
  XSync(display_, False);
  XEvent late;  // answers to the requests asked again
  while (XCheckWindowEvent(display_, probe, PropertyChangeMask | StructureNotifyMask, &late)) {
  }
  return answered;
}

bool Screen::PingProgram(const TopWindow& window, Seconds timeout) const {
  if (!display_) return false;
  static long pings = 0;
  // Each ping has its own number, counted across all Screens of the process, so a late answer to
  // an earlier ping that timed out is not taken for this one's.
  const long mark = ++pings;
  const Window root = DefaultRootWindow(display_);
  // The root's mask for this connection is read first, then widened for the wait and put back at
  // the end; selecting replaces the mask, and other selections on the root would be lost
  // otherwise.
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, root, &attributes);
  // The answer comes back as a client message to the root window.
  XSelectInput(display_, root, attributes.your_event_mask | SubstructureNotifyMask);
  XEvent ping{};
  ping.xclient.type = ClientMessage;
  ping.xclient.window = window.id;
  ping.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  ping.xclient.format = 32;
  ping.xclient.data.l[0] = long(XInternAtom(display_, "_NET_WM_PING", False));
  ping.xclient.data.l[1] = mark;
  ping.xclient.data.l[2] = long(window.id);
  // With an empty mask the event goes to the client that created the window. The program is
  // expected to send the same data back to the root, so the atom and the number are compared
  // below.
  XSendEvent(display_, window.id, False, NoEventMask, &ping);
  XSync(display_, False);
  const bool answered = WaitFor([&] {
    XEvent event;
    // Client messages on the root that do not match are taken from the queue and dropped.
    while (XCheckTypedWindowEvent(display_, root, ClientMessage, &event))
      if (event.xclient.data.l[0] == ping.xclient.data.l[0] && event.xclient.data.l[1] == mark)
        return true;
    return false;
  }, timeout);
  XSelectInput(display_, root, attributes.your_event_mask);
  XSync(display_, False);
  return answered;
}

Image Screen::Capture(const Rect& wanted) const {
  Image image;
  if (!display_) return image;
  Rect bounds = Bounds();
  // The part outside the screen is cut off: x = -10 with a width of 100 becomes x = 0 with a width
  // of 90. The image is then smaller than asked, and its pixel 0,0 is the cut area's corner.
  Rect area{std::max(0, wanted.x), std::max(0, wanted.y), 0, 0};
  area.width = std::min(wanted.x + wanted.width, bounds.width) - area.x;
  area.height = std::min(wanted.y + wanted.height, bounds.height) - area.y;
  if (area.width <= 0 || area.height <= 0) return image;
  // Read from the root, so the picture holds what is visible there, with any window that covers
  // the one of interest.
  XImage* shot = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                           unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
  if (!shot) return image;
  const int red = Shift(shot->red_mask), green = Shift(shot->green_mask), blue = Shift(shot->blue_mask);
  image.width = area.width;
  image.height = area.height;
  image.rgb.resize(size_t(area.width) * area.height * 3);
  uint8_t* out = image.rgb.data();
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      unsigned long pixel = XGetPixel(shot, x, y);
      *out++ = uint8_t((pixel & shot->red_mask) >> red);
      *out++ = uint8_t((pixel & shot->green_mask) >> green);
      *out++ = uint8_t((pixel & shot->blue_mask) >> blue);
    }
  XDestroyImage(shot);
  return image;
}

bool Screen::WaitForChange(const Rect& area, const Image& before, int pixels, Seconds timeout) const {
  // Captures start at 0,0, so the comparison uses the area's size without its place. `before` must
  // be a picture of the same area, and the area must lie on the screen: a clipped capture compares
  // as -1 and never reaches a positive count.
  const Rect whole{0, 0, area.width, area.height};
  return WaitFor([&] { return DifferingPixels(Capture(area), before, whole, 2) >= pixels; }, timeout);
}

Image Screen::WaitForPainted(const TopWindow& window, const Rect& area, Seconds settle,
                             Seconds answer) const {
  // A program that does not answer has not painted what its events asked for: what the test
  // looks at next would be a picture of before them.
  if (!PingProgram(window, answer) || !PingProgram(window, answer))
    ADD_FAILURE() << "the program of window " << window.id << " does not answer its pings";
  return WaitForStill(area, settle);
}

Image Screen::WaitForStill(const Rect& area, Seconds settle, Seconds timeout) const {
  // Each picture is compared with the one before it, not with the first, so the area may change
  // for a while and needs only one unchanged interval of `settle` to count as still. An area
  // wholly off the screen gives empty pictures, which are equal at once.
  Image last = Capture(area);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(settle);
  const bool still = WaitFor(
      [&] {
        std::this_thread::sleep_for(wait);
        Image now = Capture(area);
        // Exact equality is asked for, and a failed comparison, -1, does not count as still.
        bool same = DifferingPixels(now, last, 0) == 0;
        last = std::move(now);
        return same;
      },
      timeout, std::chrono::milliseconds(0));
  if (!still)
    std::cerr << "journey: " << area.width << "x" << area.height << " at " << area.x << ","
              << area.y << " never stood still" << std::endl;
  // After a timeout this is the latest picture, of an area that may still be moving; only the
  // message above tells so.
  return last;
}

}  // namespace journey
