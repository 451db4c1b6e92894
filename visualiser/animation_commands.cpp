// The Animation control's settings: key letters through Set, pace and fade through their
// sliders, and the timer that writes what changed back to O_Animation and moves the level
// meters. Main thread; the frame thread reads the single flags and values written here.
#include <algorithm>
#include <cmath>
#include <optional>

#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "platform/windows/window_system.h"
#include "visualiser/animation.h"
#include "visualiser/frame_driver.h"

namespace visualiser {
namespace {

constexpr int32_t kMaxPace = 1600, kMaxPercent = 100;

AnimationRenderer& Renderer() { return TheAnimationRenderer(); }
WarpEffect& Warp() { return TheAnimationRenderer().Warp(); }

// A whole decimal number, or nothing: a text that is no number leaves the setting alone.
std::optional<int32_t> WholeNumber(const std::string& text) {
  try {
    size_t used = 0;
    // stol throws on a text without digits and on a number too big for long; both end as nothing.
    // The clamp comes before the cast, so the narrowing cannot wrap.
    const long value = std::stol(text, &used);
    return static_cast<int32_t>(std::clamp<long>(value, -1000000, 1000000));
  } catch (...) {
    return std::nullopt;
  }
}

// Pace as the sliders count it: rounded.
int32_t SliderPace() {
  // Maps the zoom so that 800 is the middle: 2.5 gives 250 + 800.5, cut to 1050. The result is not
  // limited here, so the step methods test the ends themselves.
  return static_cast<int32_t>(std::trunc(Renderer().Context().zoom.load() * 100 + 800.5));
}
int32_t SliderFade() { return std::min(FadePercentOf(Warp().fadeValue), kMaxPercent); }
bool InWindowView() { return Warp().viewMode == kWindowView; }

}  // namespace

bool Animation::OnSet(engine::Control& control, const std::string&, const std::string& value) {
  Animation& self = static_cast<Animation&>(control);
  WarpEffect& w = Warp();
  KeyStates& k = w.keys;
  ChangeFlags& f = w.changes;
  if (value == "CR") {
    k.enter = true;
    w.skipPoll = true;
    return true;
  }
  if (value.empty()) return true;
  // The option screen follows a button as it follows the keyboard: each letter marks its change.
  const char key = value[0];
  switch (key) {
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      w.requestedEffect = static_cast<int8_t>(key - '0');
      f.effect = true;
      break;
    case 'Q': k.q = f.style = true; break;
    case 'W': k.w = f.style = true; break;
    case 'E': k.e = f.style = true; break;
    case 'R': k.r = f.style = true; break;
    case 'S': k.s = f.colorScheme = true; break;
    case 'D': k.d = f.colorScheme = true; break;
    case 'F': k.f = f.colorScheme = true; break;
    case 'T': k.t = f.stereoscope = true; break;
    case 'U': k.u = f.grid = true; break;
    case 'J': k.j = true; break;
    case 'B': k.b = true; break;
    case 'K': self.PaceSliderDown(); break;
    case 'L': self.PaceSliderUp(); break;
    case 'O': self.FadeSliderDown(); break;
    case 'P': self.FadeSliderUp(); break;
    case 'A':
      k.a = true;
      w.skipPoll = true;
      return true;
    case 'I':
      // The sum of SliderPace with the sign turned, so the bar jumps to its mirror point around
      // 800: a zoom of 2.5 stood at 1050 and now shows at 550. The test covers only the bar; k.i
      // is set in the other views too.
      if (InWindowView())
        self.ShowPace(static_cast<int32_t>(std::trunc(-Renderer().Context().zoom.load() * 100 + 800.5)));
      k.i = true;
      break;
    default:
      return true;
  }
  // A key given while automode runs switches it off, as on the keyboard.
  if (!k.a) {
    // With automode running, k.a goes up as if A had been given too. With it off, k.a stays false
    // and the mark only makes the next sync write the present state again.
    f.automode = true;
    k.a = w.automode.load();
  }
  w.skipPoll = true;
  return true;
}

// Stores the text as given, then sets the zoom from the number held to 0..1600: 5000 is stored as
// 5000 but acts as 1600. A text without a number is still stored and leaves the zoom alone.
// Without O_Animation only the renderer changes.
bool Animation::OnPace(engine::Control& control, const std::string&, const std::string& value) {
  Animation& self = static_cast<Animation&>(control);
  if (self.AnimationOptions()) self.SetOption("Option.Pace.Value", value);
  const std::optional<int32_t> pace = WholeNumber(value);
  if (!pace) return true;
  Renderer().Context().zoom = ZoomOf(std::clamp(*pace, 0, kMaxPace));
  Renderer().warpMapCountdown = 1;
  return true;
}

bool Animation::OnFade(engine::Control& control, const std::string&, const std::string& value) {
  Animation& self = static_cast<Animation&>(control);
  if (self.AnimationOptions()) self.SetOption("Option.Fade.Value", value);
  const std::optional<int32_t> percent = WholeNumber(value);
  if (!percent) return true;
  const int32_t q = std::clamp(*percent, 0, kMaxPercent);
  // A logarithmic scale: 1 percent gives 1050 x 2 = 2100, 10 gives 3150 and 100 gives 4200. Zero
  // has no logarithm, so it gets its own case.
  Warp().fadeValue = q == 0 ? 0 : static_cast<int32_t>(std::trunc(1050 * std::log10(100.0 * q) + 0.5));
  return true;
}

void Animation::SetOption(const std::string& attribute, const std::string& value) {
  engine->Set("Options", "O_Animation", attribute, value);
}

// --- Sliders

void Animation::ShowPace(int32_t pace) {
  const std::string n = std::to_string(pace);
  engine->Set("MultiBitmap", "MBM_PACEPROGRESS", "StepTo", n);
  engine->Set("MultiBitmap", "MBM_PACEPROGRESS", "Value", n);
}

void Animation::ShowFade(int32_t percent) {
  const std::string n = std::to_string(percent);
  engine->Set("MultiBitmap", "MBM_FADEPROGRESS", "StepTo", n);
  engine->Set("MultiBitmap", "MBM_FADEPROGRESS", "Value", n);
}

// In the window view only the bar is set; elsewhere the rounded pace goes through OnPace, which
// also stores it and sets the zoom.
void Animation::UpdatePaceSlider() {
  const int32_t n = SliderPace();
  if (InWindowView())
    ShowPace(n);
  else
    OnPace(*this, "Pace", std::to_string(n));
}

void Animation::PaceSliderDown() {
  const int32_t p = SliderPace();
  if (p <= 0) return;
  Renderer().warpMapCountdown = 1;
  // Steps down by 10 and ends on 0: 11 gives 1, while 10 and 5 give 0. At 0 the early return above
  // also leaves the warp map countdown alone.
  const int32_t n = p - 10 < 1 ? 0 : p - 10;
  if (InWindowView())
    ShowPace(n);
  else
    OnPace(*this, "Pace", std::to_string(n));
}

void Animation::PaceSliderUp() {
  const int32_t p = SliderPace();
  if (p >= kMaxPace) return;
  Renderer().warpMapCountdown = 1;
  const int32_t n = std::min(p + 30, kMaxPace);
  if (InWindowView())
    ShowPace(n);
  else
    OnPace(*this, "Pace", std::to_string(n));
}

void Animation::UpdateFadeSlider() {
  if (InWindowView()) ShowFade(SliderFade());
}

void Animation::FadeSliderDown() {
  const int32_t q = SliderFade();
  if (q > 0 && InWindowView()) ShowFade(q - 1);
}

void Animation::FadeSliderUp() {
  const int32_t q = SliderFade();
  if (q < kMaxPercent && InWindowView()) ShowFade(std::min(q + 5, kMaxPercent));
}

// --- The timer

bool Animation::OnCommand(engine::Control& control, base::event& record) {
  auto& command = static_cast<base::commandevent&>(record);
  if (command.command != "timer") return true;
  if (!(VisualiserActive || Warp().viewMode != kSmallView) || !commands::VisualiserEnabled)
    return true;
  Animation& self = static_cast<Animation&>(control);
  // The sync clears keyEventPending, so without O_Animation the changes stay pending for a later
  // tick.
  if (Warp().keyEventPending && self.AnimationOptions()) self.SyncChangedOptions();
  // The view test comes first, so in full screen the frame mark is left standing; otherwise one
  // mark moves the meters once, however often the timer ticks.
  if (Warp().viewMode < kFullScreen && Warp().frameRendered.exchange(false)) self.MoveMeters();
  return true;
}

void Animation::SyncChangedOptions() {
  WarpEffect& w = Warp();
  ChangeFlags& f = w.changes;
  // Cleared before the marks are read: a key that raises it during the sync is then seen at the
  // next tick instead of being wiped.
  w.keyEventPending = false;
  // Reads and clears a mark in one step, so one raised by the frame thread in between is not lost.
  auto taken = [](std::atomic<bool>& flag) { return flag.exchange(false); };
  if (taken(f.effect) && w.effectNumber >= 0 && w.effectNumber <= 9)
    SetOption("Set", "Fx." + std::to_string(w.effectNumber));
  // The style number picks its letter: 2 gives Style.E. A number outside 0 to 3 uses up the mark
  // and writes nothing.
  if (taken(f.style) && w.style >= 0 && w.style <= 3)
    SetOption("Set", std::string("Style.") + "QWER"[w.style]);
  if (taken(f.colorScheme)) {
    const char scheme = Renderer().ColorSchemeDigit();
    if (scheme == '2') SetOption("Set", "Color.S");
    if (scheme == '3') SetOption("Set", "Color.D");
    if (scheme == '4') SetOption("Set", "Color.F");
  }
  // An on/off option is toggled by its switch: first set it to the opposite of the state.
  auto toggle = [&](std::atomic<bool>& flag, bool on, const std::string& name) {
    if (!taken(flag)) return;
    // With the grid on, its value is set to Off and Grid.Switch then turns it to On. The other
    // order would leave Off.
    SetOption("Option." + name + ".Value", on ? "Off" : "On");
    SetOption("Set", name + ".Switch");
  };
  toggle(f.stereoscope, w.stereoscopeOn, "Stereoscope");
  toggle(f.grid, w.gridOn, "Grid");
  toggle(f.automode, w.automode, "Automode");
  // Returning here leaves the marks for pace, fade and leaving full screen standing in the other
  // views.
  if (!InWindowView()) return;
  if (taken(w.leaveFullScreen)) engine->Set("Button", "B_Full", "State", "Passiv");
  if (taken(f.pace)) {
    if (f.paceDown)
      PaceSliderDown();
    else if (f.paceUp)
      PaceSliderUp();
    else
      UpdatePaceSlider();
  }
  if (taken(f.fade)) {
    if (f.fadeDown)
      FadeSliderDown();
    else if (f.fadeUp)
      FadeSliderUp();
    else
      UpdateFadeSlider();
  }
}

void Animation::MoveMeters() {
  const EffectContext& c = Renderer().Context();
  // The index is read once, so both channels come from the same slot; an empty history gives 0.
  const size_t at = static_cast<size_t>(std::max(c.loudnessIndex, 0));
  const int32_t right = at < c.rightLoudness.size() ? c.rightLoudness[at] : 0;
  const int32_t left = at < c.leftLoudness.size() ? c.leftLoudness[at] : 0;
  // The meters move together: they reach the screen in one go.
  platform::CommitBatch together(platform::WindowSystem::Current());
  engine->Set("MultiBitmap", "MBM_VOLUMERIGHT", "StepTo", std::to_string(right));
  engine->Set("MultiBitmap", "MBM_VOLUMELEFT", "StepTo", std::to_string(left));
  engine->Set("MultiBitmap", "MBM_VOLUMELISTER", "StepTo", std::to_string(left));
}

}  // namespace visualiser
