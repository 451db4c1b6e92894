// The file commands: Delete, Copy, Move, Rename, NewFolder and NewSubFolder. Each asks its
// source control for the items, changes the disk without ever losing the user's data (the
// trash, renaming on a collision, a rename that never replaces), says what failed, and makes
// the controls concerned reload. Delete, Copy and Move run on a thread of their own under a
// progress window, while the program's windows keep answering.
#include "commands/file_operations.h"

#include <sys/stat.h>

#include <exception>
#include <functional>

#include "browsers/path_utils.h"
#include "ui/wait_cursor.h"
#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "engine/texte.h"
#include "platform/files/folders.h"
#include "platform/files/file_operations.h"
#include "platform/places/places.h"
#include "playlists/current_playlist.h"
#include "ui/run_with_progress.h"
#include "ui/native_window.h"

namespace commands {

namespace {

bool ShiftFromWindowSystem() {
  platform::WindowSystem* system = platform::WindowSystem::Current();
  return system && (system->ModifiersHeld() & platform::kShiftHeld);
}

void Reload(engine::Control& control, const std::string& type, const std::string& name,
            const std::string& how = "reload.0") {
  control.engine->Set(type, name, "Visible", how);
}

// One box for every item that failed, with the system's reasons.
void ReportFailures(engine::Control& control, const std::vector<platform::FileFailure>& failures) {
  if (failures.empty()) return;
  std::string text;
  for (const platform::FileFailure& failure : failures)
    text += failure.path + ": " + failure.reason + "\n";
  engine::ShowTextMessage(*control.engine, "FileOperationError", engine::box::kOk, text);
}

// The progress windows' titles, as the desktop's file operations name them.
constexpr const char* kCopyTitle = "Copy";
constexpr const char* kMoveTitle = "Move";
constexpr const char* kDeleteTitle = "Delete";

using Operation = std::function<std::vector<platform::FileFailure>(platform::FileProgress&)>;

platform::WindowId OwnWindow(engine::Control& control) {
  engine::Control* window = control.GetWindow();
  ui::NativeWindow* native = window ? ui::NativeWindowOf(*window) : nullptr;
  return native ? native->Handle() : 0;
}

// Runs the operation beside the windows under a progress window titled `title`, over the
// control's window; gives the failures once it has ended. A folder that changed under the walk
// is one failure more.
std::vector<platform::FileFailure> RunFileOperation(engine::Control& control, const char* title,
                                               const Operation& operation) {
  platform::FileProgress progress;
  std::vector<platform::FileFailure> failures;
  ui::RunWithProgress(title, progress, OwnWindow(control), [&] {
    try {
      failures = operation(progress);
    } catch (const std::exception& error) {
      failures.push_back({title, error.what()});
    }
  });
  return failures;
}

std::vector<std::string> Normalised(const std::vector<std::string>& items) {
  std::vector<std::string> paths;
  for (const std::string& item : items) paths.push_back(browsers::NormalisePath(item));
  return paths;
}

// The working folder of the tree the source is, or the folder that holds it (the playlist
// tree shows that one as its first row), compared without trailing separators.
bool IsProtectedRoot(engine::Control& control, const std::string& sourceType,
                     const std::string& item) {
  std::string working;
  if (sourceType == "PlaylistTree")
    working = control.engine->Get("PlaylistTree", "C_Playlist", "WorkingPath");
  else if (sourceType == "ArchivTree")
    working = control.engine->Get("ArchivTree", "C_Archiv", "WorkingPath");
  auto trimmed = [](std::string path) {
    path = browsers::NormalisePath(path);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  if (working.empty()) return false;
  const std::string path = trimmed(item), kept = trimmed(working);
  return path == kept || path == kept.substr(0, kept.rfind('/'));
}

// Runs the modal text edit at (x, y) with the proposed text; gives what the user typed ("" when
// cancelled).
std::string AskName(engine::Control& control, const std::string& label, int32_t x, int32_t y,
                    const std::string& proposed, bool withLabel) {
  engine::ControlEngine& engine = *control.engine;
  if (withLabel) engine.Set("TextEdit", "TE_TextEdit", "Label", label);
  engine.Set("TextEdit", "TE_TextEdit", "X", std::to_string(x));
  engine.Set("TextEdit", "TE_TextEdit", "Y", std::to_string(y));
  // No proposal, no edit: the engine drops a set without a value, and the last input's text
  // must never be taken for a new one.
  if (proposed.empty()) return "";
  engine.FindOrCreate("TextEdit", "TE_TextEdit").Set("Text", "");
  // The box stays inside the list whose name it edits.
  auto sourceInt = [&](const char* attribute) {
    return engine::ParseLeadingInt(engine.Get(control.sourceType, control.sourceName, attribute));
  };
  const int32_t left = sourceInt("X"), width = sourceInt("Width");
  if (width > 0) {
    engine.Set("TextEdit", "TE_TextEdit", "Left", std::to_string(left));
    engine.Set("TextEdit", "TE_TextEdit", "Right", std::to_string(left + width));
  }
  // The edit runs inside this set; a cancelled one leaves Text empty.
  engine.Set("TextEdit", "TE_TextEdit", "Get", proposed);
  return engine.Get("TextEdit", "TE_TextEdit", "Text");
}

// The pointer's height in the client area of the control's window; 0 when unknown.
int32_t PointerYInWindow(engine::Control& control) {
  platform::WindowSystem* system = platform::WindowSystem::Current();
  engine::Control* window = control.GetWindow();
  ui::NativeWindow* native = window ? ui::NativeWindowOf(*window) : nullptr;
  int x = 0, y = 0;
  if (!system || !native || !system->CursorPosition(x, y)) return 0;
  system->ScreenToClient(native->Handle(), x, y);
  return y;
}

// Makes the working folder of the source's tree again when it was just renamed away.
void KeepWorkingFolder(engine::Control& control, const std::string& sourceType,
                       const std::string& oldPath) {
  if (sourceType != "ArchivTree" && sourceType != "PlaylistTree") return;
  const std::string name = sourceType == "ArchivTree" ? "C_Archiv" : "C_Playlist";
  const std::string working =
      browsers::NormalisePath(control.engine->Get(sourceType, name, "WorkingPath"));
  if (!working.empty() && working == oldPath) platform::MakeFolder(working);
}

}  // namespace

bool (*ShiftKeyHeld)() = &ShiftFromWindowSystem;

std::string CopyJournalFolder() {
  return platform::Places::Computed() ? platform::Places::Get().StateFolder() + "/copies" : "";
}

void RemoveCopiesLeftByEarlierRuns() {
  platform::RemoveAbandonedOutputs(platform::Places::Get().StateFolder() + "/copies");
}

bool PlayerCommand::OnDelete(engine::Control& control, const std::string&,
                             const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  const std::vector<std::string> items = self.GetDragItems(value, "Delete");
  if (items.empty()) return true;
  const std::string sourceType = self.sourceType, sourceName = self.sourceName;
  if (sourceType == "PlaylistFileLister") {
    // Entries of the current playlist go; the music files stay.
    for (const std::string& item : items) playlists::CurrentPlaylist::Remove(item);
    Reload(self, sourceType, sourceName);
    return true;
  }
  std::vector<std::string> paths;
  for (const std::string& item : items)
    if (!IsProtectedRoot(self, sourceType, item)) paths.push_back(browsers::NormalisePath(item));
  if (paths.empty()) return false;
  if (ShiftKeyHeld()) {
    const std::string what = paths.size() == 1 ? paths.front()
                                               : std::to_string(paths.size()) + " items";
    if (engine::ShowTextMessage(*self.engine, "DeleteForGood", engine::box::kYesNo, what) ==
        engine::box::kAnswerYes)
      ReportFailures(self, RunFileOperation(self, kDeleteTitle, [&](platform::FileProgress& progress) {
                       return platform::DeleteForGood(paths, &progress);
                     }));
  } else {
    ReportFailures(self, RunFileOperation(self, kDeleteTitle, [&](platform::FileProgress& progress) {
                     return platform::MoveToTrash(paths, &progress);
                   }));
  }
  Reload(self, sourceType, sourceName);
  return true;
}

bool PlayerCommand::OnCopy(engine::Control& control, const std::string&,
                           const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  const std::vector<std::string> items = self.GetDragItems(value, "Copy");
  if (items.empty()) return true;
  const std::string target =
      self.targetName.empty() ? "" : self.QueryByName(self.targetName, "DragDrop", "FullPath");
  if (target.empty()) return true;
  const std::string sourceType = self.sourceType, sourceName = self.sourceName;
  const std::string targetType = self.targetType, targetName = self.targetName;
  const bool move = ShiftKeyHeld();
  const std::vector<std::string> paths = Normalised(items);
  const std::string folder = browsers::NormalisePath(target);
  ReportFailures(self, RunFileOperation(self, move ? kMoveTitle : kCopyTitle,
                                   [&](platform::FileProgress& progress) {
                                     return platform::CopyInto(paths, folder, move, &progress,
                                                               CopyJournalFolder());
                                   }));
  Reload(self, sourceType, sourceName);
  Reload(self, targetType, targetName);
  return true;
}

bool PlayerCommand::OnMove(engine::Control& control, const std::string&,
                           const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  const std::vector<std::string> items = self.GetDragItems(value, "Move");
  if (items.empty()) return true;
  const std::string targetType = self.targetType, targetName = self.targetName;
  const std::string target = self.engine->Get(targetType, targetName, "CommandTarget");
  if (target.empty()) return true;
  const std::vector<std::string> paths = Normalised(items);
  const std::string folder = browsers::NormalisePath(target);
  ReportFailures(self, RunFileOperation(self, kMoveTitle, [&](platform::FileProgress& progress) {
                   return platform::CopyInto(paths, folder, true, &progress, CopyJournalFolder());
                 }));
  Reload(self, targetType, targetName);
  return true;
}

bool PlayerCommand::OnRename(engine::Control& control, const std::string&,
                             const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  if (!self.ResolveSource(value, "Rename")) return false;
  const std::string sourceType = self.sourceType, sourceName = self.sourceName;
  const std::string yText = self.QueryByName(sourceName, "DragDrop", "Y.0");
  if (yText.empty()) return false;
  std::string xText = self.QueryByName(sourceName, "DragDrop", "X.0");
  if (xText.empty()) xText = self.engine->Get(sourceType, sourceName, "X");
  auto ask = [&](const char* attribute) {
    return self.Query(sourceType, sourceName, "DragDrop", attribute);
  };
  const std::string oldPath = ask("FullPath.0"), name = ask("Name.0"), kind = ask("Typ.0");
  const std::string extension = ask("Extension.0");
  std::string label, proposed;
  if (kind == "File") {
    label = self.GetPath("Text.RenameFile");
    proposed = extension == "m3u" ? name : ask("Text.0");
  } else if (kind == "Folder") {
    label = self.GetPath("Text.RenameFolder");
    proposed = name;
  }
  const std::string typed =
      AskName(self, label, engine::ParseLeadingInt(xText), engine::ParseLeadingInt(yText),
              proposed, true);
  if (typed.empty() || typed == proposed) return false;

  const std::string from = browsers::NormalisePath(oldPath);
  std::string folder, oldName;
  browsers::SplitPath(from, folder, oldName);
  // The user edits the name without its extension; a typed separator never moves the item.
  std::string to = folder + "/" + browsers::SanitiseFileName(browsers::NormalisePath(typed));
  if (kind == "File" && !extension.empty()) to += "." + extension;
  {
    ui::WaitCursor wait;
    if (!platform::RenameNoReplace(from, to).empty()) {
      // A taken name is the refusal met most: the message says so, by the two names.
      struct stat taken {};
      std::string newFolder, newName;
      browsers::SplitPath(to, newFolder, newName);
      if (::lstat(to.c_str(), &taken) == 0)
        engine::ShowTextMessage(*self.engine, "RenameExists", engine::box::kOk, oldName, newName);
      else
        engine::ShowTextMessage(*self.engine, "RenameError", engine::box::kOk, from);
    }
  }
  KeepWorkingFolder(self, sourceType, from);
  Reload(self, sourceType, sourceName);
  return true;
}

bool PlayerCommand::OnNewFolder(engine::Control& control, const std::string&,
                                const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  self.newSubFolder = false;
  return CreateFolder(self, value);
}

bool PlayerCommand::OnNewSubFolder(engine::Control& control, const std::string&,
                                   const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  self.newSubFolder = true;
  return CreateFolder(self, value);
}

bool PlayerCommand::CreateFolder(PlayerCommand& self, const std::string& value) {
  if (!self.ResolveSource(value, self.newSubFolder ? "NewSubFolder" : "NewFolder")) return false;
  const std::string sourceType = self.sourceType, sourceName = self.sourceName;
  auto position = [&](const char* query, const char* own) {
    std::string text = self.QueryByName(sourceName, "DragDrop", query);
    if (text.empty()) text = self.engine->Get(sourceType, sourceName, own);
    return engine::ParseLeadingInt(text);
  };
  int32_t y = position("Y.0", "Y"), x = position("X.0", "X");
  std::string parent, reload = "reload.0";
  if (self.newSubFolder) {
    parent = self.Query(sourceType, sourceName, "DragDrop", "FullPath.0");
  } else {
    parent = self.Query(sourceType, sourceName, "DragDrop", "Current.0");
    reload = "reload";
    engine::Control* source = self.engine->Find(sourceName);
    x = source ? source->x : 0;
    y = PointerYInWindow(self);
  }
  parent = browsers::NormalisePath(parent);
  // Without a folder to put it in there is nothing to make.
  if (parent.empty()) return false;
  const std::string typed = AskName(self, "", x, y, self.GetPath("Text.NewFolder"), false);
  if (typed.empty()) return false;
  const std::string folder =
      browsers::NormalisePath(parent + "/" + browsers::SanitiseFileName(typed));
  {
    ui::WaitCursor wait;
    if (const int error = platform::MakeNewFolder(folder); error != 0)
      engine::ShowTextMessage(*self.engine, "NewFolderError", engine::box::kOk, folder,
                              platform::ReasonText(error));
  }
  Reload(self, sourceType, sourceName, reload);
  return true;
}

}  // namespace commands
