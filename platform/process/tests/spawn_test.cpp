#include "platform/process/spawn.h"
#include "platform/fakes/eventually.h"
#include "platform/files/unique_fd.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <string>

namespace platform {
namespace {

// Waits until the child has ended; false after a minute, which only a fault takes.
bool EndsWithinAGuard(pid_t child) {
  return platform::fakes::Eventually([child] { return !ChildRunning(child); });
}

// What each open descriptor of a process points at, by number.
std::map<std::string, std::string> OpenDescriptors(const std::string& pid) {
  std::map<std::string, std::string> held;
  const std::string folder = "/proc/" + pid + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return held;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char target[512];
    const ssize_t size = ::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target);
    held[entry->d_name] = size > 0 ? std::string(target, size_t(size)) : "";
  }
  ::closedir(dir);
  return held;
}

// A pipe opened without close-on-exec, as a library on another thread may hold one: no
// descriptor of ours may reach the child beyond the standard three. (The child may open files of
// its own as it starts, a locale file, so only what it shares with us counts.)
TEST(ProcessSpawnTest, ChildHoldsOnlyTheStandardDescriptors) {
  int leaked[2];
  ASSERT_EQ(::pipe(leaked), 0);
  platform::UniqueFd leakedRead(leaked[0]), leakedWrite(leaked[1]);
  pid_t child = SpawnProcess({"/bin/sleep", {"30"}, "", false});
  ASSERT_GT(child, 0);
  const std::map<std::string, std::string> held = OpenDescriptors(std::to_string(child));
  const std::map<std::string, std::string> ours = OpenDescriptors("self");
  ::kill(child, SIGKILL);
  leakedRead.Reset();
  leakedWrite.Reset();
  ASSERT_TRUE(EndsWithinAGuard(child));
  std::set<std::string> shared;
  for (const auto& [number, target] : held) {
    if (number == "0" || number == "1" || number == "2") continue;
    for (const auto& [ourNumber, ourTarget] : ours)
      if (ourNumber.size() > 1 || ourNumber[0] > '2')
        if (ourTarget == target) shared.insert(number + " -> " + target);
  }
  EXPECT_EQ(shared, std::set<std::string>{});
  for (const char* standard : {"0", "1", "2"}) EXPECT_TRUE(held.count(standard)) << standard;
}

// How a child ended is told once, also after another caller reaped it.
TEST(ProcessSpawnTest, TellsHowAChildEnded) {
  const struct {
    const char* script;
    int code;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", 128 + SIGKILL}};
  for (const auto& c : cases) {
    pid_t child = SpawnProcess({"/bin/sh", {"-c", c.script}, "", false});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(EndsWithinAGuard(child)) << c.script;
    EXPECT_EQ(ChildExitCode(child), std::optional<int>(c.code)) << c.script;
    EXPECT_EQ(ChildExitCode(child), std::nullopt) << c.script;
  }
  pid_t running = SpawnProcess({"/bin/sleep", {"30"}, "", false});
  EXPECT_EQ(ChildExitCode(running), std::nullopt);
  EndChild(running, 0);
}

}  // namespace
}  // namespace platform
