// platform/files/: every file the system writes goes through this room.
//
// The one output type is OutputFile: a working file ".<name>.<6 characters>.part" made with
// O_EXCL|O_NOFOLLOW|O_CLOEXEC in a folder held by its descriptor (O_DIRECTORY|O_NOFOLLOW),
// written only through the descriptor that made it (or, for a writer handed a name, the file it
// made under WriterPath(), which is then adopted and checked to be the user's own), synced in
// steps, and published whole: as a new file (never replacing anything) or as a replacement (one
// atomic rename over the older file, keeping its mode, after checking that the working name
// still names the file written; on a disk that refuses renaming onto a name, the older file is
// set aside as ".<name>.<6 characters>.kept" first and put back by a failure or the sweep), or
// under the first free name. A working folder (Holds::kFolder) is made and published the same
// way. A file the user could not write (another user's) is never removed or replaced. Every
// failure is kept as a FileFailure that names the file and carries the system's reason.
//
// What else in this room writes, renames, links or removes files:
// - output_file.cpp: the journal of working files and its sweeps (RemoveAbandonedOutputs,
//   RemoveAbandonedOutputsOf, RemoveUnfinishedOutput), the one way a file is made
//   (CreateNewFileAt), and the naming steps (NameNew, RenameNoReplaceAt) with the last resort
//   for disks without hard links or rename flags (FAT, exFAT, NTFS through FUSE, shares);
// - text_file.cpp: WriteFileAtomic (lists, options, key store, burn list, install record, menu
//   entries);
// - file_operations.cpp: the user's Copy and Move (each item an OutputFile: a working file, or a
//   working folder for a folder tree, in the copy journal), Rename, trash and permanent delete,
//   and RemoveName for the deletions the jobs make by name;
// - file_names.cpp: removing a name only while it names a given file, and what a killed writer
//   left (RemoveIfStillNames, RemoveIfAbandoned).
// Outside this room, only these touch names: locks (platform/process/presence_lock.cpp, the
// owner lock of the worker's private temporary folder in platform/places/places.cpp, which also
// makes and removes that folder), shared memory (platform/process/shared_memory.cpp), sockets
// (platform/windows/instance_channel.cpp, isoburn/rpc_socket.cpp, isoburn/automation_server.cpp).
// held_tree.cpp removes names below a held folder for the uninstaller, never through a link.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/unique_fd.h"
#include "platform/files/write_behind.h"

namespace platform {

// One failed file: the path and the system's reason ("No space left on device").
struct FileFailure {
  std::string path;
  std::string reason;
  // "reason: path", the way a box shows it; empty when nothing failed.
  std::string Text() const { return path.empty() ? std::string() : reason + ": " + path; }
};

// How the whole file takes its name.
enum class PublishAs {
  kNew,       // only where nothing stands: a name taken meanwhile fails the publish (EEXIST)
  kReplace,   // atomically over the older file (which keeps its mode for the new one)
  kFreeName,  // under the first free name of "name.ext", "name (2).ext", ... (Target() tells)
};

// Who makes the working file: the OutputFile itself (the writer then writes only through
// Descriptor()), or its writer, handed WriterPath() (it makes it with CreateWorkingFile and
// writes only through that descriptor; Adopt then takes it).
enum class Maker { kHere, kWriter };

// What the output is: one file, or a folder whose entries the writer makes below Descriptor()
// (a copied folder tree, published whole under one name).
enum class Holds { kFile, kFolder };

// One output while it is written. Caller's thread; not shared between threads.
class OutputFile {
 public:
  // Holds target's folder, lists the working file in journalFolder (made 0700 when missing; no
  // journal when empty: a later OutputFile for the same target sweeps what a killed writer
  // left) and, with Maker::kHere, makes the working file. IsOpen() is false, with Failure() set,
  // when any of it fails.
  // Holds::kFolder takes Maker::kHere and PublishAs::kNew or kFreeName.
  OutputFile(std::string target, PublishAs publish, std::string journalFolder = {},
             Maker maker = Maker::kHere, Holds holds = Holds::kFile);
  ~OutputFile();  // discards the working file unless it was published
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool IsOpen() const;
  const std::string& Target() const { return target_; }
  // The working file's path as the user sees it (journal, messages).
  const std::string& Path() const { return working_; }
  // The working file's path through the held folder ("/proc/self/fd/N/.name.XXXXXX.part"), for
  // a writer of this process that makes the file by name: never redirected by a folder swapped
  // in meanwhile.
  std::string WriterPath() const;
  // Maker::kHere: the read-write descriptor of the working file (Holds::kFolder: of the working
  // folder, for the *at calls that fill it), owned here (the writer never closes it; a library
  // that closes what it is handed gets a dup); -1 when not open.
  int Descriptor() const { return writeFd_.Get(); }
  // Maker::kWriter: takes (and locks) the file the writer made under WriterPath(). False, with
  // Failure() set and the working file given up, when the name names no regular file of this
  // user.
  bool Adopt();

