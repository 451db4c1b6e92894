// Following the worker's status on the window's timer, and the transport commands that act on
// a playing song through the channel variables rather than a new job.
#include "commands/status_polling.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "commands/job_posting.h"
#include "jobs/job_texts.h"
#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "kom/channel.h"

namespace commands {

namespace {

// Status lines by position, counting from 0.
constexpr size_t kWordLine = 2;
constexpr size_t kProgressLine = 4;
constexpr size_t kPlayTimeLine = 6;
constexpr size_t kJobLine = 8;
constexpr size_t kErrorLine = 12;
constexpr int32_t kNoSource = 11;  // the worker could not read the song
constexpr int32_t kNoOutput = 12;  // the worker could not open the sound output
constexpr size_t kMinimumLines = 5;  // fewer: a slot being rewritten or just cleared
constexpr int kAwaitPolls = 250;     // about 10 s of ticks

constexpr int32_t kPitchOffset = 22050;  // the pitch slider's middle, 22050, plays at 44100 Hz
constexpr int32_t kJogOffset = 66150;    // the jog wheel's rest position

// value + offset, kept inside 32 bits.
int32_t Offset(const std::string& value, int64_t offset) {
  const int64_t sum = int64_t{jobs::LeadingNumber(value)} + offset;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void SetAnimation(engine::Control& control, const char* visible) {
  control.engine->Set("Animation", "A_WaveVisual", "Visible", visible);
}

// A song that ends or fails after a newer job (a Stop, another song) was posted must neither
// be reported nor start the next one: what the user did last decides.
bool Superseded(const std::string& job) { return jobs::LeadingNumber(job) < JobNumber.load() - 1; }

}  // namespace

std::string PlayTimeText(int32_t milliseconds) {
  const int32_t seconds = std::max(milliseconds, 0) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  return text;
}

bool StatusPollBusy() { return SongPlaying || StatusPollUrgent(); }

bool StatusPollUrgent() { return SeekPending || JobDialogActive || JobAwaited; }

bool WorkerStallWatch::Stalled(const std::string& statusText,
                               const platform::ProcessActivity& activity, bool owed,
                               int64_t nowMs) {
  // A first look at the process only sets the count its later looks are compared with.
  const bool ioMoved = activity.known && ioKnown_ && activity.ioBytes != lastIoBytes_;
  const bool moved = statusText != last_ || ioMoved || activity.waitsForDisk;
  last_ = statusText;
  lastIoBytes_ = activity.ioBytes;
  ioKnown_ = activity.known;
  if (!owed || !counting_ || moved) {
    since_ = nowMs;
    counting_ = owed;
    reported_ = false;
    return false;
  }
  if (reported_ || nowMs - since_ < limitMs_) return false;
  reported_ = true;
  return true;
}

int64_t WorkerStallLimitMs() {
  static const int64_t limit = [] {
    const char* text = std::getenv("TUNEGARDEN_WORKER_STALL_MS");
    const int64_t ms = text ? std::atoll(text) : 0;
    return ms >= 1000 ? ms : WorkerStallWatch::kStalledMs;
  }();
  return limit;
}

bool WorkerStalled() {
  static WorkerStallWatch watch(WorkerStallLimitMs());
  const std::string text = kom::ReadSlot(kom::kStatusSlot);
  const jobs::StatusRecord status = jobs::ParseStatusText(text);
  const int32_t posted = JobNumber.load() - 1;
  const bool unanswered = posted >= 0 && status.jobNumber != posted;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
  // A status that moves says enough: the worker's process is looked at only while it stands,
  // so a playing song costs no reading of it.
  const platform::ProcessActivity activity =
      watch.Standing(text) ? platform::LookAtProcess(jobs::LeadingNumber(status.processId))
                           : platform::ProcessActivity{};
  return watch.Stalled(text, activity, StatusPollBusy() || unanswered, now);
}

void PlayerCommand::AwaitPostedJob(const std::vector<std::string>& lines) {
  const int32_t posted = JobNumber.load() - 1;
  if (posted != awaitedJob) {
    awaitedJob = posted;
    awaitPolls = kAwaitPolls;
  } else if (awaitPolls > 0) {
    --awaitPolls;
  }
  if (lines.size() > kJobLine && jobs::LeadingNumber(lines[kJobLine]) >= posted) awaitPolls = 0;
  JobAwaited = awaitPolls > 0;
}

bool PlayerCommand::PollStatus() {
  const std::vector<std::string> lines = jobs::StatusLines(kom::ReadSlot(kom::kStatusSlot));
  auto line = [&lines](size_t index) -> std::string {
    return index < lines.size() ? lines[index] : std::string();
  };
  AwaitPostedJob(lines);
  if (lines.size() >= kMinimumLines) {
    SongPlaying = false;
    if (line(kWordLine) == "play") {
      const int32_t progress = jobs::LeadingNumber(line(kProgressLine));
      if (progress < 1000) SongPlaying = true;
      const std::string job = line(kJobLine);
      if (progress == LastPlayProgress && job == lastPolledJob) return false;
      LastPlayProgress = progress;
      lastPolledJob = job;
      const int32_t error = progress == 1000 ? jobs::LeadingNumber(line(kErrorLine)) : 0;
      // Nothing sounded without an output: the position stays at the start.
      if (!SeekPending && engine->Find("MBM_POSITION"))
        engine->Set("MultiBitmap", "MBM_POSITION", "StepTo",
                    error == kNoOutput ? "0" : line(kProgressLine));
      // The time shows whole seconds: set only when they change, since each set redraws it.
      const std::string time = PlayTimeText(jobs::LeadingNumber(line(kPlayTimeLine)));
      if (engine::Control* shown = engine->Find("TO_Time"); shown && shown->Get("Text") != time)
        engine->Set("TextOutput", "TO_Time", "Text", time);
      if (progress > 0 && progress < 1000) unplayableRun = 0;
      if (progress == 1000) SongEnded(job, error);
    }
  }
  // Only a change is set: the same state again would repaint the button on every tick.
  if (engine::Control* play = engine->Find("B_Play")) {
    const std::string shown = play->Get("State");
    if (SongPlaying && shown != "Aktiv")
      engine->Set("Button", "B_Play", "State", "Aktiv");
    else if (!SongPlaying && shown != "RollOver" && shown != "Passiv")
      engine->Set("Button", "B_Play", "State", "Passiv");
  }
  return true;
}

void PlayerCommand::SongEnded(const std::string& job, int32_t error) {
  if (Superseded(job)) return;
  if ((error == kNoSource || error == kNoOutput) && job != lastUnplayableJob) {
    lastUnplayableJob = job;  // first: the box lets further ticks through
    if (error == kNoOutput) {
      lastAdvancedJob = job;  // no other song could sound either
      ReportNoSoundOutput();
      return;
    }
    ++unplayableRun;
    ReportUnplayableSong(jobs::LeadingNumber(job));
  }
  // The box may have stood a while: what the user did meanwhile decides.
  if (!autoAdvance || job == lastAdvancedJob || Superseded(job)) return;
  lastAdvancedJob = job;
  const int32_t listSize = unplayableRun > 0 ? FocusedListSize() : 0;
  if (listSize > 0 && unplayableRun >= listSize) {
    autoAdvance = false;  // a whole round found nothing to play
    return;
  }
  OnNextSong(*this, "NextSong", "true");
}

bool PlayerCommand::OnCommand(engine::Control& control, base::event& record) {
  auto& self = static_cast<PlayerCommand&>(control);
  const auto& command = static_cast<base::commandevent&>(record);
  if (command.command == "timer") return self.PollStatus();
  if (command.command == "filedrop") self.ReloadPlaylistFiles();
  return true;
}

bool PlayerCommand::OnStop(engine::Control& control, const std::string&, const std::string&) {
  SetAnimation(control, "pause");
  PostCommandJob("stop");
  return true;
}

bool PlayerCommand::OnCancel(engine::Control& control, const std::string&,
                             const std::string&) {
  PostCommandJob("stop");
  static_cast<PlayerCommand&>(control).dialogDone = true;
  return true;
}

// Starts the focused lister's current item when nothing plays, then moves to the position.
bool PlayerCommand::OnSeek(engine::Control& control, const std::string&,
                           const std::string& value) {
  const int32_t position = jobs::LeadingNumber(value);
  if (!SongPlaying) OnPlaySong(control, "PlaySong", "true");
  KomSetVar(kom::kVarSeek, position);
  SeekPending = true;
  return true;
}

bool PlayerCommand::OnSetVolume(engine::Control&, const std::string&, const std::string& value) {
  SetVol(jobs::LeadingNumber(value));
  return true;
}

bool PlayerCommand::OnSetPitch(engine::Control&, const std::string&, const std::string& value) {
  KomSetVar(kom::kVarPitch, Offset(value, kPitchOffset));
  return true;
}

// A negative jog plays backwards; a CD track cannot be jogged.
bool PlayerCommand::OnSetJog(engine::Control&, const std::string&, const std::string& value) {
  if (CdTrackPlaying) return false;
  KomSetVar(kom::kVarJog, Offset(value, -kJogOffset));
  return true;
}

bool PlayerCommand::OnResetJog(engine::Control&, const std::string&, const std::string&) {
  KomSetVar(kom::kVarJog, kom::kJogOff);
  return true;
}

bool PlayerCommand::OnSwitchAnimation(engine::Control& control, const std::string&,
                                      const std::string& value) {
  if (value == "On") {
    VisualiserEnabled = true;
    if (SongPlaying) SetAnimation(control, "start");
  } else {
    SetAnimation(control, "pause");
    VisualiserEnabled = false;
  }
  return true;
}

}  // namespace commands
