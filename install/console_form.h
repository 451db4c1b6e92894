// The form on a terminal: its texts, the path box, the folder and drive lists and the two buttons
// are printed; the user answers with short commands. Ends when the form ends or input ends.
#pragma once

#include <iosfwd>

#include "install/inst_form.h"

namespace install {

void RunConsoleForm(InstForm& form, std::istream& in, std::ostream& out);

// Prints the form as it stands.
void PrintForm(const InstForm& form, std::ostream& out);

}  // namespace install