  // Appends bytes through Descriptor(), handing them to the disk behind the writer (a slow disk
  // paces the writer); false on a failed write or wait, kept for Publish.
  bool Write(std::string_view bytes);
  // The writer wrote through Descriptor() (pwrite, a library) up to written bytes from the
  // start: hand them to the disk as Write does. False on a failed wait, kept for Publish.
  bool Wrote(off_t written);

  // The published file gets this mode, in place of the older file's (or the umask's).
  void SetMode(mode_t mode) { mode_ = mode; }

  // Syncs the working file in bounded steps (between() after each, for a status beat), then
  // publishes it under Target() as asked. False, with Failure() set, the working file gone and
  // the target as it was, when a write, wait, sync, check, naming or close failed, when the
  // file was replaced under its working name, when a writer-made file is empty, or (kReplace)
  // when the target is a folder or a file this user could not write.
  bool Publish(const std::function<void()>& between = {});
  // Removes the working file (while its name still names it); its journal entry goes once the
  // working name is gone (a disk that went away keeps it for the sweep after it is back). The
  // target stays as it was.
  void Discard();
  // The working name stays beside the published name (one file, two names), and the file stays
  // locked and journalled, until DropWorkingName, so that outputs published one after another
  // (an image's BIN, then its CUE) are known as unfinished after a kill between them
  // (RemoveUnfinishedOutput; on a disk without hard links the working name is gone with the
  // publish, and the lock alone tells a live writer).
  void KeepWorkingName() { keepWorkingName_ = true; }
  // Removes the working name kept, while it names the published file; lets the file go.
  void DropWorkingName();
  // What failed, naming the file (the target, or the working file when it could not be made).
  const FileFailure& Failure() const { return failure_; }

 private:
  bool Fail(const std::string& path, int error);
  bool Fail(const std::string& path, std::string reason);
  bool List(const std::string& journalFolder);
  bool MakeHere();
  bool MakeFolderHere();
  void Forget();             // closes everything; the journal entry goes once the part is gone
  bool WorkingGone() const;  // the working name names no file of this output any more
  UniqueFd FileToName() const;  // a descriptor of the file Publish names
  int SyncFile(int file, const std::function<void()>& between) const;  // 0 or the errno
  int NameFile(int file);    // 0 or the errno of the naming
  int ReplaceOlder(int file, const struct stat& old);  // 0 or the errno
  int ReplaceStepwise(int file);                       // 0 or the errno
  void ChooseFreeName(int attempt);

