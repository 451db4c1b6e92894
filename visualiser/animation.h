// The Animation control: the visualiser's face towards the engine. The database normally holds
// one, A_WaveVisual, the small view in the main window; other parts start, stop, pause and switch
// it through its Visible attribute, change its settings through Set, Pace and Fade, and the main
// window's timer moves the level meters and writes changed settings back to the options. An
// Animation whose Dummy is "on" only marks where the visualiser window appears.
//
// Threads: every handler runs on the main thread. The control owns the one frame thread; every
// handler that changes the renderer's mode or buffers stops (joins) it first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/class_registry.h"
#include "engine/control.h"

namespace visualiser {

class Animation : public engine::Control {
 public:
  ~Animation() override;
  // Also clears VisualiserActive and VisualiserPaused, so that the next start sets the
  // visualiser up afresh.
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  // --- Handlers
  static bool OnVisible(engine::Control& self, const std::string& attribute,
                        const std::string& value);
  static bool OnEngine(engine::Control& self, const std::string& attribute,
                       const std::string& value);
  static bool OnSet(engine::Control& self, const std::string& attribute, const std::string& value);
  static bool OnFade(engine::Control& self, const std::string& attribute,
                     const std::string& value);
  static bool OnPace(engine::Control& self, const std::string& attribute,
                     const std::string& value);
  static bool OnMouseDown(engine::Control& self, base::event& record);
  static bool OnResize(engine::Control& self, base::event& record);
  static bool OnCommand(engine::Control& self, base::event& record);

  // --- The frame thread
  void StartThread();
  // Asks the thread to end and waits for it; afterwards nothing draws into the renderer.
  void StopThread();
  bool ThreadRunning() const { return thread_.joinable(); }
  // Reads the visualiser options of O_General and O_Animation into the renderer.
  void ApplyOptions();

  // --- Sliders of the window view (and the pace and fade of the other views)
  void UpdatePaceSlider();
  void PaceSliderDown();
  void PaceSliderUp();
  void UpdateFadeSlider();
  void FadeSliderDown();
  void FadeSliderUp();

  // True until the first start.
  bool firstStart = true;
  // True while a switch to the visualiser scene runs; a start is ignored meanwhile.
  bool switching = false;

 private:
  void Start();
  void Stop(bool pause);
  void SceneMode();
  void MaskMode();
  // Records the main window's back buffer under the view; false when it has no size yet.
  bool BindBackground();
  // A window view without frames shows the renderer's picture, not what lay under it.
  void ShowStillFrame();
  void ZeroMeters();
  void RedrawUnderView();
  void ThreadProc();
  // O_Animation when it lives, else null.
  engine::Control* AnimationOptions() const;
  void SetOption(const std::string& attribute, const std::string& value);
  void SyncChangedOptions();
  void MoveMeters();
  void ShowPace(int32_t pace);
  void ShowFade(int32_t percent);

  std::thread thread_;
  std::mutex stopMutex_;
  std::condition_variable stopSignal_;
  bool stopRequested_ = false;  // guarded by stopMutex_
};

// Read by the frame thread and by other subsystems, so atomic.
extern std::atomic<bool> VisualiserActive;  // set up and running
extern std::atomic<bool> VisualiserPaused;  // paused: the next start only restarts the thread

// Set by the frame thread while another program's window covers the view; cleared at each start.
extern std::atomic<bool> ViewCovered;

// Whether the visualiser wants the main window's full 40 ms tick (its level meters): only while
// it runs and is seen. Main thread.
bool VisualiserWantsFullPace();

// What one pass of the frame thread did.
enum class FramePass { Idle, Covered, Drawn };

// How long the frame thread waits after a pass: 50 ms without a frame; 250 ms under a cover (the
// cover is asked again then, and nothing else runs); else 40 ms minus what the frame took, at
// least 3 ms.
int WaitAfterFrame(FramePass pass, int64_t frameMs);

}  // namespace visualiser
