// The job progress dialog: the main thread shows it and keeps the windows answering while the
// poll of the worker's status runs beside it (platform::RunBeside); every 250 ms the poll hands
// the dialog's changes to the main thread, since the engine and the controls belong to it alone.
#include "commands/job_progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "commands/job_posting.h"
#include "jobs/job_texts.h"
#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "engine/texte.h"
#include "engine/window_proc.h"
#include "kom/channel.h"
#include "platform/windows/run_beside.h"
#include "ui/window.h"

namespace commands {

JobProgressEstimate JobEstimate;

namespace {

constexpr int32_t kPollMs = 250;
constexpr int32_t kSleepSliceMs = 25;  // Cancel ends the pause early
constexpr size_t kMinimumLines = 5;
constexpr size_t kEndingLines = 13;
constexpr int kAbsentPollsForLoss = 2;  // a worker missing this long is gone, not restarting
constexpr const char* kWorkerLostText = "JobWorkerLost";

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool EndsJob(const std::string& errorLine) {
  return errorLine == "9" || errorLine == "10" || errorLine == "11";
}

void ShowText(engine::ControlEngine& engine, const char* bitmap, const std::string& text) {
  engine.Set("Bitmap", bitmap, "SetText", text);
  engine.Set("Bitmap", bitmap, "Visible", "screenupdate");
}

}  // namespace

float EstimateJobProgress(JobProgressEstimate& s, int32_t t, int32_t p) {
  if (t == s.lastElapsed) return s.estimate;
  if (p >= 1000) return 1000.0f;
  p = std::max(p, 0);
  float floor = 0.0001f;
  if (!s.slowMode && s.estimate > 500 && s.lastReported != 0 && s.lastReported * 1.1 < s.estimate)
    s.slowMode = true;
  if (s.slowMode) floor = std::min(0.0001f, (1000.0f - s.estimate) * 1.25e-7f);
  float f;
  if (t >= 2000 && p != 0) {
    const float dt = static_cast<float>(t - s.lastElapsed);
    float r = static_cast<float>(((s.estimate - s.lastReported) * 0.95 + p - s.estimate) / dt);
    r = std::max(std::min(r, 1.5f * s.rate), 0.5f * s.rate);
    floor = std::min(floor, (1000.0f - s.estimate) * 0.1f / dt);
    r = std::max(r, floor);
    s.rate = r;
    f = s.estimate + r * dt;
  } else {
    const float creep = static_cast<float>(t) * floor;
    f = static_cast<float>(p) > creep ? static_cast<float>(p) : creep;
    s.rate = t > 0 ? f / static_cast<float>(t) : 0.0f;
  }
  f = std::max(f, s.estimate + floor);
  // Capped below what the label would round to 100.00 %: only the worker says a job is done.
  if (f > 999.9f) f = 999.9f;
  s.estimate = f;
  s.lastElapsed = t;
  s.lastReported = p;
  return f;
}

std::string ProgressLabel(float percent, const std::string& finishedWord) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f %%", static_cast<double>(percent));
  return std::string(text) + " " + finishedWord;
}

JobPollView ReadJobPoll(std::string_view statusText, const std::string& word, int32_t jobNumber,
                        int32_t elapsedMs, const std::string& finishedWord,
                        JobProgressEstimate& estimate) {
  JobPollView view;
  const std::vector<std::string> lines = jobs::StatusLines(statusText);
  if (lines.size() < kMinimumLines) return view;
  const jobs::StatusRecord status = jobs::ParseStatusText(statusText);
  const bool ours = status.jobNumber == jobNumber;
  view.readable = true;
  view.processId = ours ? status.processId : std::string();
  const bool failed = ours && lines.size() >= kEndingLines && EndsJob(lines[12]);
  // A job that failed is not shown as finished, whatever per mille its end reported.
  const int32_t reported = std::clamp(status.progress, 0, failed ? 999 : 1000);
  const float percent = static_cast<float>(EstimateJobProgress(estimate, elapsedMs, reported) * 0.1);
  view.label = ProgressLabel(percent, finishedWord);
  view.wordMatches = lines[2] == word;
  view.barStep = static_cast<int32_t>(percent * 10);
  view.ends = ours && (reported == 1000 || failed);
  return view;
}

