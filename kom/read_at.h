#pragma once
// Positional reads of a file whose readers do not own it: a probe hands its buffers on this way.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace kom {

// Reads up to `bytes` at `offset` into `out`; gives how many it read (0 at the end or on error).
using ReadAt = std::function<size_t(int64_t offset, unsigned char* out, size_t bytes)>;

}  // namespace kom
