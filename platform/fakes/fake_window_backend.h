// A window back-end for tests: windows are records with a frame in memory, input is queued by
// the test, waits advance the given clock. Nothing is shown.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/windows/window_backend.h"

namespace platform {

class FakeWindowBackend : public WindowBackend {
 public:
  struct SizeLimits {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    bool operator==(const SizeLimits&) const = default;
  };
  struct NativeWindow {
    std::string title;
    Area area;
    WindowRole role = WindowRole::Normal;
    bool shown = false;
    bool minimized = false;
    int raised = 0;
    std::vector<uint32_t> frame;  // area.width x area.height, 0x00RRGGBB
    std::vector<uint8_t> shape;
    SizeLimits limits;  // as last told the window manager
  };

  explicit FakeWindowBackend(Clock& clock, Area screen = {0, 0, 1024, 768})
      : clock_(clock), screen_(screen) {}

  bool CreateWindow(WindowId id, const std::string& title, const Area& area,
                    WindowRole role) override;
  void DestroyWindow(WindowId id) override { windows_.erase(id); }
  void Show(WindowId id, bool shown, bool minimized) override;
  void Place(WindowId id, const Area& area) override;
  void Raise(WindowId id) override { windows_[id].raised++; }
  void SetSizeLimits(WindowId id, int minWidth, int minHeight, int maxWidth, int maxHeight) override {
    windows_[id].limits = {minWidth, minHeight, maxWidth, maxHeight};
  }
  void SetShape(WindowId id, int, int, const std::vector<uint8_t>& inside) override {
    windows_[id].shape = inside;
  }
  Frame LockFrame(WindowId id) override;
  void CommitFrame(WindowId, const Area& area) override {
    commits.push_back(area);
    commitCalls.push_back({area});
  }
  void CommitFrames(WindowId, const std::vector<Area>& areas) override {
    commits.insert(commits.end(), areas.begin(), areas.end());
    commitCalls.push_back(areas);
  }
  void SetCursor(const CursorShape& shape, size_t frame) override {
    cursors.push_back({&shape, frame});
  }
  Area Screen() const override { return screen_; }
  Area WorkArea() const override { return workArea.Empty() ? screen_ : workArea; }
  bool SetMaximised(WindowId, bool maximised) override {
    if (!manager) return false;
    maximiseAsks.push_back(maximised);
    return true;
  }
  bool GlobalMouse(int& x, int& y) const override {
    x = mouseX;
    y = mouseY;
    return true;
  }
  WindowId MouseFocus() const override { return mouseFocus; }
  void CaptureMouse(bool on) override { captured = on; }
  void ShowOutline(const Area& area) override { outline = area; }
  void HideOutline() override { outline = {}; }
  bool Poll(BackendInput& input) override;
  void Wait(Millis ms) override;
  void Wake() override {}

  // --- For the test ---
  void Push(const BackendInput& input);
  NativeWindow* Window(WindowId id);
  uint32_t PixelAt(WindowId id, int x, int y);

  int mouseX = 0, mouseY = 0;
  WindowId mouseFocus = 0;
  Area workArea;                   // empty: the whole screen
  bool manager = false;            // a window manager runs: maximise asks reach it
  std::vector<bool> maximiseAsks;  // what it was asked: maximise (true) or restore
  bool captured = false;
  Area outline;  // the outline shown on the screen; empty while none is
  bool failCreate = false;
  std::vector<Area> commits;                  // every area shown
  std::vector<std::vector<Area>> commitCalls;  // the areas of each call: what went together
  int redShift = 16, greenShift = 8, blueShift = 0;  // the frames' channel layout
  std::vector<std::pair<const CursorShape*, size_t>> cursors;
  Millis waited = 0;
  int reads = 0;  // calls of Poll: a real back end answers a window manager's ping there

 private:
  Clock& clock_;
  Area screen_;
  std::map<WindowId, NativeWindow> windows_;
  std::mutex mutex_;
  std::deque<BackendInput> inputs_;
};

}  // namespace platform
