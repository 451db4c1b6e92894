#include "visualiser/frame_output.h"

#include <algorithm>

#include "platform/window_system.h"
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

void MailboxFrameOutput::KeepInBackBuffer(ui::BitmapImage& back, const Waiting& frame,
                                          int stride) {
  if (back.Empty() || frame.x < 0 || frame.y < 0) return;
  const int width = std::min(frame.width, back.Width() - frame.x);
  for (int row = 0; row < frame.height && frame.y + row < back.Height(); ++row)
    if (width > 0)
      std::copy_n(shown_.data() + static_cast<size_t>(row) * stride,
                  static_cast<size_t>(width) * 3, back.Row(frame.y + row) + 3 * frame.x);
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
  const int stride = ui::BitmapImage::StrideFor(frame.width);
  shown_.assign(static_cast<size_t>(stride) * frame.height, 0);
  ui::BitmapImage* back = background_ ? &background_->BackBuffer() : nullptr;
  for (int row = 0; row < frame.height; ++row) {
    const uint8_t* in = frame.bgr.data() + static_cast<size_t>(row) * frame.width * 3;
    uint8_t* out = shown_.data() + static_cast<size_t>(row) * stride;
    std::copy_n(in, static_cast<size_t>(frame.width) * 3, out);
    if (frame.mask.empty()) continue;
    const uint8_t* m = frame.mask.data() + static_cast<size_t>(row) * frame.width;
    for (int col = 0; col < frame.width; ++col) {
      if (m[col]) continue;
      const int bx = frame.x + col, by = frame.y + row;
      if (back && !back->Empty() && bx >= 0 && by >= 0 && bx < back->Width() &&
          by < back->Height()) {
        const uint8_t* pixel = back->Row(by) + 3 * bx;
        out[3 * col] = pixel[0], out[3 * col + 1] = pixel[1], out[3 * col + 2] = pixel[2];
      }
    }
  }
  // The small view also goes into the back buffer, so that a repaint of the window shows the
  // last frame rather than flashing the backdrop under it; the empty mask keeps the background.
  if (back && !frame.mask.empty()) KeepInBackBuffer(*back, frame, stride);
  system->Present(frame.window, shown_.data(), stride, frame.width, frame.height, frame.x,
                  frame.y);
  std::lock_guard<std::mutex> lock(mutex_);
  ++presented_;
  // Keep the buffers for the next frame.
  if (!full_) std::swap(frame, waiting_);
}

}  // namespace visualiser
