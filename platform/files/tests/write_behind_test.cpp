// Copies and syncs in bounded steps: the caller hears from them between chunks, can end them,
// and gets every byte.
#include "platform/files/write_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/fakes/scratch_folder.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The multiple of 7 repeats every 256 bytes, so alone it would make all 4096-byte blocks alike;
// the added block number tells neighbours apart (byte 0 is 0, byte 4096 is 1), and a misplaced
// block shows in the comparison.
std::string Pattern(size_t bytes) {
  std::string text(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>(i * 7 + i / 4096);
  return text;
}

TEST(CopyInSteps, CopiesEveryByteAndIsHeardFromBetweenChunks) {
  platform::fakes::ScratchFolder scratch;
  const struct {
    size_t bytes;
    int stopAfter;  // chunks; -1 never
    bool whole;
  } cases[] = {{0, -1, true}, {1, -1, true}, {3 * 1048576 + 5, -1, true}, {3 * 1048576, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string source = scratch / "source", copy = scratch / "copy";
    const std::string bytes = Pattern(c.bytes);
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the source is opened for reading.
    std::ofstream(source, std::ios::binary) << bytes;
    const int from = ::open(source.c_str(), O_RDONLY);
    const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<int64_t> heard;
    // The callback gets the running total, and returning false ends the copy: with stopAfter 2 the
    // first call returns true, the second false, and the copy reports failure.
    const bool whole = platform::CopyInSteps(from, to, [&](int64_t copied) {
      heard.push_back(copied);
      return c.stopAfter < 0 || static_cast<int>(heard.size()) < c.stopAfter;
    });
    ::close(from);
    ::close(to);
    EXPECT_EQ(whole, c.whole);
    if (c.whole) {
      // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes.
      EXPECT_TRUE(Read(copy) == bytes);
      // A chunk is at most a quarter of a megabyte, so a slow share answers within seconds.
      EXPECT_EQ(heard.size(), (c.bytes + 262143) / 262144);
    } else {
      EXPECT_EQ(static_cast<int>(heard.size()), c.stopAfter);
    }
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_LE(heard[i] - heard[i - 1], 262144);
  }
}

TEST(SyncInSteps, SyncsAStepAtATimeAndKeepsTheData) {
  platform::fakes::ScratchFolder scratch;
  const std::string path = scratch / "big";
  const std::string bytes = Pattern(5 * 1048576 / 2);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  platform::WriteBehind behind(fd);
  for (size_t at = 0; at < bytes.size(); at += 100000) {
    const size_t n = std::min<size_t>(100000, bytes.size() - at);
    ASSERT_EQ(::write(fd, bytes.data() + at, n), static_cast<ssize_t>(n));
    // Wrote takes the end offset reached so far, not the length of the last write: 100000, 200000,
    // and finally 2621440 after a short write of 21440 bytes.
    behind.Wrote(static_cast<off_t>(at + n));
  }
  int steps = 0;
  EXPECT_TRUE(platform::SyncInSteps(fd, [&] { ++steps; }));
  EXPECT_EQ(steps, 3);  // 2.5 MB in steps of 1 MB
  ::close(fd);
  EXPECT_TRUE(Read(path) == bytes);
  // A bad descriptor is reported as a failure, even with an empty callback.
  EXPECT_FALSE(platform::SyncInSteps(-1, {}));
}

}  // namespace
