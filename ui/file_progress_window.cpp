/*
 * Paints a small progress window from snapshots of a FileProgress and turns clicks, keys and close
 * requests into its cancellation. Messages enter through Handle; a timer message goes to Refresh,
 * which repaints only when something visible would differ from shown_. Paint composes the whole
 * window in image_, from pictures or from plain greys, and presents it in one call. Cancelling
 * does not close the window; the destructor does.
 */
#include "ui/file_progress_window.h"

#include <algorithm>
#include <cstdio>

#include "ui/font.h"

namespace ui {

namespace {

// Where things stand, as in the job progress dialog.
constexpr int kMargin = 12, kTextWidth = 316;
constexpr int kTitleY = 10, kNameY = 36, kBarY = 62, kBarHeight = 14, kAmountY = 94;
constexpr int kButtonX = 232, kButtonY = 92, kButtonWidth = 96, kButtonHeight = 28;
// The bar picture is a column of frames, kBarHeight rows each, one for every whole percent.
constexpr int kBarFrames = 101;  // 0 to 100 %
constexpr int kTitleColour = 0xEAE4DE, kTextColour = 0xD6CAC4;
// Drawn when the skin's pictures are missing.
constexpr uint8_t kPanelGrey = 0x26, kTrackGrey = 0x14, kFillGrey = 0x90;

// The right and bottom edges lie outside: x runs from 232 to 327, y from 92 to 119.
bool Inside(int x, int y) {
  return x >= kButtonX && y >= kButtonY && x < kButtonX + kButtonWidth &&
         y < kButtonY + kButtonHeight;
}

void Fill(BitmapImage& image, int x, int y, int width, int height, uint8_t grey) {
  for (int row = std::max(0, y); row < std::min(image.Height(), y + height); ++row)
    std::fill_n(image.Row(row) + 3 * std::max(0, x), 3 * std::max(0, std::min(width, image.Width() - x)),
                grey);
}

// Rounds down, so 999 of 1000 gives 99. A total of 0 reads as 0 % and avoids the division; more
// done than the total is held at 100.
int Percent(const platform::FileProgress::Snapshot& now) {
  if (now.total == 0) return 0;
  return static_cast<int>(std::min<uint64_t>(100, now.done * 100 / now.total));
}

}  // namespace

FileProgressWindow::FileProgressWindow(platform::WindowSystem& system, const std::string& title,
                                       platform::FileProgress& progress, platform::WindowId over)
    : system_(system), title_(title), progress_(progress), curve_(MakeCoverageCurve()) {
  image_.Allocate(kWidth, kHeight);
  panel_.Load("progress_panel.bmp");
  bar_.Load("progress_bar.bmp");
  cancelUp_.Load("progress_cancel_up.bmp");
  cancelOver_.Load("progress_cancel_over.bmp");
  cancelDown_.Load("progress_cancel_down.bmp");
  const platform::Area around = over ? system.Geometry(over) : system.ScreenSize();
  platform::WindowOptions options;
  options.title = title;
  options.width = kWidth;
  options.height = kHeight;
  // Centred on a 1920 wide screen this gives (1920 - 340) / 2 = 790; the max keeps the window from
  // starting at a negative position.
  options.x = std::max(0, around.x + (around.width - kWidth) / 2);
  options.y = std::max(0, around.y + (around.height - kHeight) / 2);
  // Not a skinned window: a window manager frames it, so it can be moved by its title bar.
  options.decorated = true;
  options.owner = over;  // stays above the window it follows, as the boxes do
  id_ = system.Create(options);
  // With id_ at 0, Paint and the destructor return at once.
  if (!id_) return;
  system.SetWindowProcedure(id_, [this](const platform::WindowMessage& m) { Handle(m); });
  system.Show(id_, platform::ShowMode::Normal);
  system.Raise(id_);
  // Escape and Return must reach the window also where no window manager hands it the keys.
  platform::KeyboardBorrower borrower;
  borrower.window = system.NativeWindow(id_);
  keyboard_ = std::make_unique<platform::KeyboardLoan>(borrower);
  Paint();
}

FileProgressWindow::~FileProgressWindow() {
  if (!id_) return;
  // Only this window's own capture is released; one held by another window is left alone.
  if (system_.Capture() == id_) system_.ReleaseCapture();
  // The procedure holds this, so it is removed before the window is destroyed.
  system_.SetWindowProcedure(id_, {});
  system_.Destroy(id_);
}

void FileProgressWindow::Refresh() {
  const platform::FileProgress::Snapshot now = progress_.Read();
  // Compares what would be shown, not the raw counts: going from 236.41 to 236.42 MB at the same
  // percentage paints nothing. Before the first Paint, shown_ has nothing to compare with.
  if (painted_ && now.name == shown_.name && Percent(now) == Percent(shown_) &&
      AmountLine(now) == AmountLine(shown_))
    return;
  Paint();
}

std::string FileProgressWindow::AmountLine(const platform::FileProgress::Snapshot& now) {
  char text[96];
  if (now.bytes) {
    // A megabyte is 1048576 bytes here: 5242880 of 10485760 reads "50 %   5.0 / 10.0 MB".
    const double mb = 1024.0 * 1024.0;
    std::snprintf(text, sizeof text, "%d %%   %.1f / %.1f MB", Percent(now),
                  static_cast<double>(now.done) / mb, static_cast<double>(now.total) / mb);
  } else {
    std::snprintf(text, sizeof text, "%d %%   %llu / %llu", Percent(now),
                  static_cast<unsigned long long>(now.done),
                  static_cast<unsigned long long>(now.total));
  }
  return text;
}

void FileProgressWindow::Cancel() {
  progress_.Cancel();
  // Painted at once, because Refresh does not compare the cancelled state that Look shows.
  Paint();
}

FileProgressWindow::ButtonLook FileProgressWindow::Look() const {
  // Cancelled outranks the mouse, so the button stays down afterwards, whichever way the request
  // came.
  if (progress_.Cancelled() || pressed_) return ButtonLook::Down;
  return hover_ ? ButtonLook::Over : ButtonLook::Up;
}

void FileProgressWindow::Handle(const platform::WindowMessage& m) {
  using platform::MessageKind;
  switch (m.kind) {
    case MessageKind::Paint:
      Paint();
      break;
    case MessageKind::Timer:
      Refresh();
      break;
    case MessageKind::Close:
      Cancel();
      break;
    case MessageKind::KeyDown:
      if (m.key == platform::Key::Escape || m.key == platform::Key::Return ||
          m.key == platform::Key::Space)
        Cancel();
      break;
    case MessageKind::MouseMove:
      // Only crossing the button's edge repaints.
      if (Inside(m.x, m.y) != hover_) {
        hover_ = !hover_;
        Paint();
      }
      break;
    case MessageKind::LButtonDown:
      if (Inside(m.x, m.y)) {
        pressed_ = true;
        // Captured so that the release arrives here even if the pointer has left the window.
        system_.SetCapture(id_);
        Paint();
      }
      break;
    case MessageKind::LButtonUp:
      if (system_.Capture() == id_) system_.ReleaseCapture();
      // Cancels only when press and release are both on the button; sliding off first backs out.
      if (pressed_ && Inside(m.x, m.y)) Cancel();
      pressed_ = false;
      Paint();
      break;
    default:
      break;
  }
}

void FileProgressWindow::Paint() {
  if (!id_) return;
  // One snapshot feeds name, bar and amount, so they agree with each other, and Refresh compares
  // against it next time.
  shown_ = progress_.Read();
  painted_ = true;
  if (panel_.Width() >= kWidth && panel_.Height() >= kHeight) {
    image_.CopyRect(panel_, 0, 0, kWidth, kHeight, 0, 0);
  } else {
    Fill(image_, 0, 0, kWidth, kHeight, kPanelGrey);
  }
  const int percent = Percent(shown_);
  if (bar_.Width() >= kTextWidth && bar_.Height() >= kBarFrames * kBarHeight) {
    // The frame for 37 % starts at row 37 * 14 = 518. The picture needs 101 * 14 = 1414 rows, or
    // the bar is drawn in greys.
    image_.CopyRect(bar_, kMargin, kBarY, kTextWidth, kBarHeight, 0, percent * kBarHeight);
  } else {
    Fill(image_, kMargin, kBarY, kTextWidth, kBarHeight, kTrackGrey);
    // Inset by 2 pixels on each side, so at 50 % the fill is 312 * 50 / 100 = 156 wide.
    Fill(image_, kMargin + 2, kBarY + 2, (kTextWidth - 4) * percent / 100, kBarHeight - 4, kFillGrey);
  }
  auto write = [&](int y, const std::string& text, int size, int colour, int width) {
    Font font;
    font.face_name = "Arial";
    font.height = size;
    font.Create();
    const TextPaint paint{TextColourFromValue(colour), &curve_};
    DrawTextOver(image_, paint, kMargin, y, font, text, width, size + 6);
  };
  write(kTitleY, title_, 15, kTitleColour, kTextWidth);
  write(kNameY, shown_.name, 13, kTextColour, kTextWidth);
  // The amount stands beside the button, so its width is 232 - 12 - 8 = 212, ending 8 pixels short
  // of it.
  write(kAmountY, AmountLine(shown_), 13, kTitleColour, kButtonX - kMargin - 8);
  const ButtonLook look = Look();
  const BitmapImage& button = look == ButtonLook::Down   ? cancelDown_
                              : look == ButtonLook::Over ? cancelOver_
                                                         : cancelUp_;
  if (button.Width() >= kButtonWidth && button.Height() >= kButtonHeight) {
    image_.CopyRect(button, kButtonX, kButtonY, kButtonWidth, kButtonHeight, 0, 0);
  } else {
    Fill(image_, kButtonX, kButtonY, kButtonWidth, kButtonHeight,
         look == ButtonLook::Down ? kTrackGrey : kFillGrey);
  }
  system_.Present(id_, image_.Pixels(), image_.Stride(), kWidth, kHeight, 0, 0);
}

}  // namespace ui
