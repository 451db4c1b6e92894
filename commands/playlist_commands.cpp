// The playlist and archive-folder commands: NewPlaylist, ResetPlaylist, CheckSavePlaylist,
// SavePlaylist and SetArchiv, and the files dropped on a window. SavePlaylist leaves the path it
// saved to in its own attribute (empty when nothing was saved), which is how the playlists learn
// whether a save took place before they replace the current playlist.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "browsers/path_utils.h"
#include "ui/wait_cursor.h"
#include "commands/file_dialogs.h"
#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "engine/texte.h"
#include "engine/window_proc.h"
#include "platform/files/folders.h"
#include "platform/places/places.h"
#include "playlists/current_playlist.h"

namespace commands {

namespace {

// The commands call this on their dismissed and failed paths as well as on success, so a closed
// dialog does not leave the button in its former state.
void SetButton(engine::Control& control, const char* button, const char* state) {
  control.engine->Set("Button", button, "State", state);
}

void ReloadPlaylistLister(engine::Control& control) {
  control.engine->Set("PlaylistFileLister", "C_PlaylistFileLister", "Visible", "reload.0");
}

// F_OK asks only whether the path exists, so true says nothing about the right to read or write
// there.
bool Accessible(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The working folder inside the archive folder, made when missing; the fixed fallback folder
// when it cannot be made there.
std::string WorkingFolderIn(engine::Control& control, const std::string& folder) {
  std::string name = control.engine->Get("ArchivTree", "C_Archiv", "Folder.Working.Text");
  if (name.empty()) name = "Working";
  std::string working = browsers::NormalisePath(folder + "/" + name);
  // The result of MakeFolder is not looked at; the second check decides, so a folder that appeared
  // in the meantime counts as well.
  if (!Accessible(working)) platform::MakeFolder(working);
  if (Accessible(working)) return working;
  working = platform::Places::Get().FallbackFolder();
  // Neither folder can be made: the user is told which, and why.
  if (const int error = platform::MakeFolder(working); error != 0)
    engine::ShowTextMessage(*control.engine, "NewFolderError", engine::box::kOk, working,
                            platform::ReasonText(error));
  // The path comes back even after the error box, so a caller cannot take it as proof that the
  // folder exists.
  return working;
}

}  // namespace

// Only a dot after the last slash counts as the start of an extension: "/a.b/list" becomes
// "/a.b/list.m3u" and "list." becomes "list.m3u". A different extension is kept and added to, so
// "list.txt" gives "list.txt.m3u", while "list.m3u8" stays as it is because "m3u" is found after
// its dot.
std::string WithPlaylistExtension(std::string path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return path + ".m3u";
  if (dot + 1 == path.size()) return path + "m3u";
  if (path.find("m3u", dot) == std::string::npos) path += ".m3u";
  return path;
}

bool PlayerCommand::OnNewPlaylist(engine::Control& control, const std::string&,
                                  const std::string& value) {
  if (!control.ResolveSource(value, "NewPlaylist")) return false;
  OnResetPlaylist(control, "ResetPlaylist", "true");
  return true;
}

// True comes back whether the playlist was cleared or kept, so the result does not tell a caller
// which happened. An unmodified playlist is cleared without a question.
bool PlayerCommand::OnResetPlaylist(engine::Control& control, const std::string&,
                                    const std::string&) {
  if (playlists::CurrentPlaylist::IsModified()) {
    const int answer =
        engine::ShowTextMessage(*control.engine, "DeletePlaylist", engine::box::kYesNoCancel);
    // Yes keeps the playlist only if the save fails or is cancelled, No discards it, and any other
    // answer keeps it. Nothing is therefore cleared after a Yes until the file has been written.
    const bool keep = answer == engine::box::kAnswerYes
                          ? !OnSavePlaylist(control, "SavePlaylist", "C_PlaylistTree")
                          : answer != engine::box::kAnswerNo;
    if (keep) {
      SetButton(control, "B_NewList", "Passiv");
      return true;
    }
  }
  playlists::CurrentPlaylist::Clear(*control.engine);
  ReloadPlaylistLister(control);
  SetButton(control, "B_NewList", "Passiv");
  return true;
}

// Unlike ResetPlaylist this leaves the playlist in place whatever the answer, and returns true
// even when the save was cancelled.
bool PlayerCommand::OnCheckSavePlaylist(engine::Control& control, const std::string&,
                                        const std::string&) {
  if (playlists::CurrentPlaylist::IsModified() &&
      engine::ShowTextMessage(*control.engine, "DeletePlaylist", engine::box::kYesNo) == engine::box::kAnswerYes)
    OnSavePlaylist(control, "SavePlaylist", "C_PlaylistTree");
  return true;
}

// The value is ignored, so the "C_PlaylistTree" that the callers here pass has no effect.
bool PlayerCommand::OnSavePlaylist(engine::Control& control, const std::string&,
                                   const std::string&) {
  std::string folder, fileName;
  const std::string name = browsers::NormalisePath(playlists::CurrentPlaylist::Name());
  if (name.empty()) {
    // A playlist without a name starts the dialog in the playlist lister's current folder with no
    // file name proposed.
    folder = control.Query("PlaylistLister", "C_PlaylistLister", "DragDrop", "Current.0");
  } else {
    browsers::SplitPath(name, folder, fileName);
    fileName = browsers::SanitiseFileName(fileName);
  }
  std::string path = ShowSaveFileDialog(control, folder, fileName, "Playlist", "*.m3u");
  // Nothing is taken as saved until the file is written.
  control.Set("SavePlaylist", "");
  if (!path.empty()) {
    // Kept for the comparison below: "mix" turns into "mix.m3u" and is asked about if that file
    // exists, while "mix.m3u" is unchanged and gets no second question.
    const std::string chosen = path;
    path = WithPlaylistExtension(path);
    // The dialog asked about the name as chosen; one the extension makes is asked about here.
    if (path != chosen && browsers::Exists(path) &&
        engine::ShowTextMessage(*control.engine, "OverwritePlaylist", engine::box::kYesNo,
                                path) != engine::box::kAnswerYes) {
      // An emptied path sends a refused overwrite and a failed write through the same exit as a
      // dialog closed without a choice.
      path.clear();
    } else if (!playlists::CurrentPlaylist::SaveAs(path, *control.engine)) {
      engine::ShowTextMessage(*control.engine, "FileOperationError", engine::box::kOk,
                              path + ": the playlist could not be written");
      path.clear();
    }
  }
  if (path.empty()) {
    SetButton(control, "B_SaveList", "Passiv");
    return false;
  }
  control.Set("SavePlaylist", path);
  engine::Control* lister = control.engine->Find("C_PlaylistLister");
  if (lister && lister->enabled)
    control.engine->Set("PlaylistLister", "C_PlaylistLister", "Visible", "reload.0");
  ReloadPlaylistLister(control);
  SetButton(control, "B_SaveList", "Passiv");
  return true;
}

// Runs on the window's "filedrop" command. Files are appended in the order of the drop; those with
// other extensions are passed over silently.
void PlayerCommand::ReloadPlaylistFiles() {
  ui::WaitCursor wait;
  for (const std::string& path : engine::DroppedFiles) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) continue;
    // No check for a slash is needed: "/a.b/song" yields "b/song", which matches none of the
    // extensions.
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast to unsigned char first.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != "mp3" && extension != "wav" && extension != "cda") continue;
    playlists::CurrentPlaylist::Append(browsers::NormalisePath(path), *engine);
  }
  // One reload after the loop serves the whole drop.
  ReloadPlaylistLister(*this);
}

