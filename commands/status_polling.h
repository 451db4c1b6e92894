// The status poll's pieces that stand on their own.
#pragma once

#include <cstdint>
#include <string>

namespace commands {

// A play time in milliseconds as the player shows it: minutes (at least two digits), ":",
// seconds (two digits). 65000 gives "01:05"; a negative time shows as "00:00".
std::string PlayTimeText(int32_t milliseconds);

// Whether the status poll has work on every 40 ms tick: a song plays, the position slider is
// held, a job's progress dialog is open or a posted job is not yet in the worker's status.
// While it is false the worker's status only changes through a job this program posts.
bool StatusPollBusy();

// Tells a worker that lives but has stopped answering: a living worker rewrites its status text
// several times a second (a fresh status number each time), in its longest job too, so a text
// that stays the same for kStalledMs while this program waits on the worker means it is stuck.
class WorkerStallWatch {
 public:
  static constexpr int64_t kStalledMs = 45000;
  // One look at the status text at nowMs; owed: this program waits on the worker. True when
  // the text has stood unchanged for kStalledMs of waiting.
  bool Stalled(const std::string& statusText, bool owed, int64_t nowMs);

 private:
  std::string last_;
  int64_t since_ = 0;
  bool counting_ = false;
};

// Main thread: whether the worker has stalled while a song plays, a job's dialog is open or a
// posted job is still unanswered.
bool WorkerStalled();

}  // namespace commands
