#include "platform/process/large_pages.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

void* TakeLargePages(size_t size) {
  size = (size + kLargePageSize - 1) / kLargePageSize * kLargePageSize;
  // One large page more than asked, so that an aligned run of the size lies inside; the rest
  // goes back at once.
  const size_t mapped = size + kLargePageSize;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kLargePageSize - 1) & ~(uintptr_t{kLargePageSize} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = aligned + size;
  if (start + mapped > end) ::munmap(reinterpret_cast<void*>(end), start + mapped - end);
  // Only advice: without huge pages the memory is there all the same, in small pages.
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace platform
