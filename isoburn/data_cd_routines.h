// The three data-CD routines the ISO server calls. An empty entry is a routine that could not be
// bound: its call is skipped and its value reads as 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace isoburn {

// Beside the result file, before a "not ok" of a burn that could not read one of its sources:
// that source's path, so that the worker can name the song (no line end).
inline constexpr const char* kUnreadableSourceFileName = "burn-unreadable.tmp";

struct DataCdRoutines {
  // list: the burn list (each path followed by NUL) and one more NUL. Answers the total size
  // of the listed files and folders in bytes.
  std::function<std::int64_t(const std::string& list, std::int32_t flags)> getDirsSize;
  // The writer's speed factor (1 = single CD speed); negative when there is no writer.
  std::function<std::int32_t()> getWriterSpeed;
  // Writes the listed files and folders as a data CD; may change the volume name. Flag bits 2,
  // 4 and 8 ask for single, double and quadruple speed. Non-zero when the CD was written.
  std::function<std::int32_t(const std::string& list, std::string& volumeName, std::int32_t flags)>
      writeDirs;
  // After a writeDirs that failed: the source file it could not read whole; empty otherwise.
  std::function<std::string()> unreadableSource;
};

}  // namespace isoburn
