#include "platform/process/shared_memory.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string_view>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"
#include "platform/places/places.h"
#include "platform/files/file_lock.h"
#include "platform/process/presence_lock.h"

namespace platform {
namespace {

std::string GatePath(const std::string& folder, const std::string& name) {
  return PresenceLock::LockPath(folder, name.substr(1) + ".gate");
}

std::string MembersPath(const std::string& folder, const std::string& name) {
  return PresenceLock::LockPath(folder, name.substr(1) + ".members");
}

std::string BlockFile(const std::string& name) { return "/dev/shm" + name; }

std::string UserName(uid_t uid) {
  passwd entry {};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return "#" + std::to_string(uid);
}

void Report(JoinProblem* problem, JoinProblem::Kind kind, const std::string& name, int error = 0) {
  if (!problem) return;
  problem->kind = kind;
  problem->file = BlockFile(name);
  struct stat st {};
  problem->owner = ::stat(problem->file.c_str(), &st) == 0 ? UserName(st.st_uid) : std::string();
  problem->reason = error ? std::strerror(error) : "";
}

// A joined block that is missing or too small was changed from outside: mapping it would fault
// at the first touch past its end, so it is refused and the user told what to do.
bool JoinedBlockFits(const std::string& name, int fd, size_t size) {
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) >= size)) return true;
  std::string what = fd < 0 ? std::string(" is gone")
                            : " holds " + std::to_string(st.st_size) + " bytes, fewer than the " +
                                  std::to_string(size) + " it needs";
  // Every channel call tries to join again: the same complaint is made once.
  static std::mutex toldMutex;
  static std::string told;
  std::lock_guard<std::mutex> lock(toldMutex);
  if (told == name + what) return false;
  told = name + what;
  std::cerr << "tunegarden: the shared channel " << name << what
            << " while other programs use it; it was changed from outside. Close every "
               "tunegarden program, then start again."
            << std::endl;
  return false;
}

// True when no block of that name exists, or it is `owner`'s: only then may a first joiner
// replace it.
bool FreeToReplace(const std::string& name, uid_t owner) {
  struct stat st {};
  return ::stat(BlockFile(name).c_str(), &st) != 0 || st.st_uid == owner;
}

// Opens the block; a fresh one is made anew (so it reads as zeros), a joined one must be
// `owner`'s and whole.
int OpenBlock(const std::string& name, size_t size, bool fresh, uid_t owner,
              JoinProblem* problem) {
  UniqueFd fd;
  if (fresh) {
    if (!FreeToReplace(name, owner)) {
      Report(problem, JoinProblem::Kind::TakenByAnotherUser, name);
      return -1;
    }
    ::shm_unlink(name.c_str());  // a block left by processes that died without leaving
    fd.Reset(::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  } else {
    fd.Reset(::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0600));
    if (!JoinedBlockFits(name, fd.Get(), size)) {
      Report(problem, JoinProblem::Kind::ChangedFromOutside, name);
      return -1;
    }
  }
  if (!fd) {
    const int error = errno;
    Report(problem,
           FreeToReplace(name, owner) ? JoinProblem::Kind::CannotMake
                                      : JoinProblem::Kind::TakenByAnotherUser,
           name, error);
    return -1;
  }
  struct stat st {};
  bool ok = ::fstat(fd.Get(), &st) == 0 && st.st_uid == owner;
  if (!ok) Report(problem, JoinProblem::Kind::TakenByAnotherUser, name);
  if (ok && fresh && ::ftruncate(fd.Get(), size) != 0) {
    ok = false;
    Report(problem, JoinProblem::Kind::CannotMake, name, errno);
  }
  if (!ok) return -1;
  return fd.Release();
}

// Both held exclusively: lockers waiting on them move to new files.
void RemoveLockFiles(FileLock& members, FileLock& gate) {
  members.RemoveWhileHeld();
  gate.RemoveWhileHeld();
}

// Under the gate: when nobody is a member any more, removes the block (when it is ours) and its
// lock files.
void RemoveWhenNoMember(const std::string& folder, const std::string& name, FileLock& gate) {
  FileLock members(MembersPath(folder, name), FileLock::Open::ExistingOnly);
  if (!members.TryLock(FileLock::Mode::Exclusive)) return;
  if (FreeToReplace(name, ::geteuid())) ::shm_unlink(name.c_str());
  RemoveLockFiles(members, gate);
}

}  // namespace

std::string SharedMemory::PosixName(const std::string& text) {
  std::string name = "/";
  for (char c : text) {
    if (c == '/') {
      if (name.size() > 1) name.push_back('_');
    } else if (c != '\0') {
      name.push_back(c);
    }
  }
  if (name.size() == 1) name += "_";
  return name;
}

std::string SharedMemory::ChannelName() {
  const char* custom = std::getenv("TUNEGARDEN_KOM_NAME");
  if (custom && *custom) return PosixName(custom);
  return ChannelNameIn(Places::Get().RuntimeFolder());
}

