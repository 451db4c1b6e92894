// The status poll's pieces that stand on their own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/process/activity.h"

namespace commands {

// A play time in milliseconds as the player shows it: minutes (at least two digits), ":",
// seconds (two digits). 65000 gives "01:05"; a negative time shows as "00:00".
std::string PlayTimeText(int32_t milliseconds);

// Whether the status poll has work: a song plays, the position slider is held, a job's progress
// dialog is open or a posted job is not yet in the worker's status. While it is false the
// worker's status only changes through a job this program posts.
bool StatusPollBusy();
// The part of it that wants every 40 ms tick: all but a song playing on its own, whose status
// the worker rewrites only every 200 ms.
bool StatusPollUrgent();

// Tells a stuck worker from a slow one. A living worker rewrites its status text several times a
// second (a fresh status number each time) and does its long work in bounded steps; one on a
// slow disk or share may still sit in a single call for a while, but then its read and written
// bytes move, or it waits inside the kernel for the disk. Only a worker in which none of these
// moves for the limit, while this program waits on it, is stuck.
class WorkerStallWatch {
 public:
  static constexpr int64_t kStalledMs = 45000;
  explicit WorkerStallWatch(int64_t limitMs = kStalledMs) : limitMs_(limitMs) {}
  // One look at nowMs: the status text, the activity of the process that wrote it, and whether
  // this program waits on the worker (owed). True once when nothing has moved for the limit:
  // the worker is then replaced, which takes a while; only a movement arms the watch again.
  bool Stalled(const std::string& statusText, const platform::ProcessActivity& activity,
               bool owed, int64_t nowMs);
  // True when the text is the one of the last look: only then does the worker's activity count
  // (a look with an unknown activity leaves the next known one as the first).
  bool Standing(const std::string& statusText) const { return statusText == last_; }

 private:
  int64_t limitMs_;
  std::string last_;
  uint64_t lastIoBytes_ = 0;
  bool ioKnown_ = false;
  int64_t since_ = 0;
  bool counting_ = false;
  bool reported_ = false;
};

// The watch's limit: kStalledMs; a test may shorten it through the environment variable
// TUNEGARDEN_WORKER_STALL_MS (milliseconds, at least 1000).
int64_t WorkerStallLimitMs();

// Main thread: whether the worker has stalled while a song plays, a job's dialog is open or a
// posted job is still unanswered.
bool WorkerStalled();

}  // namespace commands
