// A file-dialog responder for tests: records every dialog and answers from a script.
#pragma once

#include <deque>
#include <vector>

#include "platform/windows/file_dialogs.h"

namespace platform {

// Installs itself while it lives and puts the previous responder back when destroyed.
class ScriptedFileDialog : public FileDialogResponder {
 public:
  ScriptedFileDialog();
  ~ScriptedFileDialog() override;
  ScriptedFileDialog(const ScriptedFileDialog&) = delete;
  ScriptedFileDialog& operator=(const ScriptedFileDialog&) = delete;

  // Queues the answer to the next dialog; once the queue is empty every dialog is cancelled.
  void Answer(const std::string& path) { script_.push_back({path, ""}); }
  void AnswerUnavailable(const std::string& problem) { script_.push_back({"", problem}); }
  FileDialogAnswer Show(const FileDialogRequest& request) override;

  const std::vector<FileDialogRequest>& Shown() const { return shown_; }

 private:
  std::deque<FileDialogAnswer> script_;
  std::vector<FileDialogRequest> shown_;
  FileDialogResponder* previous_;
};

}  // namespace platform
