// Memory for pools that grow by the megabyte, laid out on whole 2 MiB pages where the system
// offers transparent huge pages: first touching it then costs one page fault per 2 MiB rather
// than one per 4 KiB, which is most of the cost of filling a fresh pool.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr size_t kLargePageSize = size_t{2} << 20;

// size bytes (rounded up to whole large pages), aligned to kLargePageSize, reading as zeros;
// never given back. Null when the system has no memory for it. Thread-safe.
void* TakeLargePages(size_t size);

}  // namespace platform
