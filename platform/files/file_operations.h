// The file operations the user's commands make on the music archive and the playlist folders:
// the freedesktop trash, copy and move that rename on a collision, rename that never replaces,
// and permanent deletion. None of them ever overwrites an existing file. Any one thread (the
// commands run them on a thread of their own and follow a FileProgress); no dialogs here: each
// gives what went wrong so that the caller can say it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/output_file.h"

namespace platform {

// How far one operation has come, and the wish to stop it: written by the thread that runs the
// operation, read and cancelled by the one that shows it. Thread-safe.
class FileProgress {
 public:
  struct Snapshot {
    std::string name;    // the item worked on now (its last path element)
    uint64_t done = 0;   // bytes (copy, move) or items (trash, delete) done
    uint64_t total = 0;  // of that many; 0 while still counting
    bool bytes = false;  // done and total count bytes
  };
  Snapshot Read() const;
  // The operation stops at its next chunk or item; what it finished stays, the item it was
  // working on is left as it was before.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }

  // The operation's side.
  void SetTotal(uint64_t total, bool bytes);
  void Begin(const std::string& path);
  void Add(uint64_t amount);

 private:
  mutable std::mutex mutex_;
  Snapshot now_;
  std::atomic<bool> cancelled_{false};
};


// Renames without replacing: fails (EEXIST) when the new name is taken. Gives "" on success,
// else the reason.
std::string RenameNoReplace(const std::string& from, const std::string& to);

// Moves each path to the user's trash: the home trash ($XDG_DATA_HOME/Trash) when the item is
// on its file system, else the volume's own "$topdir/.Trash-$uid". Each item is written with its
// ".trashinfo" first; an item that cannot be trashed stays where it was. A cancel stops before
// the next item.
std::vector<FileFailure> MoveToTrash(const std::vector<std::string>& paths,
                                     FileProgress* progress = nullptr);

// Deletes each path for good (folders with everything below them, links not followed). A cancel
// stops before the next item.
std::vector<FileFailure> DeleteForGood(const std::vector<std::string>& paths,
                                       FileProgress* progress = nullptr);

// Copies (or moves) each path into the folder. A name that is taken there gets " (2)", " (3)"...
// before its extension; a folder is never copied or moved into itself. Each copy is an output
// (OutputFile: a working file, or a working folder for a folder tree) written in chunks beside
// the target, synced, and only then given its name; a move across file systems removes the
// original only after that. With a journal folder each copy is listed there, so that
// RemoveAbandonedOutputs (at the next start, and first thing here) finds what a killed copy
// left, as it does for every writer; without one, the next copy of the same name removes it. A cancel leaves no trace of the item being
// copied.
std::vector<FileFailure> CopyInto(const std::vector<std::string>& paths,
                                  const std::string& folder, bool move,
                                  FileProgress* progress = nullptr,
                                  const std::string& journalFolder = "");

// Removes the file, link (itself) or empty folder at path: the deletions made by name that the
// jobs ask for (a temporary file, a track's file). True when nothing is left there.
bool RemoveName(const std::string& path);

// The path itself when nothing exists there, else "name (2).ext", "name (3).ext"...
std::string FreeNameFor(const std::string& path);

}  // namespace platform
