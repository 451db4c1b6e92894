// Grabbing audio-CD tracks into the archive's working folder as WAV or MP3 files: the record
// scene that lets the user pick them, and the grab job the worker runs under the progress
// dialog. Also the shared steps of the long jobs (long_jobs.h).
#include <algorithm>
#include <filesystem>

#include "browsers/path_utils.h"
#include "jobs/job_texts.h"
#include "jobs/write_failures.h"
#include "commands/long_jobs.h"
#include "engine/control_engine.h"
#include "engine/texte.h"
#include "kom/channel.h"
#include "platform/files/text_file.h"
#include "platform/places/places.h"

namespace commands {

namespace {

constexpr const char* kCdTrackType = "audio/cdda";

// The archive folder that receives grabbed tracks, with "/" separators and no trailing one.
std::string GrabFolder(engine::ControlEngine& engine) {
  std::string folder = browsers::NormalisePath(engine.Get("ArchivTree", "C_Archiv", "WorkingPath"));
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The recording format: the preset of GrabWav/GrabMp3, else the option in lower case.
std::string GrabFormat(const PlayerCommand& player, const engine::Control& options) {
  if (!player.presetFormat.empty()) return player.presetFormat;
  std::string format = options.GetPath("Option.Record.Value");
  std::transform(format.begin(), format.end(), format.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return format;
}

}  // namespace

std::string JobTargets::Take(const std::string& wanted) {
  std::string target = browsers::UniqueFileName(
      wanted, [this](const std::string& path) { return taken_.count(path) != 0; });
  if (target != browsers::NormalisePath(wanted)) ++renamed_;
  taken_.insert(target);
  return target;
}

bool FollowWorkerJob(PlayerCommand& player, const JobPost& post, const std::string& kind,
                     const std::string& word, const std::function<void()>& atJobEnd) {
  engine::ControlEngine& engine = *player.engine;
  if (!post.Write(engine)) return false;
  engine.Set("Animation", "A_WaveVisual", "Visible", "pause");
  const std::string texts = "Text.Progress." + kind;
  player.ShowJobProgress(player.GetPath(texts + ".Title"), player.GetPath(texts + ".Text"), word);
  if (atJobEnd) atJobEnd();
  engine.Set("Animation", "A_WaveVisual", "Visible", "start");
  return true;
}

std::string NameList(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 8;
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > kShown) list += " (+" + std::to_string(names.size() - kShown) + ")";
  return list;
}

namespace {

// The outputs the worker listed as not written for this job, with their reasons.
std::vector<jobs::WriteFailure> WriteFailuresOf(JobPost& post) {
  if (!platform::Places::Computed()) return {};
  const std::string list = platform::Places::Get().StateFolder() + "/" + jobs::kWriteFailuresName;
  return jobs::ReadWriteFailures(platform::ReadFile(list).value_or(""), post.Number());
}

}  // namespace

void ReportFailedPairs(PlayerCommand& player, JobPost& post, const std::string& messagePrefix,
                       bool nameTargets) {
  const jobs::StatusRecord status = jobs::ParseStatusText(kom::ReadSlot(kom::kStatusSlot));
  if (status.jobNumber != post.Number() || player.workerLost) return;
  if (status.error != 10 && status.error != 11) return;
  jobs::JobRecord job;
  jobs::ApplyJobText(post.Text().Close(), job);
  // The worker lists each output it could not write by the output, each source it could not
  // read by the source, with the reason it was given; a pair it did not list takes the code.
  const std::vector<jobs::WriteFailure> failures = WriteFailuresOf(post);
  const auto reasonOf = [&](const std::string& path) -> const std::string* {
    const auto failure = std::find_if(failures.begin(), failures.end(),
                                      [&](const jobs::WriteFailure& f) { return f.path == path; });
    return failure == failures.end() ? nullptr : &failure->reason;
  };
  std::vector<std::string> unwritten, unread;
  for (int i = 0; i + 1 < jobs::JobRecord::kFileCount && !job.files[i].empty(); i += 2) {
    const std::string& source = job.files[i];
    const std::string& target = job.files[i + 1];
    std::error_code error;
    // The worker gives a target its name only when it is whole.
    if (target.empty() || std::filesystem::exists(target, error)) continue;
    const std::string* writeReason = reasonOf(target);
    const std::string* readReason = writeReason ? nullptr : reasonOf(source);
    const bool written = writeReason || (!readReason && status.error == 10);
    std::string folder, name;
    browsers::SplitPath(nameTargets || written ? target : source, folder, name);
    const std::string* reason = written ? writeReason : readReason;
    (written ? unwritten : unread).push_back(reason ? name + " (" + *reason + ")" : name);
  }
  if (!unwritten.empty())
    engine::ShowTextMessage(*player.engine, messagePrefix + "10", engine::box::kOk, NameList(unwritten));
  if (!unread.empty())
    engine::ShowTextMessage(*player.engine, messagePrefix + "11", engine::box::kOk, NameList(unread));
}

// Each item the caller offers is asked for its kind; its CD tracks become pairs of track
// reference and target. Items of other kinds are passed over, so a folder chosen among tracks
// does not keep the tracks after it from being grabbed.
bool PlayerCommand::OnGrab(engine::Control& control, const std::string&,
                           const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  const std::vector<std::string> items = self.GetDragItems(value, "Grab");
  if (items.empty()) return true;
  BlankJobSlot();
  engine::Control* options = self.engine->Find("O_General");
  if (!options) return false;
  const std::string format = GrabFormat(self, *options);
  JobPost post;
  jobs::JobTextBuilder& text = post.Text();
  text.Add("command", "grab" + format);
  text.Add("speed", options->GetPath("Option.Quality.Value"));
  text.Add("quality", QualityValue(options->GetPath("Option.GrabSpeed.Value")));
  const std::string folder = GrabFolder(*self.engine);
  JobTargets targets;
  int pairs = 0;
  for (size_t i = 0; i < items.size() && pairs < kMaxJobPairs && !text.ListFull(); ++i) {
    const std::string k = std::to_string(i);
    if (self.QueryByName(self.sourceName, "DragDrop", "MimeType." + k) != kCdTrackType) continue;
    const std::string track = self.QueryByName(self.sourceName, "DragDrop", "Track." + k);
    const std::string title = self.QueryByName(self.sourceName, "DragDrop", "Text." + k);
    text.AddFile(2 * pairs, track);
    text.AddFile(2 * pairs + 1,
                 targets.Take(folder + "/" + browsers::TitleToFileName(title) + "." + format));
    ++pairs;
  }
  if (pairs == 0) {
    BlankJobSlot();
    return false;
  }
  // A refused job made nothing: no list needs reading again.
  if (!FollowWorkerJob(self, post, format == "mp3" ? "GrabMp3" : "GrabWav", "grab")) return true;
  self.engine->Set("ArchivTree", "C_Archiv", "Visible", "reload.0");
  self.engine->Set(self.sourceType, self.sourceName, "Visible", "reload.0");
  // The archive lister on screen lists its folder again, so that new tracks in it show.
  engine::Control* lister = self.engine->Find("C_ArchivLister");
  if (lister && lister->enabled && self.sourceName != lister->name)
    self.engine->Set(lister->type, lister->name, "Visible", "reload.0");
  // The worker reports tracks it could not read or write when the job ends; the others stay.
  ReportFailedPairs(self, post, "GrabError", true);
  return true;
}

// A grab in the given format, whatever the options say.
bool PlayerCommand::GrabAs(engine::Control& control, const std::string& attribute,
                           const std::string& value, const char* format) {
  auto& self = static_cast<PlayerCommand&>(control);
  self.presetFormat = format;
  OnGrab(control, attribute, value);
  self.presetFormat.clear();
  return true;
}

bool PlayerCommand::OnGrabWav(engine::Control& control, const std::string& attribute,
                              const std::string& value) {
  return GrabAs(control, attribute, value, "wav");
}

bool PlayerCommand::OnGrabMp3(engine::Control& control, const std::string& attribute,
                              const std::string& value) {
  return GrabAs(control, attribute, value, "mp3");
}

bool PlayerCommand::OnRecord(engine::Control& control, const std::string&, const std::string&) {
  engine::ControlEngine& engine = *control.engine;
  if (engine.Find("B_StartRecord")) engine.Set("Button", "B_StartRecord", "State", "Passiv");
  engine.Set("Szene", "S_Record", "Visible", "true");
  const bool wav = engine.Get("Options", "O_General", "Option.Record.Value") == "Wav";
  engine.Set("Bitmap", "BM_Aufnahmeformat", "SetText",
             engine::FormatText(engine, "T_Texte", wav ? "RecordAsWav" : "RecordAsMp3"));
  engine.Set("Bitmap", "BM_VerzeichnisRecord", "SetText",
             engine.Get("ArchivTree", "C_Archiv", "WorkingPath"));
  engine.Set("RecordTree", "C_Record", "Visible", "enable");
  engine.Set("ListView", "LV_Record", "Visible", "screenupdate");
  return true;
}

}  // namespace commands
