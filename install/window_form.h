// The installer's form as a window of its own on a display: the frame with its title, the logo,
// the free-space and progress text, the path box, the folder and drive lists, and the install
// and cancel buttons, drawn with the program's fonts and its logo picture. Main thread only.
#pragma once

#include "install/inst_form.h"

namespace install {

// True when a display is there to show the window on.
bool DisplayUsable();

// Shows the form and runs it until the user ends it (cancel, Escape or Alt+F4 confirmed, or the
// program started after the installation). False when no window could be made.
bool RunWindowForm(InstForm& form);

// Draws the shown form and handles pending input (the copy's progress); nothing without one.
void PumpWindowForm();

}  // namespace install
