// The burn commands: Burn chooses a data CD or an audio CD; BurnAudio posts the files as the
// tracks of a "write" job; BurnIso prepares the burn list and staging folder and posts a data-CD
// "write" job; SetWriterFormat switches the writer format; ArchivSize shows the music's size.
// Every burn ends with the progress dialog and the worker's error, if any.
#include <algorithm>
#include <cctype>

#include "browsers/disk_space.h"
#include "browsers/path_utils.h"
#include "ui/wait_cursor.h"
#include "commands/job_posting.h"
#include "commands/long_jobs.h"
#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "engine/texte.h"
#include "jobs/write_failures.h"
#include "kom/channel.h"
#include "kom/zrt_kom_sound.h"
#include "platform/files/text_file.h"
#include "platform/places/places.h"
#include "playlists/file_measures.h"
#include "playlists/time_bar.h"

namespace commands {

namespace {

constexpr int kOk = 0;
constexpr int kOkCancel = 1;
constexpr int kCancelled = 2;
constexpr uint64_t kDataCdLimit = 681574400;  // 650 MiB
constexpr const char* kDefaultVolume = "MP3 CDROM";
constexpr const char* kMusicPattern = "(mp3)|(wav)";

void Passive(engine::ControlEngine& engine, const char* button) {
  engine.Set("Button", button, "State", "Passiv");
}

}  // namespace

// The data CD's label: "MP3 CDROM" for the archive, else the playlist file's name before its
// last ".", upper-cased; "MP3 CDROM" without a playlist or a name without ".".
std::string BurnVolumeLabel(const std::string& sourceName, const std::string& playlistOption) {
  std::string label = kDefaultVolume;
  if (sourceName != "C_Archiv" && !playlistOption.empty() && playlistOption != ".") {
    std::string folder, name;
    browsers::SplitPath(browsers::NormalisePath(playlistOption), folder, name);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) label = name.substr(0, dot);
  }
  for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return label;
}

// After an audio burn that could not prepare a track: the first song of the job that cannot be
// read (missing, empty or no sound) is named; false when none is found, so the job's own
// message stands.
static bool NameUnpreparedSong(PlayerCommand& player, const JobPost& post,
                               const std::vector<std::string>& songs) {
  const jobs::StatusRecord status = jobs::ParseStatusText(kom::ReadSlot(kom::kStatusSlot));
  if (status.jobNumber != post.Number() || status.error != 11 || player.workerLost) return false;
  for (const std::string& song : songs) {
    if (playlists::IsCdTrack(song) || SoundDuration(song.c_str()) > 0) continue;
    engine::ShowTextMessage(*player.engine, "CDWriteError11Song", kOk, song);
    return true;
  }
  return false;
}

// After a data burn that could not read one of its songs: that song is named, with the reason;
// false when the worker named none, so the job's own message stands.
static bool NameUnreadableSong(PlayerCommand& player, const JobPost& post) {
  const jobs::StatusRecord status = jobs::ParseStatusText(kom::ReadSlot(kom::kStatusSlot));
  if (status.jobNumber != post.Number() || status.error != 11 || player.workerLost ||
      !platform::Places::Computed())
    return false;
  const std::string list = platform::Places::Get().StateFolder() + "/" + jobs::kWriteFailuresName;
  const std::vector<jobs::WriteFailure> failures =
      jobs::ReadWriteFailures(platform::ReadFile(list).value_or(""), post.Number());
  if (failures.empty()) return false;
  engine::ShowTextMessage(*player.engine, "CDWriteError11Song", kOk,
                          failures.front().path + " (" + failures.front().reason + ")");
  return true;
}

// A status left by an earlier job shows nothing: a job that was refused was never posted.
void ShowJobError(engine::ControlEngine& engine, const std::string& messagePrefix, int32_t job) {
  const jobs::StatusRecord status = jobs::ParseStatusText(kom::ReadSlot(kom::kStatusSlot));
  if (status.jobNumber == job && status.error >= 9 && status.error <= 11)
    engine::ShowTextMessage(engine, messagePrefix + std::to_string(status.error), kOk);
}

bool PlayerCommand::OnBurn(engine::Control& control, const std::string&, const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  if (!self.ResolveSource(value, "Burn")) return false;
  if (self.sourceName == "C_Archiv") return OnBurnIso(control, "BurnIso", value);
  engine::Control* options = self.engine->Find("O_General");
  if (!options) {
    Passive(*self.engine, "B_BurnList");
    return false;
  }
  if (options->GetPath("Option.WriterTyp.Value") == "Cdrom") return OnBurnIso(control, "BurnIso", value);
  return OnBurnAudio(control, "BurnAudio", value);
}

