// Our Program Manager: it carries out the installer's group commands ("[CreateGroup(...)]",
// "[AddItem(...)]", ...) as freedesktop menu entries in the user's data and config folders.
#pragma once

#include <string>
#include <vector>

namespace install {

struct MenuFolders {
  std::string dataHome;    // $XDG_DATA_HOME, else ~/.local/share
  std::string configHome;  // $XDG_CONFIG_HOME, else ~/.config
  // The folders of this process's environment; empty members when there is no home.
  static MenuFolders FromEnvironment();
};

class ProgramGroups {
 public:
  explicit ProgramGroups(MenuFolders folders);

  // Executes one command text; false when it is malformed or its files cannot be written.
  // CreateGroup/ShowGroup choose the group the item commands work on.
  bool Execute(const std::string& command);

  // Where the entries of a group and of one of its items are written.
  std::string DirectoryEntryPath(const std::string& group) const;
  std::string MenuFilePath(const std::string& group) const;
  std::string ItemPath(const std::string& group, const std::string& item) const;

 private:
  bool CreateGroup(const std::string& name);
  bool AddItem(const std::string& commandLine, const std::string& name);
  bool DeleteGroup(const std::string& name);

  MenuFolders folders_;
  std::string current_;
};

// The command line of a desktop entry's Exec key for program and arguments, quoted and escaped.
std::string DesktopExec(const std::vector<std::string>& argv);

}  // namespace install
