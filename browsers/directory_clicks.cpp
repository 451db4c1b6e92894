/*
 * Turns a press on a list row into a step into a folder or the running of a file. The view finds
 * the row, the model is moved to it, and the row's Browsable attribute picks the branch. The order
 * matters: Action is read after Click has handled the press, and attributes only after the seek.
 */
#include "browsers/directory_clicks.h"

#include "browsers/browser_handlers.h"
#include "browsers/file_system_model.h"
#include "ui/list_view.h"

namespace browsers {
namespace {

constexpr char kPreviewPlayer[] = "SONG_1";

// The file's Mime action: the reference of its own type, else the default one.
void RunMimeAction(ViewedControl& control, const std::string& type, const std::string& subtype,
                   const std::string& path) {
  // For "audio/mp3" this looks up Mime.audio.mp3; a file with neither that nor a default reference
  // runs nothing and reports nothing.
  std::string reference = control.GetPath("Mime." + type + "." + subtype);
  if (reference.empty()) reference = control.GetPath("Mime.default");
  if (!reference.empty()) control.CallReference(reference, path);
}

void RunFile(ViewedControl& control, FileSystemModel& files, bool previewFirst) {
  std::string type, subtype;
  SplitAtFirstSlash(files.GetAttribute("MimeType"), type, subtype);
  const std::string path = files.GetAttribute("FullPath");
  const bool audio = type == "audio";
  // With previewFirst an audio file is previewed on both sides of its action. Type and path are
  // already held in locals, so an action that moves the model cannot change the second preview.
  if (audio && previewFirst) PreviewOnSong1(control, subtype, path);
  RunMimeAction(control, type, subtype, path);
  if (audio) PreviewOnSong1(control, subtype, path);
}

}  // namespace

void SplitAtFirstSlash(const std::string& text, std::string& head, std::string& rest) {
  const size_t slash = text.find('/');
  // Without a slash, npos makes this the whole text. It is written before text is read again, so
  // head must not be the same string as text.
  head = text.substr(0, slash);
  rest = slash == std::string::npos ? std::string() : text.substr(slash + 1);
}

void PreviewOnSong1(ViewedControl& control, const std::string& subtype, const std::string& path) {
  engine::ControlEngine& engine = EngineOf(control);
  if (engine.Find(kPreviewPlayer) == nullptr) return;
  engine.Set("Audio", kPreviewPlayer, "Visible", "stop");
  engine.Set("Audio", kPreviewPlayer, "Format", subtype);
  engine.Set("Audio", kPreviewPlayer, "Device", "1");
  engine.Set("Audio", kPreviewPlayer, "Play", path);
}

void OpenClickedItem(ViewedControl& control, base::mousedownevent& press, bool previewFirst) {
  auto* files = dynamic_cast<FileSystemModel*>(control.model.get());
  auto* shown = dynamic_cast<ui::ListView*>(control.view);
  if (files == nullptr || shown == nullptr || !shown->HitTest(press.x, press.y)) return;
  shown->Click(press);
  const std::string row = shown->Get("Action");
  if (row.empty()) return;
  files->SeekIndexText(row);
  if (!files->GetAttribute("Browsable").empty()) {
    files->selection.Clear();
    files->OpenItem();
    shown->ScrollHome();
  } else {
    RunFile(control, *files, previewFirst);
  }
  shown->SetModel(files);
  shown->Draw();
  EngineOf(control).Set(control.viewType, control.viewName, "Visible", "true");
}

}  // namespace browsers
