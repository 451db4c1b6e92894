/*
 * Carries out bracketed group commands by writing and removing freedesktop files. Execute parses a
 * command and picks the handler by its verb. CreateGroup and ShowGroup set the current group,
 * which ReplaceItem and AddItem need, so one of the former has to come first. A group's files
 * belong together through its slug: it is part of each file name, and the category written into an
 * item is the one the group's menu file includes. DeleteGroup finds the items again by that file
 * name prefix.
 */
#include "install/program_group.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "install/install_path.h"
#include "platform/places/places.h"
#include "platform/files/text_file.h"
#include "platform/files/file_operations.h"

namespace install {
namespace {

// A relative value counts as unset, so the folders built from it are absolute or empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : "";
}

// A file-name-safe form of a group or item name.
std::string Slug(const std::string& name) {
  std::string slug;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    // Works byte by byte, so a UTF-8 letter of two bytes gives two underscores: "Tür 1" becomes
    // "T__r_1". The test against 0x80 keeps the result independent of what the locale calls a
    // letter.
    slug += (u < 0x80 && (std::isalnum(u) || c == '-' || c == '_')) ? c : '_';
  }
  return slug.empty() ? "_" : slug;
}

// A value of a desktop entry: no line breaks, backslashes doubled.
std::string EntryValue(const std::string& text) {
  // A line break left in would end the value and start a new line of the entry; a single backslash
  // would be read as the start of an escape.
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n' || c == '\r') out += ' ';
    else out += c;
  }
  return out;
}

// One pass over the input, so the '&' of an entity just written is not escaped again.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Splits "Name(a,b,...)" inside "[...]"; quoted arguments may hold commas.
bool ParseCommand(const std::string& command, std::string& verb, std::vector<std::string>& args) {
  // The shortest text let through is "[()]"; its empty verb matches no command in Execute. The
  // size test comes first because front() and back() need a non-empty string.
  if (command.size() < 4 || command.front() != '[' || command.back() != ']') return false;
  std::string body = command.substr(1, command.size() - 2);
  size_t open = body.find('(');
  if (open == std::string::npos || body.back() != ')') return false;
  verb = body.substr(0, open);
  // Runs from the first '(' to the closing ')', so parentheses within an argument survive:
  // "AddItem(a (b),c)" gives "a (b)" and "c".
  std::string inner = body.substr(open + 1, body.size() - open - 2);
  std::string arg;
  bool quoted = false;
  for (char c : inner) {
    // The quote is also appended to the argument below, because SplitCommandLine needs it to keep
    // a path with spaces in one word.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      args.push_back(Trim(arg));
      arg.clear();
    } else {
      arg += c;
    }
  }
  // The last argument has no comma after it. An empty list therefore still yields one argument, an
  // empty one, which Execute refuses.
  args.push_back(Trim(arg));
  return true;
}

// "\"/path/prog\" a b" → {"/path/prog", "a", "b"}.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> argv;
  std::string word;
  // `any` tells an empty quoted word from no word at all: "" in quotes gives an empty argument,
  // while two blanks in a row give none.
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) argv.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) argv.push_back(word);
  return argv;
}

// The test for a regular file is needed because X_OK also succeeds on a folder that may be
// entered.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Both "/prog" and a path without a slash give "/".
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Each XDG variable wins over the default below HOME. A member left empty makes Execute refuse
// every command.
MenuFolders MenuFolders::FromEnvironment() {
  std::string home = Env("HOME");
  MenuFolders folders;
  folders.dataHome = Env("XDG_DATA_HOME");
  if (folders.dataHome.empty() && !home.empty()) folders.dataHome = home + "/.local/share";
  folders.configHome = Env("XDG_CONFIG_HOME");
  if (folders.configHome.empty() && !home.empty()) folders.configHome = home + "/.config";
  return folders;
}

// Every argument is quoted, with a backslash before the characters that stay special inside double
// quotes. A '%' is doubled because a single one starts a field code: 50% becomes "50%%". AddItem
// then passes the line through EntryValue, which doubles the backslashes once more, so '$' ends up
// in the file as two backslashes and '$'.
std::string DesktopExec(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    line += '"';
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') line += '\\';
      if (c == '%') line += '%';
      line += c;
    }
    line += '"';
  }
  return line;
}

ProgramGroups::ProgramGroups(MenuFolders folders) : folders_(std::move(folders)) {}

std::string ProgramGroups::DirectoryEntryPath(const std::string& group) const {
  return folders_.dataHome + "/desktop-directories/tunegarden-" + Slug(group) + ".directory";
}

std::string ProgramGroups::MenuFilePath(const std::string& group) const {
  return folders_.configHome + "/menus/applications-merged/tunegarden-" + Slug(group) + ".menu";
}

