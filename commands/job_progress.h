// The job progress dialog that follows a grab, encode, decode, burn or CD-copy job to its end,
// and the smoothing that keeps its bar moving steadily when the worker reports in coarse steps.
// PlayerCommand::ShowJobProgress (declared with the control) runs the dialog; these are its
// pure parts, kept apart so that they can be pinned without a window or a worker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace commands {

// The smoothing's memory, reset when a dialog opens. Single precision on purpose: the bar's
// creep rates are tuned to it.
struct JobProgressEstimate {
  int32_t lastElapsed = 0;   // ms since the dialog opened, at the previous estimate
  int32_t lastReported = 0;  // per mille the worker reported then
  float estimate = 0;        // per mille shown then
  float rate = 0;            // per mille per ms
  bool slowMode = false;     // the estimate ran more than 10 % ahead in the second half
};

// The one record of the program's open dialog.
extern JobProgressEstimate JobEstimate;

// The estimate in per mille for `reported` per mille after `elapsedMs`; it never goes back, creeps
// on while the worker reports nothing, and stays below 1000 until the worker reports 1000.
float EstimateJobProgress(JobProgressEstimate& state, int32_t elapsedMs, int32_t reported);

// What one look at the worker's status means for the dialog.
struct JobPollView {
  bool readable = false;    // the status had its first five lines
  int32_t barStep = 0;      // 0..1000, for the bar; only when wordMatches
  bool wordMatches = false; // the status names the followed job's word
  std::string label;        // "12.34 %" and the finished word
  bool ends = false;        // the followed job reported 1000 or an error that ends it
  std::string processId;    // the worker's process, as its status names it
};

// One poll of the status text for the job `jobNumber` of word `word`. A status of another job
// (the one that ran before, or a restarted worker's) moves the label but never ends the dialog.
JobPollView ReadJobPoll(std::string_view statusText, const std::string& word, int32_t jobNumber,
                        int32_t elapsedMs, const std::string& finishedWord,
                        JobProgressEstimate& estimate);

// The percentage line: "0.00 %" style, a blank and the finished word.
std::string ProgressLabel(float percent, const std::string& finishedWord);

}  // namespace commands
