/*
 * Each public function fills a platform request with its own kind and fields and passes it to Run,
 * which makes the modal call and returns the path. Run brackets that call with shared process
 * state, the current folder and the visualiser flag, so new dialogs belong behind it too.
 */
#include "commands/file_dialogs.h"

#include <filesystem>

#include "browsers/path_utils.h"
#include "engine/control_engine.h"
#include "engine/texte.h"
#include "platform/windows/file_dialogs.h"
#include "ui/text_edit.h"

namespace commands {
namespace {

std::string Run(engine::Control& control, platform::FileDialogRequest request) {
  if (!request.initialFolder.empty())
    request.initialFolder = browsers::NormalisePath(request.initialFolder);
  // The error_code overloads don't throw; a failed read gives an empty path, and the restore below
  // is then skipped.
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::current_path(ignored);
  ui::VisualiserFramesAllowed = false;
  const platform::FileDialogAnswer answer = platform::ShowFileDialog(request);
  ui::VisualiserFramesAllowed = true;
  if (!folder.empty()) std::filesystem::current_path(folder, ignored);
  // By now the folder and the frame flag are restored, so the message box runs with both back in
  // place.
  if (!answer.problem.empty())
    engine::ShowTextMessage(*control.engine, "FileDialogError", engine::box::kOk, answer.problem);
  return answer.path;
}

}  // namespace

std::string ShowSaveFileDialog(engine::Control& window, const std::string& folder,
                               const std::string& fileName, const std::string& filterName,
                               const std::string& filterPattern) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::SaveFile;
  request.initialFolder = folder;
  request.fileName = fileName;
  request.filterName = filterName;
  request.filterPattern = filterPattern;
  return Run(window, request);
}

std::string ShowOpenFileDialog(engine::Control& window, const std::string& folder,
                               const std::string& filterName, const std::string& filterPattern) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::OpenFile;
  request.initialFolder = folder;
  request.filterName = filterName;
  request.filterPattern = filterPattern;
  return Run(window, request);
}

// No initial folder is set, so Run skips normalising and passes it on empty.
std::string BrowseForFolder(engine::Control& window) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::ChooseFolder;
  request.title = engine::FormatText(*window.engine, "T_Texte", "ArchivPathDialog");
  return Run(window, request);
}

}  // namespace commands
