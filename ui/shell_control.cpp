/*
 * Turns the values of Open and Execute into a request, the request into a program with arguments,
 * and hands that to a replaceable launcher. Both handlers go through Carry, and both report the
 * attribute as handled even when nothing was started.
 */
#include "ui/shell_control.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/attribute_node.h"
#include "platform/places/places.h"

namespace ui {

namespace {

// Returns a reference to the one stored launcher, so an assignment through it changes later
// launches.
ShellLauncher& Launcher() {
  static ShellLauncher launcher = [](const platform::SpawnRequest& spawn) {
    platform::SpawnProcess(spawn);
    platform::ReapChildren();
  };
  return launcher;
}

// stat follows symbolic links, so a link to a program counts; folders are ruled out although they
// often carry the execute bit.
bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

void Carry(const ShellRequest& request) {
  platform::SpawnRequest spawn;
  if (ShellSpawnRequest(request, spawn)) Launcher()(spawn);
}

}  // namespace

void SetShellLauncher(ShellLauncher launcher) { Launcher() = std::move(launcher); }

ShellRequest ParseExecuteValue(const std::string& value) {
  engine::DotTokenizer fields(value, ',');
  ShellRequest request;
  request.verb = fields.Next();
  request.file = fields.Next();
  request.parameters = fields.Next();
  request.folder = fields.Next();
  return request;
}

// Quotes are dropped and may open inside a word: x"y z" gives xy z. An unclosed quote runs to the
// end.
std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false, started = false;
  for (char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
      // Marks an argument even if it stays empty, so "" yields an empty argument while repeated
      // blanks yield none.
      started = true;
    } else if (c == ' ' && !quoted) {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) arguments.push_back(current);
  return arguments;
}

bool ShellSpawnRequest(const ShellRequest& request, platform::SpawnRequest& spawn) {
  // Tested first, so a refused verb leaves spawn untouched.
  if (!request.verb.empty() && request.verb != "open" && request.verb != "explore") return false;
  spawn = {};
  spawn.detached = true;
  spawn.workingFolder = request.folder;
  // Names are taken relative to the current folder, whatever folder the process starts in.
  std::error_code error;
  std::string file = platform::DataFile(request.file);
  // Text that names no existing file, such as a web address, is passed on unchanged.
  if (!file.empty() && std::filesystem::exists(file, error))
    file = std::filesystem::absolute(file, error).string();
  if (IsExecutableFile(file)) {
    spawn.program = file;
    spawn.arguments = SplitParameters(request.parameters);
  } else {
    spawn.program = "xdg-open";
    // The request's parameters are not used on this path.
    spawn.arguments = {file};
  }
  return true;
}

Shell::Shell() {
  attributeHandlers["Visible"] = &engine::IgnoreAttribute;
  attributeHandlers["Open"] = &Shell::OnOpen;
  attributeHandlers["Execute"] = &Shell::OnExecute;
}

std::unique_ptr<engine::Control> Shell::Create() { return std::make_unique<Shell>(); }

void Shell::Register(engine::ClassRegistry& registry) { registry.Register("Shell", &Create); }

bool Shell::OnOpen(engine::Control&, const std::string&, const std::string& value) {
  // The value is taken whole, so commas in a name survive here, unlike in Execute.
  Carry({"open", value, "", ""});
  return true;
}

bool Shell::OnExecute(engine::Control&, const std::string&, const std::string& value) {
  Carry(ParseExecuteValue(value));
  return true;
}

}  // namespace ui