bool PlayerCommand::OnBurnAudio(engine::Control& control, const std::string&,
                                const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  engine::ControlEngine& engine = *self.engine;
  const std::vector<std::string> items = self.GetDragItems(value, "Burn");
  if (items.empty()) {
    engine::ShowTextMessage(engine, "BurnPlaylistEmpty", kOk);
    Passive(engine, "B_BurnList");
    return true;
  }
  BlankJobSlot();
  engine::Control* options = nullptr;
  if (engine::ShowTextMessage(engine, "BurnBox", kOkCancel) == kCancelled ||
      !(options = engine.Find("O_General"))) {
    Passive(engine, "B_BurnList");
    return false;
  }
  JobPost post;
  post.Text().Add("command", "write");
  post.Text().Add("speed", WriteSpeedValue(options->GetPath("Option.WriteSpeed.Value")));
  post.Text().Add("iso", "0");
  for (std::size_t i = 0; i < items.size() && !post.Text().ListFull(); ++i)
    post.Text().AddFile(static_cast<int>(i), items[i]);
  // The button and the result are shown before the visualiser starts again.
  const auto atJobEnd = [&] {
    Passive(engine, "B_BurnList");
    if (!NameUnpreparedSong(self, post, items))
      ShowJobError(engine, "CDWriteError", post.Number());
  };
  if (!FollowWorkerJob(self, post, "Burn", "write", atJobEnd)) atJobEnd();
  return true;
}

bool PlayerCommand::OnBurnIso(engine::Control& control, const std::string&,
                              const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  engine::ControlEngine& engine = *self.engine;
  const std::vector<std::string> items = self.GetDragItems(value, "Burn");
  if (engine::ShowTextMessage(engine, "BurnBox", kOkCancel) == kCancelled) {
    Passive(engine, "B_BurnList");
    return false;
  }
  std::vector<std::string> targets;
  std::string staging;
  const bool tooBig = self.BuildBurnList(items, targets, kDataCdLimit, staging);
  if (tooBig && engine::ShowTextMessage(engine, "BurnArchivTooBig", kOkCancel) == kCancelled) {
    Passive(engine, "B_BurnList");
    return false;
  }
  if (!self.burnListRefused.empty()) {
    RefuseName(engine, self.burnListRefused);
    Passive(engine, "B_BurnList");
    return false;
  }
  if (self.burnListFailed) {
    engine::ShowTextMessage(engine, "CDWriteError11", kOk);
    Passive(engine, "B_BurnList");
    return false;
  }
  if (targets.empty()) {
    engine::ShowTextMessage(
        engine, self.sourceName == "C_Archiv" ? "BurnArchivEmpty" : "BurnPlaylistEmpty", kOk);
    Passive(engine, "B_BurnList");
    return true;
  }
  engine::Control* options = engine.Find("O_General");
  if (!options) {
    Passive(engine, "B_BurnList");
    return false;
  }
  JobPost post;
  post.Text().Add("command", "write");
  post.Text().Add("speed", WriteSpeedValue(options->GetPath("Option.WriteSpeed.Value")));
  post.Text().Add("iso", "1");
  post.Text().Add("dir", self.sourceName == "C_Archiv" ? "1" : "0");
  post.Text().Add("volume",
                  BurnVolumeLabel(self.sourceName, options->GetPath("Option.Playlist.Value")));
  post.Text().AddFile(0, staging);
  const auto atJobEnd = [&] {
    if (!staging.empty()) browsers::DeletePath(staging);
    Passive(engine, "B_BurnList");
    if (!NameUnreadableSong(self, post)) ShowJobError(engine, "CDWriteError", post.Number());
  };
  if (!FollowWorkerJob(self, post, "Burn", "write", atJobEnd)) atJobEnd();
  return true;
}

bool PlayerCommand::OnSetWriterFormat(engine::Control& control, const std::string&,
                                      const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  engine::ControlEngine& engine = *self.engine;
  const char* lit = value == "Audio" ? "B_Audio" : value == "Cdrom" ? "B_CDRom" : nullptr;
  if (lit) {
    Passive(engine, value == "Audio" ? "B_CDRom" : "B_Audio");
    engine.Set("Button", lit, "State", "Aktiv");
    engine.Set("Options", "O_General", "Option.WriterTyp.Value", value);
  }
  playlists::UpdateTimeBar(engine);
  return true;
}

bool PlayerCommand::OnArchivSize(engine::Control& control, const std::string&,
                                 const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  const std::vector<std::string> items = self.GetDragItems(value, "ArchivSize");
  uint64_t total = 0;
  {
    ui::WaitCursor wait;
    if (self.sourceName == "C_Archiv") {
      for (const std::string& item : items) {
        std::vector<std::string> files;
        browsers::CollectFiles(browsers::NormalisePath(item), 0, kMusicPattern, files, total);
      }
    }
  }
  engine::ShowTextMessage(*self.engine, "ArchivSize", kOk,
                          std::to_string(total / 1048576) + " MB");
  return true;
}

}  // namespace commands
