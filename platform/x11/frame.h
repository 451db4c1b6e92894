// A top-level window's 32-bit frame in memory shared with the X server. Showing an area of it is
// one request that the program does not wait for: SDL's own window surface waits for the server
// after every update, which at 25 visualiser frames a second (and their level meters) costs more
// than the drawing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace platform::x11 {

class SharedFrame {
 public:
  // A frame of width x height for the window; null when the window is no X11 window, the
  // display has no shared memory (a remote one) or the window's visual is no 24-bit one of colour masks.
  static std::unique_ptr<SharedFrame> For(SDL_Window* window, int width, int height);
  ~SharedFrame();
  SharedFrame(const SharedFrame&) = delete;
  SharedFrame& operator=(const SharedFrame&) = delete;

  uint32_t* Pixels() const { return pixels_; }
  int Pitch() const { return pitch_; }  // in pixels
  int Width() const { return width_; }
  int Height() const { return height_; }
  int RedShift() const { return redShift_; }
  int GreenShift() const { return greenShift_; }
  int BlueShift() const { return blueShift_; }
  // Asks the server to show the area of the frame in the window, sent with the next Flush. The
  // server reads the pixels when it takes the request: a later drawing may show a little early,
  // never an older one late.
  void Put(int x, int y, int width, int height);
  // Sends what was put.
  void Flush();

 private:
  struct Server;  // the X side: display, window, image and segment
  SharedFrame();

  std::unique_ptr<Server> server_;
  uint32_t* pixels_ = nullptr;
  int pitch_ = 0, width_ = 0, height_ = 0;
  int redShift_ = 16, greenShift_ = 8, blueShift_ = 0;
};

}  // namespace platform::x11
