// The Shell control: hands a document, folder or address to the desktop (Open), or runs a
// verb on a file with parameters in a working folder (Execute "verb,file,parameters,folder,").
// Programs are started with an argument vector, never through a shell; documents, folders and
// addresses open with xdg-open. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "platform/process/spawn.h"

namespace ui {

class Shell : public engine::Control {
 public:
  Shell();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnOpen(engine::Control& control, const std::string&, const std::string& value);
  static bool OnExecute(engine::Control& control, const std::string&, const std::string& value);
};

// What the shell would be asked: verb, file, parameters and working folder.
struct ShellRequest {
  std::string verb;
  std::string file;
  std::string parameters;
  std::string folder;
};

// The four fields of an Execute value, cut at "," as the database writes them.
ShellRequest ParseExecuteValue(const std::string& value);

// The process that carries the request out: the file itself when it is an executable program
// (its parameters split into arguments, quotes keeping blanks), else xdg-open with the file.
// False for a verb other than "open", "explore" or empty.
bool ShellSpawnRequest(const ShellRequest& request, platform::SpawnRequest& spawn);

// Parameters of a command line as arguments: split at blanks, "double quotes" keep them.
std::vector<std::string> SplitParameters(const std::string& parameters);

// Starts the process (detached); tests put a recorder in its place.
using ShellLauncher = std::function<void(const platform::SpawnRequest&)>;
void SetShellLauncher(ShellLauncher launcher);

}  // namespace ui