void PlayerCommand::PollJobStatus(const std::string& word) {
  if (!JobDialogActive) return;
  const std::string status = kom::ReadSlot(kom::kStatusSlot);
  const int32_t elapsed = static_cast<int32_t>(NowMs() - dialogStartMs);
  const JobPollView view =
      ReadJobPoll(status, word, followedJob, elapsed, finishedWord, JobEstimate);
  if (view.readable) {
    const uint32_t run = dialogRun;
    platform::PostToMain([this, view, run] {
      if (!JobDialogActive || dialogRun != run) return;  // a later dialog, or this one closed
      if (view.wordMatches)
        engine->Set("MultiBitmap", "MBM_DialogProgress", "StepTo", std::to_string(view.barStep));
      ShowText(*engine, "BM_TextPrint1", view.label);
    });
  }
  for (int slept = 0; slept < kPollMs && !dialogDone; slept += kSleepSliceMs)
    std::this_thread::sleep_for(std::chrono::milliseconds(kSleepSliceMs));
  // The worker that took the job went away: its watch starts another, which knows nothing of it.
  if (!view.processId.empty()) {
    if (followedWorker.empty()) followedWorker = view.processId;
    if (view.processId != followedWorker) workerLost = true;
  }
  absentPolls = engine::Shell().workerPresent() ? 0 : absentPolls + 1;
  if (absentPolls >= kAbsentPollsForLoss) workerLost = true;
  if (view.ends || workerLost) dialogDone = true;
}

// The Window control named by a scene's Window attribute, found or made; null for none.
ui::Window* PlayerCommand::SceneWindow(const std::string& scene) {
  const std::string name = engine->Get("Szene", scene, "Window");
  return dynamic_cast<ui::Window*>(name.empty() ? nullptr : &engine->FindOrCreate("Window", name));
}

// The window the dialog belongs to: the record window while the record scene is open (a grab
// started there), else this control's own.
ui::Window* PlayerCommand::DialogParent() {
  if (engine->Get("Szene", "S_Record", "Status") == "open") return SceneWindow("S_Record");
  return dynamic_cast<ui::Window*>(GetWindow());
}

void PlayerCommand::ShowJobProgress(const std::string& title, const std::string& text,
                                    const std::string& word) {
  if (ui::Window* window = SceneWindow("S_Progress")) {
    try {
      window->SetVisible("Visible", "create");
      if (ui::Window* parent = DialogParent()) window->SetParentWindow(*parent);
    } catch (const std::string&) {
      // Without its window the dialog still follows the job; the user waits without a bar.
    }
  }
  engine->Set("Szene", "S_Progress", "Visible", "true");
  engine->Set("MultiBitmap", "MBM_DialogProgress", "StepTo", "0");
  engine->Set("Button", "B_AbbrechenDialog", "State", "Passiv");
  finishedWord = engine::FormatText(*engine, "T_Texte", "ProgressFinished");
  ShowText(*engine, "BM_TextPrint1", ProgressLabel(0.0f, finishedWord));
  ShowText(*engine, "BM_TextPrint2", text);
  ShowText(*engine, "BM_DialTitl", title);

  // The job just posted is the one followed; the status of the job before it must not end it.
  jobs::JobRecord posted;
  posted.number = -1;
  jobs::ApplyJobText(kom::ReadSlot(kom::kJobSlot), posted);
  followedJob = posted.number;
  // The worker writing the status now is the one that takes the job; a status under another
  // process id later, even before the first poll, comes from a replacement.
  followedWorker = jobs::ParseStatusText(kom::ReadSlot(kom::kStatusSlot)).processId;
  absentPolls = 0;
  KomSetString("", kom::kStatusSlot);
  dialogDone = false;
  workerLost = false;
  ++dialogRun;
  JobDialogActive = true;
  JobEstimate = JobProgressEstimate{};
  dialogStartMs = NowMs();
  SongPlaying = false;
  jobWord = word;

  platform::BesideLoop loop;
  // The program is ending: the job ends with it rather than leaving the worker busy.
  loop.onQuit = [this] {
    dialogDone = true;
    PostCommandJob("stop");
  };
  const bool quitAsked = !platform::RunBeside(
      [this, word] {
        while (!dialogDone) PollJobStatus(word);
      },
      loop);
  JobDialogActive = false;

  engine->Set("MultiBitmap", "MBM_DialogProgress", "StepTo", "0");
  engine->Set("Button", "B_AbbrechenDialog", "State", "Passiv");
  engine->Set("Szene", "S_Progress", "Visible", "false");
  if (workerLost && !quitAsked) engine::ShowTextMessage(*engine, kWorkerLostText, engine::box::kOk);
}

}  // namespace commands
