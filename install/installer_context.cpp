/*
 * Gathers what the installer needs from the running process: its folders from Places, home and
 * menu folders from the environment, the volumes, and callbacks for free space and starting
 * programs.
 */
#include "install/installer_context.h"

#include <cstdlib>
#include <unistd.h>

#include "install/install_path.h"
#include "platform/process/binder.h"
#include "platform/places/places.h"

namespace install {

InstallerContext InstallerContext::ForThisProcess() {
  const platform::Places& places = platform::Places::Get();
  InstallerContext context;
  context.installerFolder = WithTrailingSlash(places.ProgramFolder());
  context.windowsFolder = WithTrailingSlash(places.StateFolder());
  const char* home = std::getenv("HOME");
  // An unset or relative HOME becomes "/", so a default parent folder taken below it still has an
  // absolute base.
  context.home = home && home[0] == '/' ? home : "/";
  context.menus = MenuFolders::FromEnvironment();
  context.volumes = platform::ListVolumes();
  // The trailing slash goes first, or the search would find it instead of the parent's:
  // "/opt/tg/install/" gives "/opt/tg/".
  std::string programFolder = WithoutTrailingSlash(context.installerFolder);
  programFolder = programFolder.substr(0, programFolder.find_last_of('/') + 1);
  // Static, so the callback below can use it without a capture after this function has returned.
  static platform::LazyLibrary kom(programFolder + "libzrt_kom.so");
  context.freeMegabytes = [](int32_t drive) { return kom.Call<int32_t>("AGetFree", drive); };
  context.spawn = [](const platform::SpawnRequest& request) {
    return platform::SpawnProcess(request);
  };
  // A callable that does nothing, since calling an unset std::function throws.
  context.doEvents = [] {};
  context.installerPid = ::getpid();
  return context;
}

}  // namespace install
