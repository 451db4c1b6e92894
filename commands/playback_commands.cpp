// The commands that start playback: a file by its path, the sending lister's current item, and
// the current, next or previous item of the focused lister.
#include "commands/playback_commands.h"

#include <cstdint>

#include "browsers/path_utils.h"
#include "commands/job_posting.h"
#include "commands/player_command.h"
#include "engine/shared_values.h"
#include "engine/texte.h"
#include "ui/native_window.h"
#include "ui/window.h"

namespace commands {

namespace {

constexpr int32_t kKeyLeft = 1;
constexpr int32_t kKeyRight = 2;
constexpr int32_t kKeyHome = 5;
constexpr int32_t kKeySpace = 14;
constexpr int32_t kShift = 5;

constexpr const char* kLoopCaption = "Systemfehler im Windows 98 Subsystem - Neandertaler";
constexpr const char* kLoopText =
    "Funktion wurde wegen akutem Intelligenzmangel im Windows 98 Subsystem Neandertaler "
    "kurzfristig deaktiviert\n\n"
    "Problembehebung : Subsystem löschen und durch Subsystem Future-Linux austauschen";

// Hands a fresh key-down record with that key code and modifier to the control.
void SendKey(engine::Control& control, int32_t keyCode, int32_t modifier = 0) {
  base::keydownevent key;
  key.keyCode = keyCode;
  key.modifier = modifier;
  control.HandleEvent(key);
}

// While a lister answers a key, the Play it sends is its own: the button whose function called
// this command is not that Play's source, so the caller is set aside meanwhile, then put back.
class ListerIsTheSource {
 public:
  explicit ListerIsTheSource(engine::Control& self)
      : self_(self), type_(self.GetPath("Caller.Typ")), name_(self.GetPath("Caller.Name")) {
    self_.SetPath("Caller.Typ", "");
    self_.SetPath("Caller.Name", "");
  }
  ~ListerIsTheSource() {
    self_.SetPath("Caller.Typ", type_);
    self_.SetPath("Caller.Name", name_);
  }

