// For tests: a fresh private folder under $TMPDIR (or /tmp), removed with everything in it when
// the object goes.
#pragma once

#include <string>

namespace platform::fakes {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A scratch folder that is the current folder for its life (the program reads its data files
// from the current folder); the previous current folder comes back when it goes.
class CurrentScratchFolder : public ScratchFolder {
 public:
  CurrentScratchFolder();
  ~CurrentScratchFolder();

 private:
  std::string previous_;
};

}  // namespace platform::fakes
