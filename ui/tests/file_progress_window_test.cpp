// The file operation's progress window on a fake screen: where it stands, what it shows as the
// operation moves, and every way the user cancels it.
#include "ui/file_progress_window.h"

#include <gtest/gtest.h>

#include "platform/fakes/fake_window_backend.h"

namespace {

using platform::BackendInput;
using platform::FileProgress;
using ui::FileProgressWindow;

class FileProgressWindowTest : public ::testing::Test {
 protected:
  // The backend is moved into the window system, so its address is taken first; backend_ then
  // serves to push input and to read windows back. The centring check further down computes with
  // the main window's position and size set here.
  FileProgressWindowTest() {
    auto owned = std::make_unique<platform::FakeWindowBackend>(clock_);
    backend_ = owned.get();
    system_ = std::make_unique<platform::WindowSystem>(std::move(owned), clock_);
    platform::WindowOptions main;
    main.title = "Wubo Tunegarden";
    main.x = 100, main.y = 50, main.width = 750, main.height = 540;
    main_ = system_->Create(main);
    system_->Show(main_, platform::ShowMode::Normal);
  }
  void Pump() {
    for (int i = 0; i < 20; ++i) system_->PumpOnce(0);
  }
  // The event arrives by value and gets its window id here, so a table can hold events built
  // before their window exists.
  void Input(platform::WindowId window, BackendInput input) {
    input.window = window;
    backend_->Push(input);
    Pump();
  }
  static BackendInput Button(int x, int y, bool down) {
    BackendInput input;
    input.kind = BackendInput::Kind::MouseButton;
    input.x = x, input.y = y, input.button = 1, input.down = down;
    return input;
  }
  // Pixels of the bar's row that are not the bar's empty track: how far it is filled.
  int BarFill(platform::WindowId window) {
    // Compares 316 columns with column 326 of the same row, so the count means fill only while
    // that column stays bare track, even when the operation is complete.
    int filled = 0;
    for (int x = 12; x < 328; ++x)
      if (backend_->PixelAt(window, x, 69) != backend_->PixelAt(window, 326, 69)) ++filled;
    return filled;
  }

  // Declared ahead of system_, which is constructed with it, and therefore destroyed after it.
  platform::ManualClock clock_;
  // Not owned: the object belongs to system_ and this pointer is good only as long as system_
  // keeps it.
  platform::FakeWindowBackend* backend_ = nullptr;
  std::unique_ptr<platform::WindowSystem> system_;
  platform::WindowId main_ = 0;
};

TEST_F(FileProgressWindowTest, StandsOverTheMainWindowAndFollowsTheOperation) {
  FileProgress progress;
  progress.SetTotal(4 << 20, true);
  FileProgressWindow window(*system_, "Copy", progress, main_);
  const auto* shown = backend_->Window(window.Id());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->title, "Copy");
  // Framed by a window manager, unlike the skinned main window beneath it.
  EXPECT_EQ(shown->role, platform::WindowRole::Decorated);
  EXPECT_EQ(backend_->Window(main_)->role, platform::WindowRole::Normal);
  EXPECT_TRUE(shown->shown);
  EXPECT_GT(shown->raised, 0);
  // Centred over the main window: 100 + 205 = 305 across and 50 + 205 = 255 down.
  EXPECT_EQ(shown->area, (platform::Area{100 + (750 - 340) / 2, 50 + (540 - 130) / 2, 340, 130}));
  EXPECT_EQ(BarFill(window.Id()), 0);

  // A copy, because shown points at the backend's live record, whose frame changes with the
  // refresh.
  const std::vector<uint32_t> unnamed = shown->frame;
  progress.Begin("/music/Album/big.wav");
  progress.Add(2 << 20);
  window.Refresh();
  EXPECT_NE(shown->frame, unnamed);
  // Two of four MiB are done, roughly 158 of the 316 sampled columns; the bound of 100 leaves room
  // for the bar's edges.
  const int half = BarFill(window.Id());
  EXPECT_GT(half, 100);
  progress.Add(2 << 20);
  window.Refresh();
  EXPECT_GT(BarFill(window.Id()), half + 100);
  EXPECT_FALSE(progress.Cancelled());
}

TEST_F(FileProgressWindowTest, CancelButtonEscapeReturnAndACloseRequestCancel) {
  BackendInput escape, enter, close, outside = Button(20, 20, true);
  escape.kind = enter.kind = BackendInput::Kind::Key;
  escape.key = platform::Key::Escape, escape.down = true;
  enter.key = platform::Key::Return, enter.down = true;
  close.kind = BackendInput::Kind::Close;
  // The button needs both press and release on it, while a key cancels on its down event alone.
  const struct {
    const char* how;
    std::vector<BackendInput> inputs;
    bool cancels;
  } cases[] = {
      {"click on Cancel", {Button(280, 106, true), Button(280, 106, false)}, true},
      {"press on Cancel, release beside it", {Button(280, 106, true), Button(150, 106, false)}, false},
      {"click beside Cancel", {outside, Button(20, 20, false)}, false},
      {"Escape", {escape}, true},
      {"Return", {enter}, true},
      {"close request", {close}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // New for each case, so a cancel cannot carry over, and declared before the window built on
    // it, so it is destroyed after that window.
    FileProgress progress;
    FileProgressWindow window(*system_, "Delete", progress, main_);
    for (const BackendInput& input : c.inputs) Input(window.Id(), input);
    EXPECT_EQ(progress.Cancelled(), c.cancels);
  }
  // Gone with its object; the main window stays.
  EXPECT_EQ(backend_->Window(main_)->title, "Wubo Tunegarden");
}

// Percentages are cut, not rounded: 3 of 8 is 37.5 and shows as 37. Going past the total stops at
// 100 while the amounts stay as they are, and a total of zero gives 0 instead of a division.
TEST(FileProgressAmount, CountsBytesInMegabytesAndItemsOneByOne) {
  const struct {
    FileProgress::Snapshot now;
    const char* line;
  } cases[] = {
      {{"a", 0, 0, true}, "0 %   0.0 / 0.0 MB"},
      {{"a", 236 << 20, 635ull << 20, true}, "37 %   236.0 / 635.0 MB"},
      {{"a", 3, 8, false}, "37 %   3 / 8"},
      {{"a", 9, 8, false}, "100 %   9 / 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileProgressWindow::AmountLine(c.now), c.line);
}

}  // namespace
