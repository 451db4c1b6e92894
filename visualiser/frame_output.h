// Where finished frames of the small view and the window view go. The frame thread never touches
// a window: it hands each frame to a mailbox, and the main thread shows the newest one. In the
// small view the pixels the punch mask leaves empty show the main window's back buffer as it is
// when the frame is shown, so what the skin draws under the view (the level meter) stays live.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/windows/window_backend.h"

namespace platform {
class WindowSystem;
}

namespace ui {
class BitmapImage;
class WindowSurface;
}

namespace visualiser {

class FrameOutput {
 public:
  virtual ~FrameOutput() = default;
  // Frame thread: width x height pixels of 4 bytes (blue, green, red, unused), rowBytes a row,
  // for the window at (x, y). mask: one byte per pixel, 0 where the background shows; null for
  // an opaque frame.
  virtual void Show(platform::WindowId window, int x, int y, const uint8_t* pixels, int rowBytes,
                    int width, int height, const uint8_t* mask) = 0;
};

// The program's frame output: frames reach the window on the main thread through the window
// system's posted tasks.
class MailboxFrameOutput : public FrameOutput {
 public:
  void Show(platform::WindowId window, int x, int y, const uint8_t* pixels, int rowBytes,
            int width, int height, const uint8_t* mask) override;
  // Main thread: the back buffer the masked pixels show; null shows black.
  void BindBackground(ui::WindowSurface* surface);
  // Main thread: forgets a frame not yet shown (after the frame thread stopped).
  void Drop();
  // Main thread: shows the waiting frame, if any.
  void PresentNow();
  // Frames shown so far (benchmarks and tests).
  uint64_t Presented() const;

 private:
  struct Waiting {
    platform::WindowId window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> bgr;   // 3 bytes a pixel, rows of 3 x width
    std::vector<uint8_t> mask;  // empty: opaque
  };
  // The frame over the back buffer where its mask is set; false (nothing changed) when the frame
  // does not lie wholly inside the back buffer.
  static bool ComposeInBackBuffer(ui::BitmapImage& back, const Waiting& frame);
  void PresentPartly(platform::WindowSystem& system, const Waiting& frame, ui::BitmapImage* back);

  mutable std::mutex mutex_;
  Waiting waiting_;
  bool full_ = false;
  bool posted_ = false;
  uint64_t presented_ = 0;
  ui::WindowSurface* background_ = nullptr;  // main thread only
  std::vector<uint8_t> shown_;               // main thread only
};

MailboxFrameOutput& TheFrameOutput();

}  // namespace visualiser
