// Where the system keeps its files, per user: the program's own (read-only) folder, the user
// folder for every file the program writes beside itself, the user's music folder, the
// "Windows directory", the runtime folder for locks and sockets, the config folder of the key
// store, private temporary files, the fixed fallback folder and the burn staging folder.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

class FileLock;

// The lock file in a private temp folder that tells whether its process still lives.
inline constexpr const char* kTempOwnerLock = "owner.lock";

// What places are computed from; tests fill it by hand.
struct PlacesInput {
  std::string executable;                     // absolute path of the running program
  std::map<std::string, std::string> environment;
  uid_t uid = 0;
  std::string passwd_home;                    // home from the user database, used without HOME
};

class Places {
 public:
  // The places of this process, computed once from /proc/self/exe and the environment.
  // The user, state, runtime and config folders exist when this returns (when they could be made).
  static const Places& Get();
  // True once Get() has computed the places of this process.
  static bool Computed();

  // Computes places from a given input and creates the folders that must exist.
  static Places Compute(const PlacesInput& input);
  // The input of this process: /proc/self/exe, the environment, the user id.
  static PlacesInput CurrentInput();

  // Where the program's files are; only read, it may be read-only.
  const std::string& ProgramFolder() const { return program_folder_; }
  const std::string& InstallFolder() const { return install_folder_; }
  // $XDG_DATA_HOME/tunegarden (0700): options files, "temp.m3u", "play"; the main program's
  // current folder.
  const std::string& UserFolder() const { return user_folder_; }
  // XDG_MUSIC_DIR of user-dirs.dirs, else ~/Music; not made here. The default archive and
  // playlist folders are made inside it.
  const std::string& MusicFolder() const { return music_folder_; }
  const std::string& StateFolder() const { return state_folder_; }
  const std::string& RuntimeFolder() const { return runtime_folder_; }
  const std::string& ConfigFolder() const { return config_folder_; }
  // Made with mkdtemp on first use (mode 0700); empty when it cannot be made. Thread-safe.
  // It holds the lock file kTempOwnerLock, record-locked while this process lives.
  const std::string& PrivateTempFolder() const;
  // Removes the private temp folders of this user under $TMPDIR whose owner has died (their
  // owner lock is free); a folder without that lock file is left alone.
  void RemoveLeftTempFolders() const;
  const std::string& FallbackFolder() const { return fallback_folder_; }
  const std::string& BurnStagingFolder() const { return burn_staging_folder_; }

 private:
  Places() = default;

  std::string program_folder_;
  std::string install_folder_;
  std::string user_folder_;
  std::string music_folder_;
  std::string state_folder_;
  std::string runtime_folder_;
  std::string config_folder_;
  std::string fallback_folder_;
  std::string burn_staging_folder_;
  struct TempFolder {
    std::string parent;
    std::once_flag once;
    std::string path;
    std::shared_ptr<FileLock> owner;
  };
  std::shared_ptr<TempFolder> temp_;
};

// A shipped data file by name: a relative name found in the current folder (the user's
// override) gives that file, else the program folder's file when it exists there; an absolute
// name, or one found nowhere, is given back unchanged.
std::string DataFile(const std::string& name);

// Makes a folder and its missing parents (mode 0755 for parents, `mode` for the last one).
bool MakeFolders(const std::string& path, mode_t mode);

// Makes `path` (mode 0700) or accepts it when it already exists as a real folder owned by `uid`,
// then narrows its mode to 0700. False for a symbolic link, another owner or a failure.
bool MakePrivateFolder(const std::string& path, uid_t uid);

}  // namespace platform
