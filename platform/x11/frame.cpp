/*
 * Draws a window's frame through a System V memory segment that the program and the X server both
 * map. For tests the window and its visual, then takes image, segment, server attachment and
 * graphics context in that order, storing each in Server as it goes. Any refusal returns null, and
 * Server's destructor undoes whatever was taken by then. Afterwards callers write pixels straight
 * into the segment, Put queues areas of it, and Flush sends them.
 */
#include "platform/x11/frame.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>

#include "platform/x11/error_trap.h"

namespace platform::x11 {
namespace {

// The shift of a colour mask of 8 bits: 0xFF0000 is 16.
int ShiftOf(unsigned long mask) { return mask ? std::countr_zero(mask) : 0; }

}  // namespace

// Null or false marks what was not obtained, so a half-built one can be destroyed. The display is
// SDL's and is not closed here.
struct SharedFrame::Server {
  Display* display = nullptr;
  ::Window window = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;

  ~Server() {
    if (attached) XShmDetach(display, &segment);
    if (gc) XFreeGC(display, gc);
    if (image) {
      image->data = nullptr;  // the segment's, not Xlib's to free
      XDestroyImage(image);
    }
    // The detach is only queued until now; unsent, the server would go on holding the segment.
    if (display) XFlush(display);
    if (segment.shmaddr) shmdt(segment.shmaddr);
  }
};

SharedFrame::SharedFrame() : server_(std::make_unique<Server>()) {}
// Defined here because unique_ptr can delete Server only where its full type is known.
SharedFrame::~SharedFrame() = default;

std::unique_ptr<SharedFrame> SharedFrame::For(SDL_Window* window, int width, int height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || width <= 0 || height <= 0 || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  Display* display = info.info.x11.display;
  if (!XShmQueryExtension(display)) return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return nullptr;
  Visual* visual = attributes.visual;
  // Pixels of colour masks, as SDL draws them: true colour, or direct colour (Xvfb's default).
  if ((visual->c_class != TrueColor && visual->c_class != DirectColor) || attributes.depth != 24)
    return nullptr;
  std::unique_ptr<SharedFrame> frame(new SharedFrame);
  Server& server = *frame->server_;
  server.display = display;
  server.window = info.info.x11.window;
  server.image = XShmCreateImage(display, visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                  nullptr, &server.segment, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
  // Pixels are written as uint32_t, so a 24-bit depth packed into three bytes will not do.
  if (!server.image || server.image->bits_per_pixel != 32) return nullptr;
  // The image tells the row length: 640 x 480 gives 2560 * 480 = 1228800 bytes, and a pitch of
  // 2560 / 4 = 640.
  const size_t bytes = static_cast<size_t>(server.image->bytes_per_line) * height;
  server.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (server.segment.shmid < 0) return nullptr;
  server.segment.shmaddr = static_cast<char*>(shmat(server.segment.shmid, nullptr, 0));
  if (server.segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(server.segment.shmid, IPC_RMID, nullptr);
    // shmat fails with -1, not null; cleared so that the destructor does not detach it.
    server.segment.shmaddr = nullptr;
    return nullptr;
  }
  server.segment.readOnly = False;
  server.image->data = server.segment.shmaddr;
  // A server that cannot reach the segment (another machine's) answers with an error.
  bool attached = false;
  {
    ErrorTrap trap(display);
    // XShmAttach only queues the request; Clean waits for the server's verdict.
    attached = XShmAttach(display, &server.segment) && trap.Clean();
  }
  // Marked for removal once both sides hold it: it goes with the last of them, even after a crash.
  shmctl(server.segment.shmid, IPC_RMID, nullptr);
  if (!attached) return nullptr;
  server.attached = true;
  server.gc = XCreateGC(display, server.window, 0, nullptr);
  frame->pixels_ = reinterpret_cast<uint32_t*>(server.segment.shmaddr);
  frame->pitch_ = server.image->bytes_per_line / 4;
  frame->width_ = width;
  frame->height_ = height;
  frame->redShift_ = ShiftOf(visual->red_mask);
  frame->greenShift_ = ShiftOf(visual->green_mask);
  frame->blueShift_ = ShiftOf(visual->blue_mask);
  return frame;
}

// The area has the same place in frame and window. It is not clipped here and must lie inside the
// frame, or the server answers with an error.
void SharedFrame::Put(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  Server& s = *server_;
  XShmPutImage(s.display, s.window, s.gc, s.image, x, y, x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(height), False);
}

void SharedFrame::Flush() { XFlush(server_->display); }

}  // namespace platform::x11
