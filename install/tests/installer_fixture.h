// A scratch installation medium ("<root>/medium/runtime" with "inst" and "iliste"), a state
// folder, menu folders and a context whose services are recorded instead of run.
#pragma once

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "install/installer_context.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/places/places.h"

namespace install::testing {

// Binary mode keeps "\r\n" as written. The temporary stream closes at the end of the statement, so
// the text is in the file on return. Parent folders are not made.
inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Asks about the name itself: lstat does not follow a link, so a dangling link counts as existing,
// as does a folder.
inline bool FileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// "inst" with T1..T29 named "t1".."t29", except the given ones.
inline std::string InstText(const std::vector<std::pair<int, std::string>>& overrides) {
  std::string text;
  // One quoted line per field, so {22, "Start now?"} fills the twenty-second line. Field 30 gets
  // its filler too.
  for (int n = 1; n <= 30; ++n) {
    std::string value = "t" + std::to_string(n);
    for (const auto& [number, replacement] : overrides)
      if (number == n) value = replacement;
    text += "\"" + value + "\"\r\n";
  }
  return text;
}

struct InstallerFixture {
  // Declared first because the paths below are built from it.
  platform::fakes::ScratchFolder scratch;
  std::string medium = scratch / "medium/";
  std::string runtime = medium + "runtime/";
  std::string state = scratch / "state/";
  std::vector<platform::SpawnRequest> spawned;
  std::vector<int32_t> freeAsked;

  InstallerFixture() {
    platform::MakeFolders(runtime, 0755);
    platform::MakeFolders(state, 0700);
    platform::MakeFolders(scratch / "home", 0700);
  }

  // The services write into this fixture through "this", so the context and forms made from it
  // must not outlive it. An empty argument means the medium's runtime folder; the uninstallation
  // tests pass an installed one.
  InstallerContext Context(const std::string& installerFolder = "") {
    InstallerContext context;
    context.installerFolder = installerFolder.empty() ? runtime : installerFolder;
    context.windowsFolder = state;
    context.home = scratch / "home";
    context.menus = {scratch / "data", scratch / "config"};
    context.volumes = {{'C', "/", platform::VolumeKind::Fixed, "", "", "ext4"}};
    context.freeMegabytes = [this](int32_t drive) {
      freeAsked.push_back(drive);
      return 1234;
    };
    // Nothing is started: the request is kept for the test and a made-up process number is
    // returned.
    context.spawn = [this](const platform::SpawnRequest& request) {
      spawned.push_back(request);
      return 4242;
    };
    context.doEvents = [] {};
    // Appears in the clean-up script, which checks for this process.
    context.installerPid = 999999;
    return context;
  }
};

}  // namespace install::testing
