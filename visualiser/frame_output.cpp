#include "visualiser/frame_output.h"

#include <algorithm>

#include "platform/windows/window_system.h"
#include "ui/bitmap_image.h"
#include "ui/window_surface.h"

namespace visualiser {

MailboxFrameOutput& TheFrameOutput() {
  static MailboxFrameOutput output;
  return output;
}

void MailboxFrameOutput::Show(platform::WindowId window, int x, int y, const uint8_t* pixels,
                              int rowBytes, int width, int height, const uint8_t* mask) {
  if (!pixels || width <= 0 || height <= 0) return;
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Waiting& w = waiting_;
    w.window = window, w.x = x, w.y = y, w.width = width, w.height = height;
    w.bgr.resize(static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
      const uint8_t* in = pixels + static_cast<size_t>(row) * rowBytes;
      uint8_t* out = w.bgr.data() + static_cast<size_t>(row) * width * 3;
      for (int col = 0; col < width; ++col, in += 4, out += 3)
        out[0] = in[0], out[1] = in[1], out[2] = in[2];
    }
    if (mask)
      w.mask.assign(mask, mask + static_cast<size_t>(width) * height);
    else
      w.mask.clear();
    full_ = true;
    post = !posted_;
    posted_ = true;
  }
  // One task at a time: a slow main thread sees only the newest frame.
  if (post) {
    if (auto* system = platform::WindowSystem::Current())
      system->PostToMainThread([this] { PresentNow(); });
  }
}

void MailboxFrameOutput::BindBackground(ui::WindowSurface* surface) { background_ = surface; }

void MailboxFrameOutput::Drop() {
  std::lock_guard<std::mutex> lock(mutex_);
  full_ = false;
}

uint64_t MailboxFrameOutput::Presented() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return presented_;
}

bool MailboxFrameOutput::ComposeInBackBuffer(ui::BitmapImage& back, const Waiting& frame) {
  if (back.Empty() || frame.x < 0 || frame.y < 0 || frame.x + frame.width > back.Width() ||
      frame.y + frame.height > back.Height())
    return false;
  for (int row = 0; row < frame.height; ++row) {
    const uint8_t* in = frame.bgr.data() + static_cast<size_t>(row) * frame.width * 3;
    const uint8_t* m = frame.mask.data() + static_cast<size_t>(row) * frame.width;
    uint8_t* out = back.Row(frame.y + row) + 3 * frame.x;
    for (int col = 0; col < frame.width; ++col, in += 3, out += 3)
      if (m[col]) out[0] = in[0], out[1] = in[1], out[2] = in[2];
  }
  return true;
}

void MailboxFrameOutput::PresentNow() {
  Waiting frame;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_ = false;
    if (!full_) return;
    full_ = false;
    std::swap(frame, waiting_);
  }
  auto* system = platform::WindowSystem::Current();
  if (!system || !system->Exists(frame.window)) return;
  ui::BitmapImage* back = background_ ? &background_->BackBuffer() : nullptr;
  if (frame.mask.empty()) {
    system->Present(frame.window, frame.bgr.data(), frame.width * 3, frame.width, frame.height,
                    frame.x, frame.y);
  } else if (back && ComposeInBackBuffer(*back, frame)) {
    // The small view is composed in the back buffer, where the empty mask keeps the background,
    // so that a repaint of the window shows the last frame rather than flashing the backdrop
    // under it; the window shows it from there.
    system->Present(frame.window, back->Row(frame.y) + 3 * frame.x, back->Stride(), frame.width,
                    frame.height, frame.x, frame.y);
  } else {
    PresentPartly(*system, frame, back);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ++presented_;
  // Keep the buffers for the next frame.
  if (!full_) std::swap(frame, waiting_);
}

// A masked frame that does not lie wholly over the back buffer: the back buffer where it reaches
// and the mask is empty, black beyond it; the part over the back buffer is kept there.
void MailboxFrameOutput::PresentPartly(platform::WindowSystem& system, const Waiting& frame,
                                       ui::BitmapImage* back) {
  const int stride = frame.width * 3;
  shown_.assign(static_cast<size_t>(stride) * frame.height, 0);
  const bool hasBack = back && !back->Empty();
  for (int row = 0; row < frame.height; ++row) {
    const uint8_t* in = frame.bgr.data() + static_cast<size_t>(row) * stride;
    const uint8_t* m = frame.mask.data() + static_cast<size_t>(row) * frame.width;
    uint8_t* out = shown_.data() + static_cast<size_t>(row) * stride;
    const int by = frame.y + row;
    for (int col = 0; col < frame.width; ++col) {
      const int bx = frame.x + col;
      const bool overBack = hasBack && bx >= 0 && by >= 0 && bx < back->Width() && by < back->Height();
      uint8_t* pixel = overBack ? back->Row(by) + 3 * bx : nullptr;
      if (m[col]) {
        std::copy_n(in + 3 * col, 3, out + 3 * col);
        if (pixel) std::copy_n(in + 3 * col, 3, pixel);
      } else if (pixel) {
        std::copy_n(pixel, 3, out + 3 * col);
      }
    }
  }
  system.Present(frame.window, shown_.data(), stride, frame.width, frame.height, frame.x, frame.y);
}

}  // namespace visualiser
