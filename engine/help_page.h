// The help page: opened with the desktop's opener, and a box that names the page's path when it
// cannot be opened (the page is missing, no opener can start, or the opener gives up).
// Main thread only.
#pragma once

#include <string>

namespace engine {

// Opens the help page of the program's folder. Failures the opener reports come later, through
// CheckHelpOpened.
void OpenHelp();

// Called on every tick: shows the box once the opener has ended in failure, and stops watching
// when it has ended well or has run long enough to have shown the page.
void CheckHelpOpened();

// Whether an opener is still being watched (the ticks must go on meanwhile).
bool HelpOpenerWatched();

// The page as an absolute path, where it is or where it should be.
std::string HelpPagePath();

}  // namespace engine
