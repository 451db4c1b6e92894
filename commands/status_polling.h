// The status poll's pieces that stand on their own.
#pragma once

#include <cstdint>
#include <string>

namespace commands {

// A play time in milliseconds as the player shows it: minutes (at least two digits), ":",
// seconds (two digits). 65000 gives "01:05"; a negative time shows as "00:00".
std::string PlayTimeText(int32_t milliseconds);

}  // namespace commands
