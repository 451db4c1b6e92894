// Named shared memory with the lifetime of a Windows file mapping: the first process to join
// finds a zeroed block, and the block is gone once the last process has left (or died).
// Membership is a shared flock on a companion file in the runtime folder; joining and leaving
// are serialised by a second, exclusive lock file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace platform {

class FileLock;

// Why a block could not be joined.
struct JoinProblem {
  enum class Kind {
    None,
    TakenByAnotherUser,  // a block of that name belongs to another user: it is never used
    ChangedFromOutside,  // a joined block is gone or too small
    CannotMake,          // the system refused to make or map it (reason says why)
  };
  Kind kind = Kind::None;
  std::string file;    // the block's file ("/dev/shm/<name>")
  std::string owner;   // the user who owns that file, when it exists
  std::string reason;  // the system's words, for CannotMake
};

class SharedMemory {
 public:
  // Joins (creating when nobody holds it) the block `name` ("/word") of `size` bytes, with the
  // lock files in `lock_folder`; null when it cannot be created, opened, checked or mapped,
  // with the reason in *problem when given. Only a block of this process's user is joined or
  // replaced; another user's is left as it is.
  static std::unique_ptr<SharedMemory> Join(const std::string& name, size_t size,
                                            const std::string& lock_folder,
                                            JoinProblem* problem = nullptr);
  // The same with the lock files in the runtime folder.
  static std::unique_ptr<SharedMemory> Join(const std::string& name, size_t size,
                                            JoinProblem* problem = nullptr);
  // The same, taking only a block that `owner` owns (tests play another user with it).
  static std::unique_ptr<SharedMemory> JoinOwnedBy(const std::string& name, size_t size,
                                                   const std::string& lock_folder, uid_t owner,
                                                   JoinProblem* problem);

  // The channel's name: TUNEGARDEN_KOM_NAME when set, else ChannelNameIn(the runtime folder);
  // always one leading '/' and no other.
  static std::string ChannelName();
  // "/ZRT_KOMXM-<uid>-<8 hex digits of the folder's path>": the channel of the programs whose
  // locks live in runtime_folder.
  static std::string ChannelNameIn(const std::string& runtime_folder);
  // Turns any text into a valid POSIX shared-memory name.
  static std::string PosixName(const std::string& text);

  // Removes every block with lock files in `lock_folder` that no living process has joined,
  // with its lock files: what processes killed as the last of their block left behind.
  static void RemoveLeftBlocks(const std::string& lock_folder);

  // Leaves: unmaps, and removes the block and its lock files when no other process is joined.
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  char* Data() const { return data_; }
  size_t Size() const { return size_; }
  // True when this process was the first to join (and found the block zeroed).
  bool CreatedFresh() const { return created_fresh_; }

 private:
  SharedMemory() = default;

  std::string name_;
  std::string lock_folder_;
  char* data_ = nullptr;
  size_t size_ = 0;
  bool created_fresh_ = false;
  std::unique_ptr<FileLock> membership_;
};

// A bell in a shared block: a word that writers change and then ring, and that a reader in any
// process can wait on without polling.
// Blocks while *word still holds expected, at most ms (below 0: no limit), until a ring, a spurious
// wake or the time runs out; the caller reads the word again. Returns at once for an unmapped word.
void WaitWhileWordIs(const int32_t* word, int32_t expected, int ms);
// Wakes every process and thread waiting on word.
void RingWord(int32_t* word);

}  // namespace platform
