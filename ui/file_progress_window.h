// The window that follows a file operation running on a thread of its own, as desktop file
// managers show one: a small top-level window of the program's own, titled with the operation,
// naming the item it works on, with a bar, how much is done, and Cancel. It wears the job
// progress dialog's panel, bar and button, but leaves every other window answering.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/files/file_operations.h"
#include "platform/x11/keyboard_loan.h"
#include "platform/windows/window_system.h"
#include "ui/bitmap_image.h"
#include "ui/text_draw.h"

namespace ui {

class FileProgressWindow {
 public:
  static constexpr int kWidth = 340, kHeight = 130;

  // Shows the window centred over the window `over` (0: the screen) and gives it the keyboard.
  // Cancel, Escape, Return, Space and a close request from the desktop cancel `progress`, which
  // must outlive the window.
  FileProgressWindow(platform::WindowSystem& system, const std::string& title,
                     platform::FileProgress& progress, platform::WindowId over);
  ~FileProgressWindow();
  FileProgressWindow(const FileProgressWindow&) = delete;
  FileProgressWindow& operator=(const FileProgressWindow&) = delete;

  // Repaints when the progress moved since the last look.
  void Refresh();
  platform::WindowId Id() const { return id_; }

  // "37 %   236.4 / 635.0 MB" for bytes, "37 %   3 / 8" for items.
  static std::string AmountLine(const platform::FileProgress::Snapshot& now);

 private:
  enum class ButtonLook { Up, Over, Down };

  void Handle(const platform::WindowMessage& message);
  void Paint();
  void Cancel();
  ButtonLook Look() const;

  platform::WindowSystem& system_;
  std::string title_;
  platform::FileProgress& progress_;
  platform::WindowId id_ = 0;
  std::unique_ptr<platform::KeyboardLoan> keyboard_;  // ends after the window, giving the keys back
  BitmapImage image_, panel_, bar_, cancelUp_, cancelOver_, cancelDown_;
  CoverageCurve curve_;
  platform::FileProgress::Snapshot shown_;
  bool painted_ = false;
  bool hover_ = false, pressed_ = false;
};

}  // namespace ui
