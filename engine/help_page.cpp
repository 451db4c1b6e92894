#include "engine/help_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "engine/control_engine.h"
#include "engine/texte.h"
#include "engine/window_proc.h"
#include "platform/places/places.h"
#include "platform/process/spawn.h"

namespace engine {
namespace {

// An opener still running after this long shows the page itself (xdg-open may wait for the
// viewer it started), so a later ending says nothing about the page.
constexpr platform::Millis kWatchMs = 10000;

struct Watch {
  pid_t pid = -1;
  platform::Millis since = 0;
  std::string page;
};
std::optional<Watch> watched;

platform::Millis Now() {
  platform::WindowSystem* system = platform::WindowSystem::Current();
  return system ? system->clock().Now() : 0;
}

void ShowNotOpened(const std::string& page) {
  ShowTextMessage(TheEngine(), "HelpNotOpened", box::kOk, page);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string HelpPagePath() {
  std::string path = platform::DataFile(kHelpFile);
  if (!path.empty() && path[0] == '/') return path;
  // A user's own page in the current folder, or none: where the program's page belongs.
  if (IsFile(path)) {
    char here[4096];
    if (::getcwd(here, sizeof here)) return std::string(here) + "/" + path;
  }
  return platform::Places::Get().ProgramFolder() + "/" + kHelpFile;
}

void OpenHelp() {
  const std::string page = HelpPagePath();
  if (Shell().openDocument) {
    Shell().openDocument(page);
    return;
  }
  if (!IsFile(page)) {
    ShowNotOpened(page);
    return;
  }
  pid_t pid = platform::SpawnProcess({"xdg-open", {page}, "", true});
  if (pid < 0) {
    ShowNotOpened(page);
    return;
  }
  watched = Watch{pid, Now(), page};
}

void CheckHelpOpened() {
  if (!watched) return;
  std::optional<int> ended = platform::ChildExitCode(watched->pid);
  if (!ended && Now() - watched->since < kWatchMs) return;
  const Watch done = *watched;
  // Cleared first: the box runs its own loop, whose ticks come back here.
  watched.reset();
  if (ended && *ended != 0) ShowNotOpened(done.page);
}

bool HelpOpenerWatched() { return watched.has_value(); }

}  // namespace engine
