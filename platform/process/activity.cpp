#include "platform/process/activity.h"

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>

namespace platform {

namespace {

// rchar and wchar count every read and write call, read_bytes and write_bytes what reached
// the storage layer; all four are summed, so that either kind of progress moves the count.
bool ReadIoBytes(const std::string& folder, std::uint64_t& bytes) {
  std::ifstream io(folder + "/io");
  if (!io) return false;
  std::string key;
  std::uint64_t value = 0;
  bytes = 0;
  bool any = false;
  while (io >> key >> value) {
    if (key == "rchar:" || key == "wchar:" || key == "read_bytes:" || key == "write_bytes:") {
      bytes += value;
      any = true;
    }
  }
  return any;
}

// The state letter of a thread's stat line: the field after the name in parentheses, which may
// itself hold blanks and parentheses.
char ThreadState(const std::string& statFile) {
  std::ifstream in(statFile);
  std::string line;
  if (!std::getline(in, line)) return '?';
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

bool AnyThreadWaitsForDisk(const std::string& folder) {
  DIR* tasks = ::opendir((folder + "/task").c_str());
  if (!tasks) return false;
  bool waits = false;
  while (dirent* e = ::readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    if (ThreadState(folder + "/task/" + e->d_name + "/stat") == 'D') waits = true;
  }
  ::closedir(tasks);
  return waits;
}

}  // namespace

ProcessActivity LookAtProcess(pid_t pid) {
  ProcessActivity activity;
  if (pid <= 0) return activity;
  const std::string folder = "/proc/" + std::to_string(pid);
  activity.known = ReadIoBytes(folder, activity.ioBytes);
  if (activity.known) activity.waitsForDisk = AnyThreadWaitsForDisk(folder);
  return activity;
}

}  // namespace platform
