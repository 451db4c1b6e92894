// The outputs a job could not write, and the sources it could not read, with the reason the
// system gave, each by its own path: the worker lists them in
// the state folder, in the file kWriteFailuresName, for the main program's box, since the status
// text carries only the error code. The text: the job number on its first line, then one line
// per output, the reason, a tab and the path, every line ended by LF. A path or reason that a
// line cannot carry (a tab or a line break in it) is left out.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace jobs {

inline constexpr const char* kWriteFailuresName = "write-failures";

struct WriteFailure {
  std::string path;
  std::string reason;
  bool operator==(const WriteFailure&) const = default;
};

// A failure as a box names it: "path (reason)" (also how test output shows one).
inline void PrintTo(const WriteFailure& failure, std::ostream* out) {
  *out << failure.path << " (" << failure.reason << ")";
}

// The text with failure added for jobNumber; a text of another job (or none) starts anew.
std::string AddWriteFailure(std::string_view text, std::int32_t jobNumber, const WriteFailure& failure);

// The failures the text lists for jobNumber; none for a text of another job or a broken one.
std::vector<WriteFailure> ReadWriteFailures(std::string_view text, std::int32_t jobNumber);

}  // namespace jobs
