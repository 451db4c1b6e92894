#pragma once
// The job records shared by the exports (caller's thread) and the encoder threads: record 0
// serves the nine exports of one encoding at a time, records 1 to kNumberedJobs the numbered
// file encodings that run beside each other (mp3encStartFileJob).
// Every field the two threads share is atomic; the encoder thread's end-of-job writes are
// matched against the job's serial, so a thread that outlived a timed-out stop changes nothing.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace zrtmp3enc {

enum JobState : int32_t {
  kIdle = 0,
  kStarting = 1,
  kStopRequested = 2,
  kFailed = 3,
  kEncoding = 4,
  kFinished = 5,
};

// Result codes of the starts, of the record's error code and of the progress.
enum Result : int32_t {
  kOk = 0,
  kNoEncoder = -1,
  kBusy = -2,         // a job runs, or stream mode without gogo
  kInputError = -3,
  kOutputError = -4,
  kNotWave = -5,      // not a 16-bit PCM WAV file
  kReadError = -6,
  kWriteError = -7,
  kStopped = -8,
  kNoThread = -9,
  kNotEncoding = -10,
  kOtherError = -11,
};

enum EncoderKind : int32_t { kKindNone = -1, kKindBlade = 0, kKindGogo = 1 };
enum Mode : int32_t { kModeNone = 0, kModeFile = 1, kModeStream = 2 };
inline constexpr int32_t kStreamEnded = 3;
inline constexpr int32_t kNumberedJobs = 16;

// What one job's thread needs, copied when the thread starts.
struct JobSpec {
  std::string input_path;
  std::string output_path;
  int32_t bit_rate = 128;
  int32_t quality = 0;
  uint32_t serial = 0;
  int32_t job = 0;  // the record it reports through
};

struct JobRecord {
  std::atomic<int32_t> encoder_loaded{0};
  std::atomic<int32_t> encoder_kind{kKindNone};
  std::atomic<int32_t> bit_rate{128};
  std::atomic<int32_t> quality{0};
  std::atomic<int32_t> busy{0};
  std::atomic<int32_t> state{kIdle};
  std::atomic<int32_t> error{0};
  std::atomic<int32_t> system_error{0};  // errno behind a failed job, 0 when none is known
  std::atomic<int32_t> mode{kModeNone};
  std::atomic<int32_t> stream_end{0};
  std::atomic<uint64_t> bytes_consumed{0};
  std::atomic<uint64_t> input_size{0};
  std::atomic<uint32_t> serial{0};     // changes at every start and at a timed-out stop
  std::atomic<bool> thread_ended{true};
  bool has_thread = false;             // the "thread handle": caller's thread only
  std::thread thread;                  // caller's thread only
  std::string input_path, output_path; // caller's thread only
  std::mutex finish_mutex;             // orders a thread's end against a timed-out stop
};

// Record job, 0 to kNumberedJobs (the caller checks the number).
JobRecord& Record(int32_t job = 0);

// Encoder thread: is this job asked to end (a stop, or the record moved on)?
bool StopRequested(uint32_t serial, int32_t job = 0);
// Encoder thread: the encoder accepted its configuration. False when a stop came first.
bool EnterEncoding(uint32_t serial, int32_t job = 0);
// Encoder thread: ends the job as finished (code 0) or failed (negative code, with the errno
// of the failed read, write or making of a file when there was one).
void FinishJob(uint32_t serial, int32_t code, int32_t job = 0, int32_t system_error = 0);

// Polls record job every `step_ms` until its state equals `wanted`; gives up once more than
// `limit_ms` have passed, or at once when the job has already ended (finished or failed),
// since the state cannot change any more. Compares first, then sleeps.
bool WaitForEncoderState(int32_t job, int32_t wanted, int step_ms, int limit_ms);

// Per mille progress of the record, or a negative code.
int32_t Progress(const JobRecord& record);

}  // namespace zrtmp3enc
