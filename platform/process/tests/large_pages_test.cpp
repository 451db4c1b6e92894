#include "platform/process/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

long MinorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

bool HugePagesOffered() {
  std::string line;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), line);
  return !line.empty() && line.find("[never]") == std::string::npos;
}

// Large pages come aligned and zeroed; where the system offers huge pages, filling 8 MiB of them
// costs a handful of page faults, not the two thousand that small pages would.
TEST(LargePages, AlignedZeroedAndFilledWithFewPageFaults) {
  constexpr size_t kSize = 4 * platform::kLargePageSize;
  char* pages = static_cast<char*>(platform::TakeLargePages(kSize));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pages) % platform::kLargePageSize, 0u);
  const long before = MinorFaults();
  size_t nonZero = 0;
  for (size_t at = 0; at < kSize; at += 4096) nonZero += pages[at] != 0;
  std::memset(pages, 0x5a, kSize);
  const long faults = MinorFaults() - before;
  EXPECT_EQ(nonZero, 0u);
  EXPECT_EQ(pages[kSize - 1], 0x5a);
  if (!HugePagesOffered()) GTEST_SKIP() << "no transparent huge pages here: " << faults << " faults";
  EXPECT_LT(faults, 64) << "small pages would take " << kSize / 4096;
}

}  // namespace
