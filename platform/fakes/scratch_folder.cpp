/*
 * Makes a uniquely named folder and deletes its whole tree on destruction; the derived class also
 * moves the process into it and back.
 */
#include "platform/fakes/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace platform::fakes {

ScratchFolder::ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tg-scratch-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

CurrentScratchFolder::CurrentScratchFolder() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(Path());
}

// Runs before the base destructor, so the process has left the folder when it is removed.
CurrentScratchFolder::~CurrentScratchFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace platform::fakes
