// The main program's modal file dialogs: save a file, open a file, choose a folder. Each keeps
// the process's current folder and holds the visualiser still while it is open; a dialog that
// cannot be shown answers "cancelled" after telling the user why. Main thread only.
#pragma once

#include <string>

#include "engine/control.h"

namespace commands {

// The chosen full path, or "" when the user cancelled. `window` is the control whose window owns
// the dialog; the folder is where it opens (empty: its own choice).
std::string ShowSaveFileDialog(engine::Control& window, const std::string& folder,
                               const std::string& fileName, const std::string& filterName,
                               const std::string& filterPattern);
std::string ShowOpenFileDialog(engine::Control& window, const std::string& folder,
                               const std::string& filterName, const std::string& filterPattern);
// The chosen folder, titled with the "ArchivPathDialog" text; "" when cancelled.
std::string BrowseForFolder(engine::Control& window);

}  // namespace commands
