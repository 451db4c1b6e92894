/*
 * Records each dialog request and replays queued answers first in, first out, while the object's
 * lifetime swaps the installed responder.
 */
#include "platform/fakes/scripted_file_dialog.h"

namespace platform {

ScriptedFileDialog::ScriptedFileDialog() : previous_(SetFileDialogResponder(this)) {}

// Nested instances must go in reverse order of creation.
ScriptedFileDialog::~ScriptedFileDialog() { SetFileDialogResponder(previous_); }

FileDialogAnswer ScriptedFileDialog::Show(const FileDialogRequest& request) {
  shown_.push_back(request);
  if (script_.empty()) return {};
  FileDialogAnswer answer = script_.front();
  script_.pop_front();
  return answer;
}

}  // namespace platform
