// The outputs a job could not write, with the reason the system gave: the worker lists them in
// the state folder, in the file kWriteFailuresName, for the main program's box, since the status
// text carries only the error code. The text: the job number on its first line, then one line
// per output, the reason, a tab and the path, every line ended by LF. A path or reason that a
// line cannot carry (a tab or a line break in it) is left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jobs {

inline constexpr const char* kWriteFailuresName = "write-failures";
// The same list, in the same form, of the sources a job could not read (error 11).
inline constexpr const char* kReadFailuresName = "read-failures";

struct WriteFailure {
  std::string path;
  std::string reason;
  bool operator==(const WriteFailure&) const = default;
};

// The text with failure added for jobNumber; a text of another job (or none) starts anew.
std::string AddWriteFailure(std::string_view text, std::int32_t jobNumber, const WriteFailure& failure);

// The failures the text lists for jobNumber; none for a text of another job or a broken one.
std::vector<WriteFailure> ReadWriteFailures(std::string_view text, std::int32_t jobNumber);

}  // namespace jobs