std::string ProgramGroups::ItemPath(const std::string& group, const std::string& item) const {
  return folders_.dataHome + "/applications/tunegarden-" + Slug(group) + "-" + Slug(item) +
         ".desktop";
}

bool ProgramGroups::Execute(const std::string& command) {
  std::string verb;
  std::vector<std::string> args;
  // Checked before anything else: with an empty data folder the item paths would start at
  // "/applications" in the root.
  if (folders_.dataHome.empty() || folders_.configHome.empty()) return false;
  if (!ParseCommand(command, verb, args) || args.empty() || args[0].empty()) return false;
  if (verb == "CreateGroup") return CreateGroup(args[0]);
  // Only selects the group; whether its files exist is not looked at.
  if (verb == "ShowGroup") {
    current_ = args[0];
    return true;
  }
  if (verb == "ReplaceItem") {
    if (current_.empty()) return false;
    std::error_code ignored;
    // Removes the old entry and writes nothing; an AddItem has to follow to put the new one in
    // place. An item that was not there is no failure.
    platform::RemoveName(ItemPath(current_, args[0]));
    return true;
  }
  if (verb == "AddItem") return args.size() >= 2 && AddItem(args[0], args[1]);
  if (verb == "DeleteGroup") return DeleteGroup(args[0]);
  return false;
}

bool ProgramGroups::CreateGroup(const std::string& name) {
  // Set before the files are written, so the group stays chosen even when writing fails.
  current_ = name;
  std::string directory = DirectoryEntryPath(name), menu = MenuFilePath(name);
  platform::MakeFolders(ParentOf(directory), 0755);
  platform::MakeFolders(ParentOf(menu), 0755);
  std::string entry = "[Desktop Entry]\nType=Directory\nName=" + EntryValue(name) + "\n";
  // Must stay equal to the category AddItem writes, or the menu would show no items.
  std::string category = "X-tunegarden-" + Slug(name);
  std::string xml =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" + XmlEscape(name) +
      "</Name>\n    <Directory>tunegarden-" + Slug(name) + ".directory</Directory>\n"
      "    <Include><Category>" + category + "</Category></Include>\n  </Menu>\n</Menu>\n";
  // The menu file refers to the directory entry, so it is written second and only if the first
  // write succeeded.
  return platform::WriteFileAtomic(directory, entry) && platform::WriteFileAtomic(menu, xml);
}

// The command line comes first and the name second, as in the command. Its first word must be an
// absolute path, and a group must be chosen.
bool ProgramGroups::AddItem(const std::string& commandLine, const std::string& name) {
  std::vector<std::string> argv = SplitCommandLine(commandLine);
  if (current_.empty() || argv.empty() || argv[0].empty() || argv[0][0] != '/') return false;
  // Taken before "xdg-open" may be put in front; that word has no slash and would give "/" as the
  // working folder.
  std::string folder = ParentOf(argv[0]);
  // A document (the help) is opened with the desktop's viewer; a program is started itself.
  if (!IsExecutableFile(argv[0])) argv.insert(argv.begin(), "xdg-open");
  std::string path = ItemPath(current_, name);
  platform::MakeFolders(ParentOf(path), 0755);
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + EntryValue(name) +
                      "\nExec=" + EntryValue(DesktopExec(argv)) + "\nPath=" + EntryValue(folder) +
                      "\nTerminal=false\nCategories=AudioVideo;Audio;X-tunegarden-" + Slug(current_) + ";\n";
  // A program that ships its icon beside it ("<program>.svg") shows it in the menu.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(argv[0] + ".svg", ignored))
    entry += "Icon=" + EntryValue(argv[0] + ".svg") + "\n";
  return platform::WriteFileAtomic(path, entry);
}

bool ProgramGroups::DeleteGroup(const std::string& name) {
  std::error_code ignored;
  platform::RemoveName(DirectoryEntryPath(name));
  platform::RemoveName(MenuFilePath(name));
  // The closing '-' keeps group "TG" from matching "tunegarden-TG2-x.desktop".
  std::string prefix = "tunegarden-" + Slug(name) + "-";
  std::filesystem::directory_iterator it(folders_.dataHome + "/applications", ignored), end;
  // The error code replaces exceptions: a missing applications folder sets it and the loop does
  // not run.
  for (; !ignored && it != end; it.increment(ignored)) {
    std::string file = it->path().filename().string();
    if (file.rfind(prefix, 0) == 0 && file.size() > 8 && file.ends_with(".desktop"))
      platform::RemoveName(it->path());
  }
  // Item commands are refused from here on until another group is chosen.
  if (current_ == name) current_.clear();
  return true;
}

}  // namespace install