// Nothing is changed until a folder has been chosen; the normalised path then goes alike to the
// option, the label, the tree and the lister.
bool PlayerCommand::OnSetArchiv(engine::Control& control, const std::string&,
                                const std::string&) {
  std::string folder = BrowseForFolder(control);
  if (folder.empty()) {
    SetButton(control, "B_Browse", "Passiv");
    return false;
  }
  folder = browsers::NormalisePath(folder);
  const std::string working = WorkingFolderIn(control, folder);
  engine::ControlEngine& engine = *control.engine;
  engine.Set("ArchivTree", "C_Archiv", "WorkingPath", working);
  engine.Set("Options", "O_General", "Option.ArchivePath.Value", folder);
  // Must follow the line that sets the archive path, or the options would be saved with the
  // previous folder.
  engine.Set("Options", "O_General", "Save", "true");
  engine.Set("Bitmap", "BM_Verzeichnis", "SetText", folder);
  SetButton(control, "B_Browse", "Passiv");
  SetButton(control, "B_MusicFiles", "Archiv");
  engine.Set("ButtonBar", "BBAR_Outlook", "Active", "1");
  engine.Set("ArchivTree", "C_Archiv", "Browse", folder);
  engine.Set("ArchivLister", "C_ArchivLister", "Fill", folder);
  return true;
}

}  // namespace commands
