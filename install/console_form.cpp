/*
 * Runs the install form on a text terminal as a loop: print the whole form, read one line, turn it
 * into a call on the form, and go on until the form has ended. The form object holds all the
 * state, so each print shows what the last command changed. The folder numbers are not kept
 * between print and command: both list the subfolders anew and rely on the same sorted order.
 */
#include "install/console_form.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "install/install_path.h"
#include "install/installation.h"
#include "install/prompt_box.h"

namespace install {
namespace {

constexpr int kKeyEscape = 27;

// Handles one command line of the user.
void Command(InstForm& form, const std::string& line) {
  // With the controls disabled, "i" falls through to the test below and does nothing, so a second
  // installation cannot start.
  if (line == "i" && form.ControlsEnabled()) {
    Install(form);
  } else if (line == "c") {
    form.ProgrammEnde();
  } else if (line == "q") {
    form.KeyDown(kKeyEscape, 0);
  } else if (!form.ControlsEnabled()) {
    return;
  } else if (line == "..") {
    form.ChangeDirList(ParentFolder(form.DirList()));
  } else if (line.rfind("d ", 0) == 0 && line.size() == 3) {
    form.ChangeDrive(line[2]);
  } else if (line.rfind("p ", 0) == 0) {
    form.EditPath(line.substr(2));
  } else if (!line.empty() && std::all_of(line.begin(), line.end(), ::isdigit)) {
    std::vector<std::string> names = Subfolders(form.DirList());
    // Six digits at most keep stoul from throwing on a number out of range: "1234567" is read as
    // 123456.
    size_t index = std::stoul(line.substr(0, 6));
    if (index >= 1 && index <= names.size())
      form.ChangeDirList(WithTrailingSlash(form.DirList()) + names[index - 1]);
  }
}

}  // namespace

void PrintForm(const InstForm& form, std::ostream& out) {
  out << "\n==" << form.Caption("Frame") << "==\n" << TerminalText(form.Info1()) << "\n\n";
  out << form.Caption("pfad") << "\n  " << form.Text1() << "\n";
  if (form.ControlsEnabled()) {
    out << form.Caption("Label2") << "  " << form.DirList() << "\n";
    std::vector<std::string> names = Subfolders(form.DirList());
    for (size_t i = 0; i < names.size(); ++i) out << "  " << (i + 1) << "  " << names[i] << "\n";
    out << form.Caption("Label3") << " ";
    for (const platform::Volume& volume : form.Context().volumes)
      out << (volume.letter == form.Drive() ? " *" : "  ") << volume.letter << ": "
          << (volume.root.empty() ? "-" : volume.root);
    out << "\n" << TerminalText(form.Caption("Label5")) << "\n";
    out << "[i] " << form.Caption("insta") << "  [c] " << form.Caption("ende")
        << "  [q] Esc  [1..] [..] [d X] [p ...]\n";
  } else {
    out << "[c] " << form.Caption("ende") << "  [q] Esc\n";
  }
  out << "> " << std::flush;
}

void RunConsoleForm(InstForm& form, std::istream& in, std::ostream& out) {
  while (!form.Ended()) {
    PrintForm(form, out);
    std::string line;
    // Input that has ended can give no further command; without this the loop would print the form
    // forever.
    if (!std::getline(in, line)) {
      form.ProgrammEnde();
      break;
    }
    Command(form, Trim(line));
  }
}

}  // namespace install
