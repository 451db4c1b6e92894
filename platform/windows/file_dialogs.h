// The system's file dialogs: save a file, open a file, choose a folder. The program shows every
// dialog through ShowFileDialog; what shows it is a responder: the built-in one runs `zenity`,
// tests install a scripted one. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class FileDialogKind { SaveFile, OpenFile, ChooseFolder };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::OpenFile;
  std::string title;          // empty: the dialog's own
  std::string initialFolder;  // empty: the dialog's own choice
  std::string fileName;       // proposed name (save)
  std::string filterName;     // "Playlist"
  std::string filterPattern;  // "*.m3u"; empty: every file
};

struct FileDialogAnswer {
  std::string path;     // the chosen path; empty when cancelled or not shown
  std::string problem;  // why no dialog could be shown; empty when it was
};

class FileDialogResponder {
 public:
  virtual ~FileDialogResponder() = default;
  // Shows the dialog and waits for the user's choice.
  virtual FileDialogAnswer Show(const FileDialogRequest& request) = 0;
};

// Shows a dialog through the installed responder. A dialog asked for while one is open answers
// "cancelled" at once.
FileDialogAnswer ShowFileDialog(const FileDialogRequest& request);

// Installs a responder (not owned); null puts the built-in one back. Gives the previous one.
FileDialogResponder* SetFileDialogResponder(FileDialogResponder* responder);

// What zenity's output answers: it ends the name with one line feed, which goes; a name that
// still holds a line break (or a NUL) is refused with the reason, never cut.
FileDialogAnswer ZenityAnswer(std::string output);

// The arguments the built-in responder gives `zenity` for a request.
std::vector<std::string> ZenityArguments(const FileDialogRequest& request);

}  // namespace platform
