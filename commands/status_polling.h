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

}  // namespace commands
