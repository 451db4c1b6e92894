// The copies of the burn: a copy that fails at any step, even at its last close, leaves no
// target named.
#include "zazodur/staging_copy.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/fakes/refused_calls.h"
#include "platform/fakes/scratch_folder.h"

namespace zazodur {
namespace {

namespace fs = std::filesystem;

// A close that reports a late write error (a full share) fails the copy before its file takes
// the target's name: nothing stands under the name that looks like a whole copy.
TEST(StagingCopy, ALateCloseErrorLeavesNoTargetNamed) {
  platform::fakes::ScratchFolder folder;
  const std::string source = folder.Path() + "/song.wav";
  std::ofstream(source) << std::string(100000, 's');
  fs::create_directories(folder.Path() + "/staging");
  struct Case {
    const char* what;
    std::function<bool()> copy;
    std::string target;
  };
  const Case cases[] = {
      {"the worker's file", [&] { return CopyWorkerFile(source, folder.Path() + "/temp.wav", {}); },
       folder.Path() + "/temp.wav"},
      {"into the staging folder",
       [&] { return CopyIntoFolder(folder.Path() + "/staging", {"Mix", "song.wav"}, source); },
       folder.Path() + "/staging/Mix/song.wav"},
  };
  for (const Case& c : cases) {
    const int answer = platform::fakes::RunWithRefusedCalls({{SYS_close, EIO}}, [&] {
      return c.copy() ? 0 : 1;
    });
    if (answer == platform::fakes::kRefusalsUnavailable) GTEST_SKIP() << "no seccomp filter here";
    EXPECT_EQ(answer, 1) << c.what;
    EXPECT_FALSE(fs::exists(c.target)) << c.what << ": a copy reported failed stands named";
  }
  EXPECT_TRUE(CopyWorkerFile(source, folder.Path() + "/temp.wav", {}));
  EXPECT_EQ(fs::file_size(folder.Path() + "/temp.wav"), 100000u);
}

}  // namespace
}  // namespace zazodur
