#include "commands/player_command.h"

#include <map>

#include "browsers/path_utils.h"
#include "engine/control_engine.h"
#include "kom/channel.h"

namespace commands {

std::atomic<int32_t> JobNumber{0};
std::atomic<bool> JobDialogActive{false};
std::atomic<bool> CdTrackPlaying{false};
std::atomic<bool> AnalogCdPlay{true};
std::atomic<bool> SongPlaying{false};
std::atomic<bool> SeekPending{false};
std::atomic<bool> JobAwaited{false};
std::atomic<int32_t> LastPlayProgress{0};
std::atomic<bool> VisualiserEnabled{true};

namespace {

// The command table, by attribute name. The commands of grabbing, encoding, burning, copying,
// file operations, playlists and pictures join it as they are built.
const std::map<std::string, engine::AttributeHandler> kAttributeHandlers = {
    {"AddToList", &PlayerCommand::OnAddToList},
    {"Play", &PlayerCommand::OnPlay},
    {"PlayList", &PlayerCommand::OnPlayList},
    {"PlaySingle", &PlayerCommand::OnPlaySingle},
    {"PlayShell", &PlayerCommand::OnPlayShell},
    {"Stop", &PlayerCommand::OnStop},
    {"Seek", &PlayerCommand::OnSeek},
    {"CDCalc", &engine::IgnoreAttribute},
    {"SetVolume", &PlayerCommand::OnSetVolume},
    {"SetPitch", &PlayerCommand::OnSetPitch},
    {"SetJog", &PlayerCommand::OnSetJog},
    {"ResetJog", &PlayerCommand::OnResetJog},
    {"Cancel", &PlayerCommand::OnCancel},
    {"PlaySong", &PlayerCommand::OnPlaySong},
    {"NextSong", &PlayerCommand::OnNextSong},
    {"PrevSong", &PlayerCommand::OnPrevSong},
    {"Loop", &PlayerCommand::OnLoop},
    {"Engine", &PlayerCommand::OnEngine},
    {"SwitchAnimation", &PlayerCommand::OnSwitchAnimation},
    {"Shutdown", &PlayerCommand::OnShutdown},
    {"Record", &PlayerCommand::OnRecord},
    {"Grab", &PlayerCommand::OnGrab},
    {"GrabWav", &PlayerCommand::OnGrabWav},
    {"GrabMp3", &PlayerCommand::OnGrabMp3},
    {"Encode", &PlayerCommand::OnEncode},
    {"Decode", &PlayerCommand::OnDecode},
    // File operations and the playlist and archive-folder commands.
    {"Delete", &PlayerCommand::OnDelete},
    {"Copy", &PlayerCommand::OnCopy},
    {"Move", &PlayerCommand::OnMove},
    {"Rename", &PlayerCommand::OnRename},
    {"NewFolder", &PlayerCommand::OnNewFolder},
    {"NewSubFolder", &PlayerCommand::OnNewSubFolder},
    {"NewPlaylist", &PlayerCommand::OnNewPlaylist},
    {"ResetPlaylist", &PlayerCommand::OnResetPlaylist},
    {"SavePlaylist", &PlayerCommand::OnSavePlaylist},
    {"CheckSavePlaylist", &PlayerCommand::OnCheckSavePlaylist},
    {"SetArchiv", &PlayerCommand::OnSetArchiv},
    {"AddPicture", &PlayerCommand::OnAddPicture},
    {"ResetPicture", &PlayerCommand::OnResetPicture},
    {"ShowPictureList", &PlayerCommand::OnShowPictureList},
    {"Burn", &PlayerCommand::OnBurn},
    {"BurnAudio", &PlayerCommand::OnBurnAudio},
    {"BurnIso", &PlayerCommand::OnBurnIso},
    {"SetWriterFormat", &PlayerCommand::OnSetWriterFormat},
    {"ArchivSize", &PlayerCommand::OnArchivSize},
    {"CDCopy", &PlayerCommand::OnCDCopy},
};
// The status poll and the file drop arrive as command events of the window.
const std::map<base::EventClass, engine::EventHandler> kEventHandlers = {
    {base::EventClass::Command, &PlayerCommand::OnCommand},
};

}  // namespace

PlayerCommand::PlayerCommand() {
  attributeHandlers = kAttributeHandlers;
  eventHandlers = kEventHandlers;
}

std::unique_ptr<engine::Control> PlayerCommand::Create() {
  return std::make_unique<PlayerCommand>();
}

void PlayerCommand::Register(engine::ClassRegistry& registry) {
  registry.Register("PlayerCommand", &PlayerCommand::Create);
}

// "new": shows and re-applies the mixer volume, sets the normal playback rate and takes over
// the visualiser and writer options. Any other value changes nothing.
bool PlayerCommand::OnEngine(engine::Control& control, const std::string&,
                             const std::string& value) {
  if (value != "new") return true;
  auto& self = static_cast<PlayerCommand&>(control);
  const int32_t volume = GetVol();
  self.engine->Set("MultiBitmap", "MBM_VOLUMESLIDER", "StepTo", std::to_string(volume));
  SetVol(volume);
  KomSetVar(kom::kVarPitch, 44100);
  if (self.engine->Get("Options", "O_General", "Option.Animation.Value") == "Off")
    VisualiserEnabled = false;
  const std::string writer = self.engine->Get("Options", "O_General", "Option.WriterTyp.Value");
  auto setWriterFormat = self.attributeHandlers.find("SetWriterFormat");
  if (!writer.empty() && setWriterFormat != self.attributeHandlers.end())
    setWriterFormat->second(self, "SetWriterFormat", writer);
  self.lastAdvancedJob.clear();
  return true;
}

// Removes what the last data-CD burn left behind; what is already gone is passed over.
bool PlayerCommand::OnShutdown(engine::Control& control, const std::string&,
                               const std::string&) {
  auto& self = static_cast<PlayerCommand&>(control);
  if (!self.stagingFolder.empty()) browsers::DeletePath(self.stagingFolder);
  if (!self.burnListPath.empty()) browsers::DeletePath(self.burnListPath);
  return true;
}

}  // namespace commands
