// The status cycle: read the job slot, dispatch, and write the status text back; plus the stop
// that every new job begins with.
#include <algorithm>
#include <cmath>

#include "zazodur/worker.h"

namespace zazodur {

namespace {

struct JobWorker {
  std::string_view command;
  void (Worker::*run)();
};

}  // namespace

// Halves go to the even neighbour in the default rounding mode: 5 / 2 gives 2 and 7 / 2 gives 4. b
// must not be zero.
int RoundDiv(int a, int b) {
  return static_cast<int>(std::nearbyint(static_cast<double>(a) / b));
}

// Each of the count items owns an equal share of the 1000, and step is the per mille done within
// item index: index 2, count 4 and step 1000 give 500 + 250 = 750. A lower candidate is dropped,
// so progress never falls.
void RaiseProgress(int& progress, int index, int count, int step) {
  if (count == 0) return;
  const int candidate =
      static_cast<int>(std::nearbyint(index * 1000.0 / count + static_cast<double>(step) / count));
  if (candidate > progress) progress = candidate;
}

void Worker::RaisePairProgress(int step) {
  RaiseProgress(state_.workerProgress, state_.pairIndex, state_.pairCount, step);
  // Half a per mille rounds up to 1000 on the last pair.
  state_.workerProgress = std::min(state_.workerProgress, kLastRunningPerMille);
}

// Jobs call this from their own waits, so it re-enters itself through DispatchCommand; statusDepth
// bounds that nesting. ended is tested again because the dispatched command may have ended the
// worker.
void Worker::WriteStatus() {
  if (state_.ended || state_.statusDepth >= kMaxStatusDepth) return;
  state_.statusDepth += 1;
  DispatchCommand();
  if (!state_.ended) BeatStatus();
  state_.statusDepth -= 1;
}

void Worker::BeatStatus() {
  if (state_.ended) return;
  UpdateProgress();
  state_.statusError = state_.jobError != 0 ? state_.jobError : kom_.SoundGetError();
  jobs::StatusRecord status;
  status.word = state_.statusWord;
  status.progress = state_.statusProgress;
  status.playTime = state_.statusPlayTime;
  status.jobNumber = state_.currentJob.number;
  status.statusNumber = std::uniform_int_distribution<int>(0, 10000)(random_);
  status.error = state_.statusError;
  status.processId = state_.processIdText;
  kom_.KomSetString(jobs::BuildStatusText(status).c_str(), kStatusSlot);
}

void Worker::ReportAndYield() {
  WriteStatus();
  loop_.PumpOnce();
}

void Worker::DispatchCommand() {
  // Outside a stop's wait, stopping the old job leaves the status word at "stop", so that a
  // repeated "play" starts afresh instead of being taken for the one already running.
  if (ReadJob()) {
    const std::string& command = state_.currentJob.command;
    if ((command == "grabwav" || command == "grabmp3") && state_.digitalCdPlaying) {
      // The grab device must let go of the drive before it reads again.
      AktuellerStop();
      loop_.Sleep(1000);
      for (int i = 0; i < 3; ++i) loop_.PumpOnce();
      loop_.Sleep(1000);
    } else {
      AktuellerStop();
      loop_.Sleep(20);
    }
    // Otherwise the end position or the error of the previous song would be reported for the new
    // job.
    kom_.SoundSetPosition(0);
    kom_.SoundSetError(0);
  }
  static constexpr JobWorker kJobWorkers[] = {
      {"play", &Worker::PlayJob},
      {"decode", &Worker::DecodeJob},
      {"write", &Worker::WriteJob},
      {"cdcopy", &Worker::CdCopyJob},
      {"grabwav", &Worker::GrabWavJob},
      {"grabmp3", &Worker::GrabMp3Job},
      {"encode", &Worker::EncodeJob},
      {"stop", &Worker::StopCommand},
      {"end", &Worker::EndCommand},
      {"ende", &Worker::EndCommand},
  };
  // Read only after the stop, whose wait for the writer runs status cycles that can replace the
  // job. This part runs on every cycle, new job or not, so a handler must ignore a command already
  // under way.
  const std::string command = state_.currentJob.command;
  for (const JobWorker& worker : kJobWorkers)
    if (worker.command == command) return (this->*worker.run)();
}

void Worker::StopCommand() {
  if (state_.statusWord != "stop") AktuellerStop();
}

// An end that arrives while a stop waits for the writer is carried out after the wait.
void Worker::EndCommand() {
  if (!state_.stopBusy) EndWorker();
}

void Worker::EndWorker() {
  state_.statusWord = "end";
  AktuellerStop();
  kom_.KomSetString("", kStatusSlot);
  kom_.KomSetString("", kJobSlot);
  UnloadDeviceForms();
  RemoveTempFolder();
  RemoveEmptyPartJournal();
  LeaveProcess(0);
}

void Worker::AktuellerStop() {
  // Ahead of the stopBusy test, so that a nested stop still silences the sound.
  CommandRouter("play", "close");
  kom_.cdstop();
  if (state_.stopBusy) return;  // nested in the wait for the writer below
  if (state_.burn.burning) StopWrite();
  CommandRouter("encode", "close");
  // Closed again because a status cycle inside StopWrite may have started a play job.
  CommandRouter("play", "close");
  if (state_.burn.writerFormLoaded != 0 && devices_.reloadGrab) devices_.reloadGrab();
  CommandRouter("write", "close");
  CommandRouter("grab", "close");
  DeleteTempFile();
  state_.statusWord = "stop";
}

// A disc whose writing has got under way is not aborted: the stop waits for the writer.
void Worker::StopWrite() {
  BurnState& burn = state_.burn;
  // Set before the wait: burning is still true, so a new job read in the loop would otherwise
  // enter StopWrite again.
  state_.stopBusy = true;
  if (burn.awaitingPercent && devices_.abortWriter) devices_.abortWriter();
  // At 10 ms a pass the sleeps add up to 0.2 s when awaitingPercent is set, else to 50 s; a writer
  // result ends the wait early.
  const int passes = burn.awaitingPercent ? 20 : 5000;
  for (int i = 0; i < passes && burn.writerResult == 0; ++i) {
    ReportAndYield();
    loop_.Sleep(10);
  }
  burn.awaitingPercent = false;
  burn.burning = false;
  if (devices_.reloadGrab) devices_.reloadGrab();
  loop_.Sleep(100);
  state_.stopBusy = false;
}

void Worker::UpdateProgress() {
  const std::string& word = state_.statusWord;
  if (word == "play") {
    if (state_.analogCdPlaying) {
      state_.statusProgress = kom_.cdgetposition_pm();
      state_.statusPlayTime = kom_.cdgetposition_ms();
      if (state_.statusProgress > 1000) {
        state_.statusProgress = 1000;
        state_.statusPlayTime = state_.cdTrackLength * 1000;
      }
    } else {
      state_.statusProgress = kom_.SoundGetPosition();
      state_.statusPlayTime = kom_.SoundGetZeit();
    }
  } else if (word == "decode" || word == "grab" || word == "encode") {
    state_.statusProgress = state_.workerProgress;
    state_.statusPlayTime = 0;
  } else if (word == "write" || word == "cdcopy") {
    state_.statusProgress = state_.burn.progress;
    state_.statusPlayTime = 0;
  } else {
    state_.statusProgress = 0;
    kom_.SoundSetPosition(0);
  }
}

// Answers -1 when the job is already running, as when its own waits dispatch it again; otherwise
// the number of files, with ten files making five pairs.
int Worker::BeginPairJob(const char* word) {
  if (state_.statusWord == word) return -1;
  state_.statusWord = word;
  const int n = ResetJobCounters();
  state_.pairCount = RoundDiv(n, 2);
  return n;
}

// Counts the files before the first empty entry, so names after a gap are not seen. The last index
// looked at is 995, which limits the result to 996.
int Worker::ResetJobCounters() {
  constexpr int kLastCounted = 995;
  int first = 0;
  while (first <= kLastCounted && !state_.currentJob.files[first].empty()) ++first;
  state_.workerProgress = 0;
  state_.pairIndex = 0;
  return first;
}

}  // namespace zazodur
