// The installation started by the form's install button: clean and create the chosen folder,
// copy the listed files from the medium, make the program group, write the install record, and
// offer to start the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "install/inst_form.h"

namespace install {

struct InstallOutcome {
  int failedFiles = 0;
  bool groupCreated = false;
  bool recordWritten = false;
};

// Click of `insta`. Leaves the form ended, or open with its controls disabled.
InstallOutcome Install(InstForm& form);

// `pfadtest`: the cleaned path; its missing folder levels are created (not the last one of a
// path without a trailing '/'), and those made are added to `made` when given.
std::string PathTest(const std::string& typed, std::vector<std::string>* made = nullptr);

// The install record "wubomp3.inf": the install path, then the folders above it that installing
// there made, one quoted field a line.
std::string InstallRecordText(const std::string& path, const std::vector<std::string>& made);
// The folders above `path` that the record of the state folder says installing there made,
// deepest first; none when it records another path.
std::vector<std::string> FoldersMadeAbove(const std::string& windowsFolder, const std::string& path);

// The progress percentage of the k-th entry of a list whose first field is n.
int ProgressPercent(long k, long n);

// The group commands for texts and folders (both folder paths end with '/').
std::vector<std::string> GroupCommands(const InstallTexts& texts, const std::string& windowsFolder,
                                       const std::string& installPath);

// `PerformDDE`: hands one command to our Program Manager; false when it was refused.
bool PerformDDE(const InstallerContext& context, ProgramGroups& groups, const std::string& command);

// What the list of the installer folder copies: the sizes of its file entries on the medium,
// in megabytes rounded up.
int64_t ListedMegabytes(const std::string& installerFolder);

// Copies source over target (through a temporary file, keeping the modification time), unless
// the target is newer; then makes the target writable by its owner. False on any failure.
bool InstallFile(const std::string& source, const std::string& target);

}  // namespace install
