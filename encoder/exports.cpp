// The nine exports over job record 0, and the numbered file encodings over records 1 to 16.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>

#include "encoder/encoder_loader.h"
#include "encoder/encoder_threads.h"
#include "encoder/job_record.h"
#include "encoder/zrtmp3enc.h"

namespace zrtmp3enc {
namespace {

constexpr int kStartWaitMs = 1000;
constexpr int kStopWaitMs = 4000;
constexpr const char* kQualityFile = "encoqual";

// Above-normal priority where the system allows it; best effort.
void RaisePriority() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -2); }

void ResetJob(JobRecord& r) {
  std::lock_guard lock(r.finish_mutex);
  r.serial++;  // a thread that is still running no longer owns the record
  r.error = 0;
  r.state = kIdle;
  r.busy = 0;
  r.has_thread = false;
  r.input_path.clear();
  r.output_path.clear();
}

bool WaitForThreadEnd(JobRecord& r, int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!r.thread_ended.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The thread of an earlier job is joined before a new one starts. One that cleared busy
// itself is at its last step, so the join is short; only a thread that outlived a timed-out
// stop (its record already reset) blocks the start.
bool ReapEndedThread(JobRecord& r) {
  if (!r.thread.joinable()) return true;
  if (!r.thread_ended.load() && !r.has_thread) return false;
  r.thread.join();
  return true;
}

bool IsNumberedJob(int32_t job) { return job >= 1 && job <= kNumberedJobs; }

// Record 0 holds the loaded encoder; a numbered record takes it over at each start.
int32_t Start(int32_t job, const char* wav_path, const char* mp3_path, int32_t kbps, int32_t mode) {
  JobRecord& loaded = Record(0);
  JobRecord& r = Record(job);
  if (loaded.encoder_loaded.load() == 0) return kNoEncoder;
  if (r.busy.load() == 1) return kBusy;
  if (mode == kModeStream && loaded.encoder_kind.load() != kKindGogo) return kBusy;
  if (!ReapEndedThread(r)) return kBusy;
  if (job != 0) {
    r.encoder_loaded = 1;
    r.encoder_kind = loaded.encoder_kind.load();
    r.quality = loaded.quality.load();
  }

  JobSpec spec{wav_path ? wav_path : "", mp3_path ? mp3_path : "", kbps, r.quality.load(), 0, job};
  {
    std::lock_guard lock(r.finish_mutex);
    spec.serial = ++r.serial;
    r.bit_rate = kbps;
    r.busy = 1;
    r.error = kNoThread;
    r.system_error = 0;
    r.state = kStarting;
    r.mode = mode;
    r.stream_end = 0;
    r.bytes_consumed = 0;
    r.input_path = spec.input_path;
    r.output_path = spec.output_path;
  }
  void (*routine)(JobSpec) = mode == kModeStream ? EncodeStreamGogo
                             : loaded.encoder_kind.load() == kKindGogo ? EncodeFileGogo
                                                                  : EncodeFileBlade;
  r.thread_ended = false;
  try {
    r.thread = std::thread([routine, spec] {
      RaisePriority();
      routine(spec);
      Record(spec.job).thread_ended = true;
    });
  } catch (const std::system_error&) {
    r.thread_ended = true;
    ResetJob(r);
    return kNoThread;
  }
  r.has_thread = true;

  if (WaitForEncoderState(job, kEncoding, 10, kStartWaitMs)) return kOk;
  return r.state.load() != kStarting ? r.error.load() : kNoThread;
}

int32_t Stop(int32_t job) {
  JobRecord& r = Record(job);
  if (!r.has_thread) return kOk;
  r.state = kStopRequested;
  if (!WaitForThreadEnd(r, kStopWaitMs)) {
    // Threads cannot be killed safely; this one ends at its next stop check and is joined later.
    ResetJob(r);
    return kStopped;
  }
  r.thread.join();
  ResetJob(r);
  return kOk;
}

bool QualityFileExists() {
  std::FILE* file = std::fopen(kQualityFile, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

bool JobRunning(JobRecord& r) { return r.busy.load() == 1 || (r.thread.joinable() && !r.thread_ended.load()); }

int32_t LoadEncoder() {
  JobRecord& r = Record();
  // gogo's initialisation would pull its coder from under a running job: leave it alone.
  bool running = false;
  for (int32_t job = 0; job <= kNumberedJobs; ++job) running = running || JobRunning(Record(job));
  if (running) return r.encoder_loaded.load();
  if (LoadGogoEncoder() == kGogoReady) {
    r.encoder_loaded = 1;
    r.encoder_kind = kKindGogo;
    r.quality = QualityFileExists() ? 1 : 0;
    return 1;
  }
  // Gogo no longer ready: a Blade-style library is chosen only when one is loaded.
  if (r.encoder_loaded.load() == 1 && BladeLoaded()) {
    r.encoder_kind = kKindBlade;
    return 1;
  }
  for (const char* name : kBladeNames) {
    if (LoadBladeEncoder(name)) {
      r.encoder_loaded = 1;
      r.encoder_kind = kKindBlade;
      return 1;
    }
  }
  return 0;
}

// At unload of the library (process end included): every job is stopped, failures ignored.
struct DetachStop {
  ~DetachStop() {
    for (int32_t job = 0; job <= kNumberedJobs; ++job) {
      JobRecord& r = Record(job);
      Stop(job);
      if (r.thread.joinable()) {
        if (r.thread_ended.load()) r.thread.join();
        else r.thread.detach();
      }
    }
  }
} g_detach_stop;

}  // namespace
}  // namespace zrtmp3enc

using namespace zrtmp3enc;

int32_t mp3encLoadEncoder() { return LoadEncoder(); }

int32_t mp3encUnloadEncoder() {
  JobRecord& r = Record();
  if (r.encoder_loaded.load() == 1) Stop(0);
  r.encoder_kind = kKindNone;
  r.encoder_loaded = 0;
  return 0;
}

int32_t mp3encSetQuality(int32_t quality) {
  if (quality == 0 || quality == 1) Record().quality = quality;
  return 0;
}

int32_t mp3encStartFile(const char* wav_path, const char* mp3_path, int32_t kbps) {
  return Start(0, wav_path, mp3_path, kbps, kModeFile);
}

int32_t mp3encStartStream(const char* wav_path, const char* mp3_path, int32_t kbps) {
  return Start(0, wav_path, mp3_path, kbps, kModeStream);
}

int32_t mp3encStopStream() {
  Record().stream_end = kStreamEnded;
  return 0;
}

int32_t mp3encStop() { return Stop(0); }

int32_t mp3encGetProgress() { return Progress(Record()); }

int32_t mp3encGetEncoder(int32_t, int32_t) { return 0; }

int32_t mp3encStartFileJob(int32_t job, const char* wav_path, const char* mp3_path, int32_t kbps) {
  return IsNumberedJob(job) ? Start(job, wav_path, mp3_path, kbps, kModeFile) : kNoThread;
}

int32_t mp3encGetProgressJob(int32_t job) {
  return IsNumberedJob(job) ? Progress(Record(job)) : kNotEncoding;
}

int32_t mp3encStopJob(int32_t job) { return IsNumberedJob(job) ? Stop(job) : kOk; }

int32_t mp3encGetFailure(int32_t job, int32_t* system_error) {
  if (system_error) *system_error = 0;
  if (job != 0 && !IsNumberedJob(job)) return 0;
  const JobRecord& r = Record(job);
  if (r.state.load() != kFailed) return 0;
  if (system_error) *system_error = r.system_error.load();
  return r.error.load();
}
