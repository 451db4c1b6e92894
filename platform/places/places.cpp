/*
 * Works out the folders the program uses from a snapshot of the process, and makes those it needs
 * to own. Get runs Compute once on CurrentInput and keeps the result; Compute takes variables and
 * user id from its argument, though it does read and make things on disk. The state folder is made
 * before the runtime folder is chosen, since that choice may fall back to a folder inside it. The
 * temporary folder is made only on first use and holds a locked owner file, by which
 * RemoveLeftTempFolders tells folders in use from abandoned ones.
 */
#include "platform/files/folders.h"
#include "platform/places/places.h"

#include "platform/files/file_lock.h"
#include "platform/files/text_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

constexpr const char* kTempFolderPrefix = "/tunegarden-";

// Lets Computed answer without calling Get, which would make the folders.
std::atomic<bool> g_computed{false};

// "/a" gives "/" and a bare name gives ".", so climbing from parent to parent ends at a folder
// that is its own parent.
std::string ParentFolder(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An unset variable and an empty one look the same to callers.
std::string Variable(const PlacesInput& input, const std::string& name) {
  auto it = input.environment.find(name);
  return it == input.environment.end() ? std::string() : it->second;
}

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
std::string XdgFolder(const PlacesInput& input, const std::string& name, const std::string& home,
                      const char* fallback) {
  std::string value = Variable(input, name);
  if (!value.empty() && value[0] == '/') return value;
  return home + "/" + fallback;
}

// XDG_MUSIC_DIR from $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or an absolute path);
// else ~/Music. A value of "$HOME" alone means the user turned the folder off.
std::string MusicFolderFor(const PlacesInput& input, const std::string& home) {
  const std::string fallback = home + "/Music";
  auto lines = ReadTextLines(XdgFolder(input, "XDG_CONFIG_HOME", home, ".config") + "/user-dirs.dirs");
  if (!lines) return fallback;
  const std::string key = "XDG_MUSIC_DIR=";
  for (std::string line : *lines) {
    if (line.rfind(key, 0) != 0) continue;
    line = line.substr(key.size());
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
    // Swaps the five characters of $HOME for the real home: with home "/home/u", "$HOME/Songs"
    // becomes "/home/u/Songs".
    if (line.rfind("$HOME", 0) == 0) line = home + line.substr(5);
    while (line.size() > 1 && line.back() == '/') line.pop_back();
    // Compared after the trailing slashes are gone, so "$HOME/" counts as turned off just like
    // "$HOME".
    if (line.empty() || line[0] != '/' || line == home) return fallback;
    return line;
  }
  return fallback;
}

// Takes the first folder that can be made private to the user. The user id in the /tmp name keeps
// different users from wanting the same folder.
std::string RuntimeFolderFor(const PlacesInput& input, const std::string& state_folder) {
  std::string xdg = Variable(input, "XDG_RUNTIME_DIR");
  if (!xdg.empty() && xdg[0] == '/') {
    std::string candidate = xdg + "/tunegarden";
    if (MakePrivateFolder(candidate, input.uid)) return candidate;
  }
  std::string shared_tmp = "/tmp/tunegarden-" + std::to_string(input.uid);
  if (MakePrivateFolder(shared_tmp, input.uid)) return shared_tmp;
  // Somebody else holds the /tmp name: fall back to a folder inside our own state folder.
  std::fprintf(stderr, "tunegarden: %s is not ours, using %s/run for locks\n", shared_tmp.c_str(),
               state_folder.c_str());
  std::string own = state_folder + "/run";
  MakePrivateFolder(own, input.uid);
  return own;
}

}  // namespace

// A path that exists succeeds only if it is a folder, and its mode is left alone. Missing parents
// are made with 0755; only the last folder gets the given mode.
bool MakeFolders(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = ParentFolder(path);
  // The root is its own parent, so this test ends the recursion.
  if (parent != path && !MakeFolders(parent, 0755)) return false;
  return MakeFolder(path, mode) == 0;
}

bool MakePrivateFolder(const std::string& path, uid_t uid) {
  MakeFolders(ParentFolder(path), 0755);
  if (MakeFolder(path, 0700) != 0) return false;
  struct stat st {};
  // lstat doesn't follow a link, so a link at this name fails the folder test even when it points
  // to a proper folder.
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid) return false;
  // The mask covers the set-id and sticky bits too, so a folder that already existed ends up at
  // exactly 0700.
  if ((st.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

PlacesInput Places::CurrentInput() {
  PlacesInput input;
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the length it returns is what bounds the text.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) input.executable.assign(buffer, static_cast<size_t>(n));
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    // Split at the first '=', since a value may contain more of them.
    auto eq = text.find('=');
    if (eq != std::string::npos) input.environment[text.substr(0, eq)] = text.substr(eq + 1);
  }
  input.uid = ::getuid();
  // getpwuid returns storage that a later call may overwrite, so the home is copied at once.
  if (const passwd* pw = ::getpwuid(input.uid); pw && pw->pw_dir) input.passwd_home = pw->pw_dir;
  return input;
}

