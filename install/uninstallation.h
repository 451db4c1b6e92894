// The uninstall run ("Install d" from the installed runtime folder): ask, remove the listed files
// and empty folders, leave a clean-up script for what is still there, remove the program group,
// and start the script once the question of the end is answered.
#pragma once

#include <string>

#include "install/installer_context.h"
#include "install/install_texts.h"

namespace install {

// The uninstall flow of the start-up. False when it refused to run (see the contract below).
bool RunUninstall(const InstallerContext& context, const InstallTexts& texts);

// `ProgrammDeinstallation`: works only when the installer runs from a folder named "runtime"
// (the install folder is its parent); answers the clean-up script's path, or "" when it refused.
std::string ProgrammDeinstallation(const InstallerContext& context, const InstallTexts& texts);

// A word quoted for the POSIX shell.
std::string ShellQuote(const std::string& text);

}  // namespace install
