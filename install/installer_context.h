// What the installer works with: its folders, the volumes it offers, and the services it calls
// (free space, starting programs, letting the form draw). Tests fill it by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "install/program_group.h"
#include "platform/process/spawn.h"
#include "platform/cd/volumes.h"

namespace install {

struct InstallerContext {
  std::string installerFolder;  // the running installer's folder, with a trailing '/'
  std::string windowsFolder;    // the state folder, with a trailing '/'
  std::string home;             // a relative default parent folder is taken below it
  MenuFolders menus;
  std::vector<platform::Volume> volumes;
  std::function<int32_t(int32_t drive)> freeMegabytes;  // AGetFree: 0 when unknown
  std::function<pid_t(const platform::SpawnRequest&)> spawn;
  std::function<void()> doEvents;  // lets the form show a changed text
  pid_t installerPid = 0;

  // The context of the running program: Places, the environment, the machine's volumes and
  // libzrt_kom.so bound by name from the program folder (the parent of the installer's).
  static InstallerContext ForThisProcess();
};

}  // namespace install
