/*
 * Decides for one control and one record whether the record goes on to the control. An open job
 * dialog is checked first and replaces the normal rules with a short list of permitted controls.
 * Otherwise a mouse press runs through a table of rules matched by control name or type, a key
 * press is checked for the volume characters, and other records pass. The rules act at once, by
 * setting engine attributes or calling the environment, and their verdict says whether the table
 * goes on and whether the press survives.
 */
#include "engine/main_screen_filter.h"

#include <initializer_list>

#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/texte.h"

namespace engine {

namespace {

// Pass and Drop both end the table, letting the press through or withholding it. GoOn tries the
// next matching row, and a press that runs out of rows passes.
enum class Verdict { Pass, GoOn, Drop };

// One consultation: the control, its press and what the rules read and set.
struct Press {
  // References only, so a Press must not outlive the FilterPress call that builds it.
  Control& control;
  const base::mouseevent& record;
  MainScreenEnvironment& environment;
  ControlEngine& engine;

  bool SceneOpen(const char* scene) const { return engine.Get("Szene", scene, "Status") == "open"; }
  bool AnyOverlayOpen() const {
    return SceneOpen("S_Options") || SceneOpen("S_Animation") || SceneOpen("S_Record");
  }
  void SaveOptions() { engine.Set("Options", "O_General", "Save", "true"); }
  void CloseOptions() { engine.Set("Szene", "S_Options", "Visible", "false"); }
  void ReleaseOptionsButton() { engine.Set("Button", "B_Options", "State", "Passiv"); }
  void CloseVisualiser() {
    engine.Set("Szene", "S_Animation", "Visible", "false");
    engine.Set("Animation", "A_WaveVisual", "Visible", "maskmode");
  }
  void CloseRecording() { engine.Set("Szene", "S_Record", "Visible", "false"); }
  // Closing the options scene from another button: the button is released and the options kept.
  void ReleaseAndCloseOptions() {
    ReleaseOptionsButton();
    SaveOptions();
    CloseOptions();
  }
  Verdict Refuse() {
    environment.ShowRefusalCursor();
    return Verdict::Drop;
  }
  Verdict NotWorking() {
    ShowTextMessage(engine, "NotWorking", box::kOk);
    return Verdict::Drop;
  }
  // True only while a CD track plays and the analog flag equals the argument; with nothing
  // playing, both Playing(true) and Playing(false) are false.
  bool Playing(bool analog) const {
    return environment.SongPlaying() && environment.CdTrackPlaying() &&
           environment.AnalogCdPlay() == analog;
  }
};

// A row applies to the control of that name or to any control of one of those types.
struct MouseRule {
  // Null when the row selects by type alone.
  const char* name;
  const char* types[2];  // unused places are null
  Verdict (*apply)(Press& press);
};

Verdict StartRecord(Press& p) {
  if (p.SceneOpen("S_Record")) p.engine.Set("RecordTree", "C_Record", "Start", "true");
  return Verdict::Pass;
}

// Unlike ReleaseAndCloseOptions, this leaves the state of B_Options as it is.
Verdict Record(Press& p) {
  if (p.SceneOpen("S_Options")) {
    p.SaveOptions();
    p.CloseOptions();
  }
  if (p.SceneOpen("S_Animation")) p.CloseVisualiser();
  return Verdict::Pass;
}

// "Aktiv": the options are shown and this press closes them instead of the button.
Verdict OptionsButton(Press& p) {
  std::string state = p.control.Get("State");
  if (state == "Aktiv") {
    p.SaveOptions();
    p.ReleaseOptionsButton();
    p.CloseOptions();
    return Verdict::Drop;
  }
  // In any other state the press goes on without closing a scene.
  if (state == "Passiv" || state == "RollOver") {
    if (p.SceneOpen("S_Animation")) p.CloseVisualiser();
    if (p.SceneOpen("S_Record")) p.CloseRecording();
  }
  return Verdict::GoOn;
}

// The state is set here, yet GoOn still lets the button's own handler receive the press.
Verdict Help(Press& p) {
  p.environment.OpenHelp();
  p.engine.Set("Button", "B_Help", "State", "Passiv");
  return Verdict::GoOn;
}

Verdict TrashCan(Press& p) {
  p.engine.Set("PlayerCommand", "PC_PlayerCommand", "Delete", p.environment.FocusName());
  p.engine.Set("Button", "B_TrashCan", "State", "Passiv");
  return Verdict::GoOn;
}

// The closing comes before the recording check, so a refused press has still closed the visualiser
// and the options.
Verdict CdCopy(Press& p) {
  if (p.SceneOpen("S_Animation")) p.CloseVisualiser();
  if (p.SceneOpen("S_Options")) p.ReleaseAndCloseOptions();
  return p.SceneOpen("S_Record") ? p.Refuse() : Verdict::GoOn;
}

// Analog playback is tested first: a press dropped for it leaves the options open.
Verdict Visualiser(Press& p) {
  if (p.Playing(true)) return p.NotWorking();
  if (p.SceneOpen("S_Options")) p.ReleaseAndCloseOptions();
  return p.SceneOpen("S_Record") ? p.Refuse() : Verdict::GoOn;
}

Verdict MoveOrSize(Press& p) {
  return p.environment.MainWindowMaximised() ? p.Refuse() : Verdict::GoOn;
}

// A WindowSizer matches the row of MoveOrSize before this one. It is refused there when the window
// is maximised, and here when one of the three scenes is open.
Verdict Maximise(Press& p) { return p.AnyOverlayOpen() ? p.Refuse() : Verdict::GoOn; }

// The about zone leaves margins of 21 left, 17 top and 30 bottom; both ends are inclusive.
Verdict AboutZone(Press& p) {
  const Control& c = p.control;
  // Widened to 64 bits so that adding the margins cannot overflow. A control at 0, 0 of 200 by 100
  // takes x from 21 to 200 and y from 17 to 70.
  int64_t px = p.record.x, py = p.record.y;
  if (px >= int64_t{c.x} + 21 && px <= int64_t{c.x} + c.width && py >= int64_t{c.y} + 17 &&
      py <= int64_t{c.y} + c.height - 30)
    p.engine.Set("Window", "W_MainScreen", "Impressum", "impressum");
  return Verdict::GoOn;
}

// A playing CD track blocks this control whatever the output, whereas Position is blocked only
// without analog output and PitchWheel only with it.
Verdict JogWheel(Press& p) {
  bool cdTrack = p.environment.SongPlaying() && p.environment.CdTrackPlaying();
  return cdTrack ? p.NotWorking() : Verdict::GoOn;
}

Verdict Position(Press& p) { return p.Playing(false) ? p.NotWorking() : Verdict::GoOn; }

Verdict PitchWheel(Press& p) { return p.Playing(true) ? p.NotWorking() : Verdict::Pass; }

// The mouse-down rules, in the order they are tried; a row's control must also be hit.
// clang-format off
const MouseRule kMouseRules[] = {
    {"B_StartRecord",  {},                             &StartRecord},
    {"B_Record",       {},                             &Record},
    {"B_Options",      {},                             &OptionsButton},
    {"B_Help",         {},                             &Help},
    {"B_TrashCan",     {},                             &TrashCan},
    {"B_CDCopy",       {},                             &CdCopy},
    {"A_WaveVisual",   {},                             &Visualiser},
    {nullptr,          {"WindowMover", "WindowSizer"}, &MoveOrSize},
    {"B_Maximize",     {"WindowSizer"},                &Maximise},
    {"BM_002",         {},                             &AboutZone},
    {"MBM_JOGWHEEL",   {},                             &JogWheel},
    {"MBM_POSITION",   {},                             &Position},
    {"MBM_PITCHWHEEL", {},                             &PitchWheel},
};
// clang-format on

bool Matches(const MouseRule& rule, const Control& control) {
  if (rule.name && control.name == rule.name) return true;
  for (const char* type : rule.types)
    if (type && control.type == type) return true;
  return false;
}

bool Hits(Control& control, const base::mouseevent& record) {
  // Must come before the hit test; AboutZone also relies on it, since it reads the position and
  // size fields directly.
  control.ReadGeometry();
  return control.HitTest(record.x, record.y);
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names)
    if (name == candidate) return true;
  return false;
}

// While a job's progress dialog is open only the dialog's cancel button, the minimise button and
// the main window's mover act.
bool FilterWhileBusy(Control& control, base::event& record, MainScreenEnvironment& environment) {
  // Commands are dropped before the names are looked at, so even the three permitted controls do
  // not get them.
  if (record.eventClass == base::EventClass::Command) return false;
  if (IsOneOf(control.name, {"WM_001", "B_Minimize", "B_AbbrechenDialog"})) return true;
  // The class is tested first because the cast is valid only for a mouse record. The pointer is
  // just a signal: the record is dropped with or without a hit.
  if (record.eventClass == base::EventClass::MouseDown &&
      IsOneOf(control.type, {"Button", "WindowSizer"}) &&
      Hits(control, static_cast<const base::mouseevent&>(record)))
    environment.ShowRefusalCursor();
  return false;
}

bool FilterPress(Control& control, const base::mouseevent& record,
                 MainScreenEnvironment& environment) {
  Press press{control, record, environment, *control.engine};
  // The hit test waits for the first matching row and its result is kept, so controls without a
  // rule cost no geometry read and a later row judges the same hit.
  bool hit = false, hitTested = false;
  for (const MouseRule& rule : kMouseRules) {
    if (!Matches(rule, control)) continue;
    if (!hitTested) {
      hit = Hits(control, record);
      hitTested = true;
    }
    // A press outside the control triggers no rule but still passes to the control's handler.
    if (!hit) return true;
    Verdict verdict = rule.apply(press);
    if (verdict != Verdict::GoOn) return verdict == Verdict::Pass;
  }
  return true;
}

bool FilterKey(Control& control, base::event& record) {
  auto& key = static_cast<base::keydownevent&>(record);
  if (key.character != '+' && key.character != '-') return true;
  // The same record comes here once per control. The first call finds consumed unset and changes
  // the volume by 200 up or down; later calls only drop the record.
  if (!record.consumed)
    control.engine->Set("MultiBitmap", "MBM_VOLUMESLIDER", "Add",
                        key.character == '+' ? "200" : "-200");
  record.consumed = true;
  return false;
}

}  // namespace

bool FilterMainScreenEvent(Control& control, base::event& record,
                           MainScreenEnvironment& environment) {
  // The busy check needs no engine and so comes before the null test, which protects FilterPress
  // and FilterKey: both dereference the engine.
  if (environment.JobDialogActive()) return FilterWhileBusy(control, record, environment);
  if (!control.engine) return true;
  switch (record.eventClass) {
    case base::EventClass::MouseDown:
      return FilterPress(control, static_cast<const base::mouseevent&>(record), environment);
    case base::EventClass::KeyDown:
      return FilterKey(control, record);
    default:
      return true;
  }
}

}  // namespace engine
