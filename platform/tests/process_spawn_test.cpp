#include "platform/process_spawn.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <set>
#include <string>

namespace platform {
namespace {

std::set<std::string> OpenDescriptors(pid_t pid) {
  std::set<std::string> names;
  DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') names.insert(entry->d_name);
  ::closedir(dir);
  return names;
}

// A pipe opened without close-on-exec, as a library on another thread may hold one, and a file
// of our own: neither may reach the child.
TEST(ProcessSpawnTest, ChildHoldsOnlyTheStandardDescriptors) {
  int leaked[2];
  ASSERT_EQ(::pipe(leaked), 0);
  pid_t child = SpawnProcess({"/bin/sleep", {"30"}, "", false});
  ASSERT_GT(child, 0);
  std::set<std::string> held = OpenDescriptors(child);
  ::kill(child, SIGKILL);
  for (int i = 0; i < 100 && ChildRunning(child); ++i) ::usleep(10000);
  ::close(leaked[0]);
  ::close(leaked[1]);
  EXPECT_EQ(held, (std::set<std::string>{"0", "1", "2"}));
}

}  // namespace
}  // namespace platform