Places Places::Compute(const PlacesInput& input) {
  Places places;
  places.program_folder_ = ParentFolder(input.executable);
  // "/opt/t/runtime/app" has the program folder "/opt/t/runtime" and the install folder "/opt/t";
  // without a "runtime" folder the two are the same.
  places.install_folder_ = BaseName(places.program_folder_) == "runtime"
                               ? ParentFolder(places.program_folder_)
                               : places.program_folder_;

  std::string home = Variable(input, "HOME");
  if (home.empty() || home[0] != '/') home = input.passwd_home.empty() ? "/" : input.passwd_home;

  places.user_folder_ = XdgFolder(input, "XDG_DATA_HOME", home, ".local/share") + "/tunegarden";
  places.music_folder_ = MusicFolderFor(input, home);
  places.state_folder_ = XdgFolder(input, "XDG_STATE_HOME", home, ".local/state") + "/tunegarden";
  places.config_folder_ = XdgFolder(input, "XDG_CONFIG_HOME", home, ".config") + "/tunegarden";
  places.burn_staging_folder_ =
      XdgFolder(input, "XDG_CACHE_HOME", home, ".cache") + "/tunegarden/Tunegarden";
  places.fallback_folder_ = home + "/Wubo";

  MakePrivateFolder(places.user_folder_, input.uid);
  MakePrivateFolder(places.state_folder_, input.uid);
  MakeFolders(places.config_folder_, 0700);
  places.runtime_folder_ = RuntimeFolderFor(input, places.state_folder_);

  // Shared, so that copies of a Places use one temporary folder and one once flag. Only the parent
  // is settled here; nothing is made yet.
  places.temp_ = std::make_shared<TempFolder>();
  std::string tmpdir = Variable(input, "TMPDIR");
  places.temp_->parent = (!tmpdir.empty() && tmpdir[0] == '/') ? tmpdir : "/tmp";
  return places;
}

const Places& Places::Get() {
  // Initialising a local static is thread-safe: other threads calling meanwhile wait for the one
  // computation.
  static const Places places = [] {
    Places computed = Compute(CurrentInput());
    g_computed = true;
    return computed;
  }();
  return places;
}

bool Places::Computed() { return g_computed; }

std::string DataFile(const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  // A file in the current folder wins over the shipped one, and is returned as a full path so that
  // a later change of folder doesn't matter.
  if (::access(name.c_str(), F_OK) == 0) {
    char folder[PATH_MAX];
    return ::getcwd(folder, sizeof folder) ? std::string(folder) + "/" + name : name;
  }
  // The program folder of this process, without computing (and making) the other places.
  static const std::string program = [] {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? ParentFolder(std::string(buffer, static_cast<size_t>(n))) : std::string();
  }();
  const std::string shipped = program + "/" + name;
  // When neither place has the file, the name goes back unchanged and the caller's open fails on
  // it.
  return !program.empty() && ::access(shipped.c_str(), F_OK) == 0 ? shipped : name;
}

const std::string& Places::PrivateTempFolder() const {
  std::call_once(temp_->once, [this] {
    std::string pattern = temp_->parent + kTempFolderPrefix + "XXXXXX";
    // On failure the path stays empty, and as the once flag is then spent, later calls return the
    // empty path too.
    if (!::mkdtemp(pattern.data())) return;
    temp_->path = pattern;
    // Locked before it takes its name, so that no cleaner ever finds it free.
    const std::string unnamed = pattern + "/.owner";
    temp_->owner = std::make_shared<FileLock>(unnamed);
    // A record lock belongs to the file and not to its name, so it survives the rename.
    if (temp_->owner->TryLockRecord())
      ::rename(unnamed.c_str(), (pattern + "/" + kTempOwnerLock).c_str());
  });
  return temp_->path;
}

void Places::RemoveLeftTempFolders() const {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(temp_->parent, error)) {
    const std::string path = entry.path().string();
    const std::string name = entry.path().filename().string();
    // The prefix is 12 characters with its slash, so a matching name has 11 + 6 = 17.
    if (name.size() != std::string_view(kTempFolderPrefix).size() - 1 + 6 ||
        !("/" + name).starts_with(kTempFolderPrefix) || path == temp_->path)
      continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    const std::string owner = path + "/" + kTempOwnerLock;
    // A folder without an owner file is left alone, which also spares one whose maker hasn't yet
    // renamed its lock into place.
    if (::lstat(owner.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || FileLock::IsRecordLocked(owner))
      continue;
    std::filesystem::remove_all(path, error);
  }
}

}  // namespace platform
