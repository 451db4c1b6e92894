/*
 * Holds the job records and the steps that take a job from starting through encoding to its end.
 * An encoder thread passes the serial it was started with, and once the record carries another one
 * its writes are dropped. EnterEncoding and FinishJob make that check and their writes under
 * finish_mutex.
 */
#include "encoder/job_record.h"

#include <chrono>

namespace zrtmp3enc {

// Never destroyed: the library's unload step and a late encoder thread may still use them.
JobRecord& Record(int32_t job) {
  static JobRecord* records = new JobRecord[kNumberedJobs + 1];
  return records[job];
}

bool StopRequested(uint32_t serial, int32_t job) {
  const JobRecord& r = Record(job);
  return r.serial.load() != serial || r.state.load() == kStopRequested;
}

bool EnterEncoding(uint32_t serial, int32_t job) {
  JobRecord& r = Record(job);
  std::lock_guard lock(r.finish_mutex);
  if (r.serial.load() != serial) return false;
  r.error = 0;
  r.bytes_consumed = 0;
  int32_t expected = kStarting;
  // The exchange succeeds from kStarting alone, so a stop request that came first is kept and not
  // overwritten.
  return r.state.compare_exchange_strong(expected, kEncoding);
}

void FinishJob(uint32_t serial, int32_t code, int32_t job, int32_t system_error) {
  JobRecord& r = Record(job);
  std::lock_guard lock(r.finish_mutex);
  if (r.serial.load() != serial) return;
  // Only a file's failure has a system error behind it.
  const bool fileError = code == kInputError || code == kOutputError || code == kReadError ||
                         code == kWriteError;
  r.system_error = fileError ? system_error : 0;
  r.error = code;
  r.state = code == kOk ? kFinished : kFailed;
  // Cleared last, so whoever sees this thread's busy at 0 also finds its state and error.
  r.busy = 0;
}

bool WaitForEncoderState(int32_t job, int32_t wanted, int step_ms, int limit_ms) {
  using Clock = std::chrono::steady_clock;
  const auto begin = Clock::now();
  for (;;) {
    int32_t state = Record(job).state.load();
    // Compared before the ended states, so a wait for kFinished itself can succeed.
    if (state == wanted) return true;
    if (state == kFinished || state == kFailed) return false;
    if (Clock::now() - begin > std::chrono::milliseconds(limit_ms)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
  }
}

int32_t Progress(const JobRecord& r) {
  if (r.encoder_loaded.load() == 0) return kNoEncoder;
  switch (r.state.load()) {
    case kStarting: return 0;
    case kFinished: return 1000;
    case kEncoding: break;
    default: return kNotEncoding;
  }
  if (r.mode.load() == kModeStream) return 500;
  uint64_t size = r.input_size.load();
  if (size == 0) return 0;
  double per_mille = static_cast<double>(r.bytes_consumed.load()) * 1000.0 / static_cast<double>(size);
  // 500 of 2000 bytes give 250; the cap of 999 keeps 1000 for a job whose state is kFinished.
  return per_mille >= 1000.0 ? 999 : static_cast<int32_t>(per_mille);
}

}  // namespace zrtmp3enc