// The block is named after the runtime folder that holds its locks: a program (or a test) with
// another runtime folder has a channel of its own and never counts itself into, or removes, the
// block of a program it cannot see the locks of.
std::string SharedMemory::ChannelNameIn(const std::string& runtime_folder) {
  uint32_t hash = 2166136261u;  // FNV-1a: the same in every build of the program and its worker
  for (unsigned char c : runtime_folder) hash = (hash ^ c) * 16777619u;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", hash);
  return "/ZRT_KOMXM-" + std::to_string(::getuid()) + "-" + tag;
}

std::unique_ptr<SharedMemory> SharedMemory::Join(const std::string& name, size_t size,
                                                 JoinProblem* problem) {
  return Join(name, size, Places::Get().RuntimeFolder(), problem);
}

std::unique_ptr<SharedMemory> SharedMemory::Join(const std::string& name, size_t size,
                                                 const std::string& lock_folder,
                                                 JoinProblem* problem) {
  return JoinOwnedBy(name, size, lock_folder, ::geteuid(), problem);
}

std::unique_ptr<SharedMemory> SharedMemory::JoinOwnedBy(const std::string& raw_name, size_t size,
                                                        const std::string& lock_folder,
                                                        uid_t owner, JoinProblem* problem) {
  if (problem) *problem = {};
  std::string name = PosixName(raw_name);
  FileLock gate(GatePath(lock_folder, name));
  if (size == 0 || !gate.Lock(FileLock::Mode::Exclusive)) {
    Report(problem, JoinProblem::Kind::CannotMake, name, errno);
    return nullptr;
  }

  auto members = std::make_unique<FileLock>(MembersPath(lock_folder, name));
  if (!members->IsOpen()) {
    Report(problem, JoinProblem::Kind::CannotMake, name, errno);
    return nullptr;
  }
  // Nobody else is a member when the exclusive lock is free: this process comes first.
  bool fresh = members->TryLock(FileLock::Mode::Exclusive);
  UniqueFd fd(OpenBlock(name, size, fresh, owner, problem));
  if (!fd) {
    // A first joiner leaves no lock files behind for a block it could not make.
    if (fresh) RemoveLockFiles(*members, gate);
    return nullptr;
  }
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
  const int mapError = errno;
  fd.Reset();
  if (data == MAP_FAILED) {
    Report(problem, JoinProblem::Kind::CannotMake, name, mapError);
    if (fresh) {
      ::shm_unlink(name.c_str());
      RemoveLockFiles(*members, gate);
    }
    return nullptr;
  }
  // Under the gate nobody can slip in between giving up the exclusive lock and taking the shared.
  if (fresh) {
    members->Store(name);  // so that the block can be found again when all its members died
    members->Unlock();
  }
  if (!members->Lock(FileLock::Mode::Shared)) {
    Report(problem, JoinProblem::Kind::CannotMake, name, errno);
    ::munmap(data, size);
    return nullptr;
  }

  std::unique_ptr<SharedMemory> memory(new SharedMemory);
  memory->name_ = name;
  memory->lock_folder_ = lock_folder;
  memory->data_ = static_cast<char*>(data);
  memory->size_ = size;
  memory->created_fresh_ = fresh;
  memory->membership_ = std::move(members);
  return memory;
}

void SharedMemory::RemoveLeftBlocks(const std::string& lock_folder) {
  static constexpr std::string_view kMembersEnd = ".members.lock";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(lock_folder, error)) {
    const std::string file = entry.path().filename().string();
    if (!file.ends_with(kMembersEnd) || !entry.is_regular_file(error)) continue;
    const std::string name =
        FileLock(entry.path().string(), FileLock::Open::ExistingOnly).Content();
    // The content must name the block whose lock file this is, and nothing else.
    if (name.empty() || PosixName(name) != name ||
        MembersPath(lock_folder, name) != entry.path().string())
      continue;
    FileLock gate(GatePath(lock_folder, name));
    if (gate.Lock(FileLock::Mode::Exclusive)) RemoveWhenNoMember(lock_folder, name, gate);
  }
}

SharedMemory::~SharedMemory() {
  FileLock gate(GatePath(lock_folder_, name_));
  gate.Lock(FileLock::Mode::Exclusive);
  ::munmap(data_, size_);
  membership_.reset();  // drops this process's shared lock
  RemoveWhenNoMember(lock_folder_, name_, gate);
}

// A shared (not process-private) futex: the kernel keys it by the block's page, so waiters and
// ringers in other processes meet.
void WaitWhileWordIs(const int32_t* word, int32_t expected, int ms) {
  timespec limit{ms / 1000, (ms % 1000) * 1000000L};
  ::syscall(SYS_futex, word, FUTEX_WAIT, expected, ms < 0 ? nullptr : &limit, nullptr, 0);
}

void RingWord(int32_t* word) { ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

}  // namespace platform