  std::string target_, name_, wanted_, working_, workingName_, entry_;
  PublishAs publish_;
  Holds holds_ = Holds::kFile;
  UniqueFd folderFd_;
  UniqueFd lockFd_;   // holds the lock and the file; read-only, so no close of it can lose data
  UniqueFd writeFd_;  // a description of its own, so that the lock's sync still sees every error
  off_t written_ = 0;
  int keptError_ = 0;  // a failed write or wait, told by Publish
  std::optional<WriteBehind> behind_;
  std::optional<mode_t> mode_;
  struct stat published_ {};
  bool keepWorkingName_ = false;
  bool publishedKept_ = false;  // published with its working name kept, still locked
  bool awaitsWriter_ = false;
  bool adopted_ = false;
  FileFailure failure_;
};

// The output of a library handed a name to write (the decoder, the encoder, the stand-in of
// the outside encoder): a caller's working file (a name of the form of a working file, an
// OutputFile awaiting its writer) is made under that very name; any other name is an
// OutputFile of its own, published as a replacement by Finish, while something there that is
// no regular file makes nothing. Written only through Descriptor(). Caller's thread.
class NamedOutput {
 public:
  explicit NamedOutput(std::string name);
  ~NamedOutput();  // closes; an output of its own not finished goes
  NamedOutput(const NamedOutput&) = delete;
  NamedOutput& operator=(const NamedOutput&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // The file holds written bytes from its start: handed to the disk behind the writer. False
  // once a wait failed.
  bool Wrote(off_t written);
  // Syncs (in steps, between() after each), closes and, for an output of its own, publishes.
  // False, with the file gone, when any of it failed.
  bool Finish(const std::function<void()>& between = {});
  // Gives the output up: removed while its name still names it.
  void Remove();
  const FileFailure& Failure() const { return failure_; }

 private:
  std::string name_;
  std::unique_ptr<OutputFile> own_;
  int fd_ = -1;  // made_fd_'s, or the own output's Descriptor()
  UniqueFd made_fd_;  // the caller's working file, made here
  struct stat made_ {};
  std::optional<WriteBehind> behind_;  // of the caller's working file
  FileFailure failure_;
};

// Makes the file name in the folder dir anew (O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC with access,
// O_WRONLY or O_RDWR): the one way a file is made here. -1 with errno.
int CreateNewFileAt(int dir, const std::string& name, int access = O_WRONLY, mode_t mode = 0666);

// The writer's side of Maker::kWriter: makes the file at path (WriterPath() of an OutputFile),
// O_WRONLY|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, mode 0666 before the umask. -1 with errno.
int CreateWorkingFile(const std::string& path);

// A file that a reader follows while it is written, so that it never has a working name (the
// worker's temporary WAV that the encoder streams, in the worker's private folder): made anew
// at path, O_EXCL|O_NOFOLLOW|O_CLOEXEC, after a regular file of the user's own there is
// removed; anything else there fails. -1 with errno.
int CreateFollowedFile(const std::string& path);

// True when name (without folder) has the form of a working file.
bool IsWorkingName(const std::string& name);

// The part of a working name taken from the target's name: no longer than the target's name
// (but for short names), so that the working name fits wherever the target's name fits.
std::string WorkingStem(const std::string& name);

// Removes the working files (and working folders) listed in journalFolder whose writer has
// gone, with their entries; files still held by a live writer stay, and an entry whose part is
// still there (a folder away on an unmounted stick, a share that is gone) stays until the part
// is gone. Only names of the form of a working file are removed. An older file a killed replace
// had set aside goes back under its name when that name is free.
void RemoveAbandonedOutputs(const std::string& journalFolder);

// Removes the journal folder once it lists nothing (a writer's last act); a folder that still
// lists an entry stays for the next sweep.
void RemoveJournalIfEmpty(const std::string& journalFolder);

// Removes target and its working file when both name one file of this user whose writer is
// gone: an output published with KeepWorkingName whose writer was killed before it dropped
// that name. True when it did.
bool RemoveUnfinishedOutput(const std::string& target);

// Removes the working files of target that no live writer holds (those of writers without a
// journal that were killed).
void RemoveAbandonedOutputsOf(const std::string& target);

// Naming steps shared by OutputFile and the user's Copy and Move, relative to held folders.
// Each goes through the last resort for disks without hard links or rename flags in one place.
// 0 or the errno of the failure.
//
// Gives the file open at fd the name `to` in toDir, never replacing anything: a link made
// through the descriptor, else (no hard links) a no-replace rename of `from` in fromDir after
// checking that it still names fd's file.
int NameNew(int fd, int fromDir, const std::string& from, int toDir, const std::string& to);
// Renames from to to, never replacing anything (a folder or any file): renameat2 with
// RENAME_NOREPLACE, else a look at `to` and a plain rename.
int RenameNoReplaceAt(int fromDir, const std::string& from, int toDir, const std::string& to);

// fchmod that a file system without modes (FAT through FUSE) may refuse: true when set or not
// supported there; false with errno for any other failure.
bool ChangeModeWherePossible(int fd, mode_t mode);

}  // namespace platform