 private:
  engine::Control& self_;
  std::string type_, name_;
};

void SetBackForwardPassive(engine::ControlEngine& engine) {
  engine.Set("Button", "B_Back", "State", "Passiv");
  engine.Set("Button", "B_Forward", "State", "Passiv");
}

// Makes a lister show its model's size and reads it back.
int32_t ModelSize(engine::Control& lister) {
  lister.engine->Set(lister.type, lister.name, "Visible", "Model.Size");
  return engine::ParseLeadingInt(lister.engine->Get(lister.type, lister.name, "ViewValue"));
}

int32_t CurrentCount(PlayerCommand& self, engine::Control& lister) {
  return engine::ParseLeadingInt(self.Query(lister.type, lister.name, "DragDrop", "Count"));
}

void GiveFocus(engine::ControlEngine& engine, const std::string& lister) {
  engine.Set("Window", "W_MainScreen", "SetFokus", lister);
}

// A lister that lives and takes input.
engine::Control* UsableLister(engine::ControlEngine& engine, const std::string& name) {
  engine::Control* lister = engine.Find(name);
  return lister && lister->enabled ? lister : nullptr;
}

// NextSong and PrevSong: step is the key that moves on (none: the end handling of NextSong
// decides), then Shift+space makes the lister play its current item.
bool StepAndPlay(PlayerCommand& self, bool nextSong) {
  const bool chosen = PlayerCommand::FocusPlayingLister(self);
  engine::ControlEngine& engine = *self.engine;
  const std::string focused = ui::FocusName;
  if (!IsPlayLister(focused)) {
    SetBackForwardPassive(engine);
    return false;
  }
  engine::Control* lister = engine.Find(focused);
  if (lister) {
    ListerIsTheSource source(self);
    if (nextSong && lister->Get("AtEnd") == "true") {
      if (engine.Get("Button", "B_Loop", "State") != "Aktiv") {
        self.autoAdvance = false;
        return true;
      }
      SendKey(*lister, kKeyHome);
    } else if (!chosen) {
      SendKey(*lister, nextSong ? kKeyRight : kKeyLeft);
    }
    // The earlier key may have ended the lister; look it up again.
    if ((lister = engine.Find(focused))) SendKey(*lister, kKeySpace, kShift);
  }
  SetBackForwardPassive(engine);
  return true;
}

}  // namespace

bool IsPlayLister(const std::string& name) {
  for (const ListerName& lister : kPlayListers)
    if (name == lister.name) return true;
  return false;
}

bool SendEventToControl(engine::ControlEngine& engine, const std::string& name,
                        base::event& record) {
  engine::Control* control = engine.Find(name);
  if (!control) return true;
  return control->HandleEvent(record);
}

// Shows the file's folder in the explorer lister, on the computer page, and plays the path as
// given.
bool PlayerCommand::OnPlayShell(engine::Control& control, const std::string&,
                                const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  std::string folder;
  std::string fileName;
  const std::string resolved = browsers::CanonicalPath(value);
  if (!resolved.empty()) browsers::SplitPath(browsers::NormalisePath(resolved), folder, fileName);
  // The computer page comes to the front with its list, so the page, the list's heading and
  // the folder listed agree; its own list is then replaced by the song's folder.
  if (!folder.empty()) self.engine->Set("ButtonBar", "BBAR_Outlook", "Active", "0");
  self.engine->Set("ExplorerLister", "C_ExplorerLister", "Fill", folder);
  JobPost post;
  post.Text().Add("command", "play");
  post.Text().Add("file000", value);
  post.Text().Add("loopmode", "0");
  // The title shows the song as a double click on its row does: its name without the extension.
  self.engine->Set("TextOutput", "TO_Title", "Text", fileName.substr(0, fileName.rfind('.')));
  if (!post.Write(*self.engine)) return true;
  self.playedItem = value;
  self.playedJob = post.Number();
  self.engine->Set("Animation", "A_WaveVisual", "Visible", "start");
  return true;
}

// Plays the first current item of the command's source: a CD track or a file.
bool PlayerCommand::OnPlay(engine::Control& control, const std::string&,
                           const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  if (!self.ResolveSource(value, "Play")) return false;
  auto ask = [&self](const char* request) {
    return self.Query(self.sourceType, self.sourceName, "DragDrop", request);
  };
  const bool track = ask("MimeType.0") == "audio/cdda";
  const std::string item = ask(track ? "Track.0" : "FullPath.0");
  CdTrackPlaying = track;
  if (item.empty()) return false;
  self.engine->Set("TextOutput", "TO_Title", "Text", ask("Text.0"));

  JobPost post;
  engine::Control* options = self.engine->Find("O_General");
  if (!options) return false;
  const std::string analog = AnalogValue(options->GetPath("Option.CDPlay.Value"));
  AnalogCdPlay = analog == "1";
  post.Text().Add("command", "play");
  post.Text().Add("analog", analog);
  post.Text().Add("file000", item);
  post.Text().Add("loopmode", "0");
  if (!post.Write(*self.engine)) return true;
  self.playedItem = item;
  self.playedJob = post.Number();
  self.engine->Set("Animation", "A_WaveVisual", "Visible", "start");
  self.autoAdvance = true;
  return true;
}

void PlayerCommand::ReportUnplayableSong(int32_t job) {
  // A blank: a set with an empty value does nothing.
  if (engine->Find("TO_Title")) engine->Set("TextOutput", "TO_Title", "Text", " ");
  if (job == playedJob) engine::ShowTextMessage(*engine, "PlayError11", engine::box::kOk, playedItem);
}

void PlayerCommand::ReportNoSoundOutput() {
  engine::ShowTextMessage(*engine, "PlayError12", engine::box::kOk);
}

bool PlayerCommand::OnPlayList(engine::Control& control, const std::string& attribute,
                               const std::string& value) {
  static_cast<PlayerCommand&>(control).autoAdvance = true;
  return OnPlay(control, attribute, value);
}

// Plays the one item: the status poll does not go on to the next when it ends.
bool PlayerCommand::OnPlaySingle(engine::Control& control, const std::string& attribute,
                                 const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  self.autoAdvance = false;
  const bool played = OnPlay(control, attribute, value);
  self.autoAdvance = false;
  return played;
}

// The focused lister plays its current item: it answers Shift+space with Play.
bool PlayerCommand::OnPlaySong(engine::Control& control, const std::string&,
                               const std::string&) {
  auto& self = static_cast<PlayerCommand&>(control);
  FocusPlayingLister(self);
  base::keydownevent key;
  key.keyCode = kKeySpace;
  key.modifier = kShift;
  ListerIsTheSource source(self);
  SendEventToControl(*self.engine, ui::FocusName, key);
  return true;
}

bool PlayerCommand::OnNextSong(engine::Control& control, const std::string&,
                               const std::string&) {
  return StepAndPlay(static_cast<PlayerCommand&>(control), true);
}

bool PlayerCommand::OnPrevSong(engine::Control& control, const std::string&,
                               const std::string&) {
  return StepAndPlay(static_cast<PlayerCommand&>(control), false);
}

// Looping is the state of B_Loop; the command itself only answers with this box.
bool PlayerCommand::OnLoop(engine::Control& control, const std::string&, const std::string&) {
  void* owner = nullptr;  // none: the main window owns the box
  auto* window = dynamic_cast<ui::Window*>(control.GetWindow());
  if (window && window->native.Handle())
    owner = reinterpret_cast<void*>(static_cast<uintptr_t>(window->native.Handle()));
  engine::ShowMessageBox(owner, kLoopCaption, kLoopText, /*error*/ 3, engine::box::kOk);
  return true;
}

int32_t PlayerCommand::FocusedListSize() {
  const std::string focused = ui::FocusName;
  engine::Control* lister = IsPlayLister(focused) ? UsableLister(*engine, focused) : nullptr;
  return lister ? ModelSize(*lister) : 0;
}

bool PlayerCommand::FocusPlayingLister(PlayerCommand& self) {
  engine::ControlEngine& engine = *self.engine;
  const std::string focused = ui::FocusName;
  if (IsPlayLister(focused)) {
    if (engine::Control* lister = UsableLister(engine, focused)) {
      if (CurrentCount(self, *lister) > 0) return false;
      if (ModelSize(*lister) > 0) {
        GiveFocus(engine, focused);
        SendKey(*lister, kKeyHome);
        return true;
      }
    }
  }
  for (const ListerName& candidate : kPlayListers) {
    engine::Control* lister = UsableLister(engine, candidate.name);
    if (!lister) continue;
    if (CurrentCount(self, *lister) >= 1) {
      GiveFocus(engine, candidate.name);
      return true;
    }
    if (ModelSize(*lister) >= 1) {
      GiveFocus(engine, candidate.name);
      SendKey(*lister, kKeyHome);
      return true;
    }
  }
  return false;
}

}  // namespace commands
