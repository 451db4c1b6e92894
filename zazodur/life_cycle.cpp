// Start-up, the tick with its watch on the main program, and the ways the worker ends.
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/places/places.h"
#include "platform/files/output_file.h"
#include "zazodur/worker.h"
#include "platform/files/file_operations.h"

namespace zazodur {

namespace {
// Job numbers of the jobs the worker posts to itself when the main program has gone.
constexpr const char* kWatchdogStopNumber = "2232213";
constexpr const char* kWatchdogEndNumber = "9123129";
// Missed checks that end the worker, before and after the main program was first seen.
constexpr int kMissLimitUnseen = 60;
constexpr int kMissLimitSeen = 12;
}  // namespace

std::string MakeTempFileName(const std::string& folder, int n) {
  if (folder.empty()) return {};
  std::string digits = std::to_string(n);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return folder + "/zrt_mp" + digits + ".tmp";
}

Worker::Worker(KomApi& kom, platform::FormLoop& loop, WorkerHost& host, WorkerPaths paths)
    : kom_(kom), loop_(loop), host_(host), slotBuffer_(kSlotBufferSize, ' '),
      random_(std::random_device{}()) {
  state_.paths = std::move(paths);
}

void Worker::Start() {
  platform::RemoveAbandonedOutputs(PartJournal());  // what a killed worker was writing
  state_.watchdogLimit = kMissLimitUnseen;
  kom_.KomInit();
  SkipJobTakenEarlier();
  state_.processIdText = std::to_string(host_.ProcessId());
  MarkActivity();
  tickTimer_ = loop_.AddTimer(kTickInterval, [this] { Tick(); });
}

void Worker::Tick() {
  if (state_.ended) return;
  if (onTick_) onTick_();
  // While encoding, only every second tick works.
  state_.encodeTickCount += 1;
  if (state_.statusWord == "encode" && state_.encodeTickCount < 2) return;
  state_.encodeTickCount = 0;
  // A resting tick stands for the ticks it replaced: it always looks for the main program.
  if (state_.watchdogCount > 4 || resting_) {
    state_.watchdogCount = 0;
    MainProgramCheck();
  }
  state_.watchdogCount += 1;
  WriteStatus();
  Pace();
}

void Worker::AllowRest(bool allowed) {
  restAllowed_ = allowed;
  if (!allowed) Wake();
}

void Worker::Wake() {
  MarkActivity();
  if (!resting_) return;
  resting_ = false;
  loop_.RetimeTimer(tickTimer_, kTickInterval, 0);
}

void Worker::ListenToJobBell() {
  if (!kom_.HasJobBell()) return;
  std::thread([this] {
    int seen = -1;
    for (;;) {
      const int count = kom_.KomWaitJob(seen, -1);
      if (count < 0) {  // no channel now: each call tries to join it again
        std::this_thread::sleep_for(std::chrono::seconds(1));
      } else if (count != seen) {
        seen = count;
        loop_.Post([this] { Wake(); });
      }
    }
  }).detach();
  AllowRest(true);
}

// The tick rests only where its cycles would change nothing the main program reads: no song
// plays, no job runs below this tick, and the main program was there at the last check (a miss
// brings the pace back, so the stop and end jobs come as they always did).
void Worker::Pace() {
  if (state_.ended || state_.statusDepth != 0) return;
  const bool settled = state_.watchdogLimit == kMissLimitSeen && state_.watchdogMisses == 0 &&
                       (state_.statusWord != "play" || state_.statusProgress >= 1000);
  const bool rest =
      restAllowed_ && settled && loop_.clock().Now() - lastActivity_ >= kRestAfter;
  if (rest == resting_) return;
  resting_ = rest;
  const platform::Millis interval = rest ? kRestInterval : kTickInterval;
  loop_.RetimeTimer(tickTimer_, interval, interval);
}

// Once the main program has been seen, 13 missed checks end the worker; before that, 61.
// From the third miss on a stop job halts whatever plays.
void Worker::MainProgramCheck() {
  if (host_.MainProgramPresent()) {
    state_.watchdogMisses = 0;
    state_.watchdogLimit = kMissLimitSeen;
    return;
  }
  loop_.Sleep(100);
  state_.watchdogMisses += 1;
  if (state_.watchdogMisses >= 3 && state_.watchdogMisses <= 20)
    PostOwnJob(kWatchdogStopNumber, "stop");
  if (state_.watchdogMisses > state_.watchdogLimit) PostOwnJob(kWatchdogEndNumber, "end");
}

void Worker::PostOwnJob(const char* number, const char* command) {
  jobs::JobTextBuilder job(std::stoll(number));
  job.Add("command", command);
  kom_.KomSetString(job.Close().c_str(), kJobSlot);
}

void Worker::DeleteTempFile() {
  if (state_.paths.tempFile.empty()) return;
  platform::RemoveName(state_.paths.tempFile);
}

// The temporary folder belongs to this run alone; it goes when the worker ends.
void Worker::RemoveTempFolder() {
  if (state_.paths.tempFile.empty()) return;
  DeleteTempFile();
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(state_.paths.tempFile).parent_path();
  std::error_code error;
  // Anything else left in it keeps the owner lock, so that the next worker can judge it.
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().filename() != platform::kTempOwnerLock) return;
  if (error) return;
  platform::RemoveName(folder / platform::kTempOwnerLock);
  platform::RemoveName(folder);
}

void Worker::Unload() {
  AktuellerStop();
  kom_.KomClose();
  RemoveTempFolder();
  RemoveEmptyPartJournal();
}

// The journal of the files being written, once nothing is listed in it; a folder that still
// lists a part stays for the next start to clear.
void Worker::RemoveEmptyPartJournal() {
  if (!state_.paths.windowsDir.empty()) platform::RemoveJournalIfEmpty(PartJournal());
}

void Worker::FatalExit() {
  if (state_.ended) return;
  kom_.KomSetString("", kJobSlot);
  UnloadDeviceForms();
  Unload();
  loop_.Sleep(10);
  kom_.KomSetString("?", kStatusSlot);  // tells the main program the worker died of a fault
  LeaveProcess(kFatalExitCode);
}

// Encoder, writer and grab forms, in this order; each is loaded again on its next need.
void Worker::UnloadDeviceForms() {
  if (devices_.unloadForms) devices_.unloadForms();
  if (devices_.unloadWriter) devices_.unloadWriter();
  if (devices_.unloadGrab) devices_.unloadGrab();
  state_.burn.writerFormLoaded = 0;
  state_.device.grabFormLoaded = 0;
}

// Leaves the channel, as the system does for a process that ends, and ends the process.
void Worker::LeaveProcess(int code) {
  kom_.KomClose();
  state_.ended = true;
  host_.EndProcess(code);
}

}  // namespace zazodur
