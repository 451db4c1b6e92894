// The file operations the user's commands make on the music archive and the playlist folders:
// the freedesktop trash, copy and move that rename on a collision, rename that never replaces,
// and permanent deletion. None of them ever overwrites an existing file. Main thread; no
// dialogs here: each gives what went wrong so that the caller can say it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// One failed item of an operation: the path and the system's reason.
struct FileFailure {
  std::string path;
  std::string reason;
};

// Renames without replacing: fails (EEXIST) when the new name is taken. Gives "" on success,
// else the reason.
std::string RenameNoReplace(const std::string& from, const std::string& to);

// Moves each path to the user's trash: the home trash ($XDG_DATA_HOME/Trash) when the item is
// on its file system, else the volume's own "$topdir/.Trash-$uid". Each item is written with its
// ".trashinfo" first; an item that cannot be trashed stays where it was.
std::vector<FileFailure> MoveToTrash(const std::vector<std::string>& paths);

// Deletes each path for good (folders with everything below them, links not followed).
std::vector<FileFailure> DeleteForGood(const std::vector<std::string>& paths);

// Copies (or moves) each path into the folder. A name that is taken there gets " (2)", " (3)"...
// before its extension; a folder is never copied or moved into itself. A move across file
// systems copies, then deletes the source only once the copy is whole.
std::vector<FileFailure> CopyInto(const std::vector<std::string>& paths,
                                  const std::string& folder, bool move);

// The path itself when nothing exists there, else "name (2).ext", "name (3).ext"...
std::string FreeNameFor(const std::string& path);

}  // namespace platform
