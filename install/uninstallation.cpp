#include "install/uninstallation.h"

#include <string_view>

#include "install/delimited_fields.h"
#include "install/install_path.h"
#include "install/installation.h"
#include "platform/files/held_tree.h"
#include "platform/windows/message_box.h"
#include "platform/files/text_file.h"

namespace install {
namespace {

// Folders of the program's own making, removed when the user left nothing in them.
constexpr const char* kProgramFolders[] = {
    "Archive/New", "Archive/Neu",   "Archive/Nouveau", "Archive/Dance",
    "Archive/Techno", "Archive/House", "Archive",      "Playlists/New",
    "Playlists",   "Playlist/New",  "Playlist/Nouveau", "Playlist"};

constexpr const char* kShortcut = "runtime/deinst.pif";
constexpr const char* kSelf = "runtime/Install";

bool IsShortcut(const std::string& entry) {
  return entry.size() == std::string_view(kShortcut).size() && EndsWithNoCase(entry, kShortcut);
}

// One pass over the list; the second pass also collects the script lines for what is left.
// The running installer's own file stays for the script's first line, so that its folder stays.
void RemoveListed(const std::vector<std::string>& fields, const platform::HeldTree& tree,
                  const std::string& path, std::string* leftovers) {
  for (size_t k = 1; k < fields.size(); ++k) {
    bool isFolder = !fields[k].empty() && fields[k][0] == '#';
    std::optional<std::string> entry = SafeListEntry(isFolder ? fields[k].substr(1) : fields[k]);
    if (!entry || (!isFolder && (IsShortcut(*entry) || *entry == kSelf))) continue;
    // Only what is still there on a way of real folders is left to the script.
    if (tree.Remove(*entry, isFolder) != platform::Removal::Left || !leftovers) continue;
    std::string target = path + *entry;
    *leftovers += isFolder ? "rmdir -- " + ShellQuote(WithoutTrailingSlash(target)) + " 2>/dev/null\n"
                           : "rm -f -- " + ShellQuote(target) + "\n";
  }
}

// The script waits for the installer to end (a running program can be unlinked here, but its
// folder only emptied once it is gone), then removes what the installer could not.
std::string ScriptHead(pid_t installer) {
  std::string pid = std::to_string(installer);
  return "#!/bin/sh\n"
         "n=0\n"
         "while kill -0 " + pid + " 2>/dev/null && [ \"$n\" -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
         "rm -f Install\n";
}

// Last the install folder, then the folders above it that the installation made, deepest
// first; rmdir leaves any that the user has put something into.
std::string ScriptTail(const std::string& path, const std::vector<std::string>& made) {
  std::string tail = "rm -f deinst.pif; rm -f deinst.bat; cd ..; rmdir runtime 2>/dev/null; cd ..; rmdir -- " +
                     ShellQuote(WithoutTrailingSlash(path)) + " 2>/dev/null";
  if (!made.empty()) tail += "; cd /";
  for (const std::string& folder : made) tail += "; rmdir -- " + ShellQuote(folder) + " 2>/dev/null";
  return tail;
}

std::string LastName(const std::string& folder) {
  std::string trimmed = WithoutTrailingSlash(folder);
  return trimmed.substr(trimmed.find_last_of('/') + 1);
}

}  // namespace

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ProgrammDeinstallation(const InstallerContext& context, const InstallTexts& texts) {
  // Only the installed copy may remove anything: its parent folder is the install folder.
  if (LastName(context.installerFolder) != "runtime") return "";
  std::string folder = WithoutTrailingSlash(context.installerFolder);
  std::string path = folder.substr(0, folder.find_last_of('/') + 1);
  if (path.size() <= 1) return "";

  std::vector<std::string> fields =
      ReadDelimitedFields(context.installerFolder + "iliste").value_or(std::vector<std::string>{});
  const platform::HeldTree tree(path);
  RemoveListed(fields, tree, path, nullptr);
  std::string script = ScriptHead(context.installerPid);
  RemoveListed(fields, tree, path, &script);
  for (const char* name : kProgramFolders) tree.Remove(name, true);
  tree.Remove("temp.m3u", false);
  tree.Remove("cddb.db", false);
  script += ScriptTail(path, FoldersMadeAbove(context.windowsFolder, path));
  std::string scriptPath = path + "runtime/deinst.bat";
  platform::WriteFileAtomic(scriptPath, script);

  ProgramGroups groups(context.menus);
  PerformDDE(context, groups, "[DeleteGroup(" + texts.T(5) + ")]");
  return scriptPath;
}

bool RunUninstall(const InstallerContext& context, const InstallTexts& texts) {
  platform::MessageBoxRequest box{texts.T(15), texts.T(6), platform::BoxIcon::Warning,
                                  platform::BoxButtons::YesNo};
  if (platform::ShowMessageBox(box) != platform::BoxAnswer::Yes) return true;
  std::string script = ProgrammDeinstallation(context, texts);
  if (script.empty()) return false;
  box.text = texts.T(8);
  box.buttons = platform::BoxButtons::Ok;
  platform::ShowMessageBox(box);
  std::string runtime = WithoutTrailingSlash(context.installerFolder);
  platform::SpawnRequest request{"/bin/sh", {script}, runtime, true};
  if (context.spawn) context.spawn(request);
  return true;
}

}  // namespace install
