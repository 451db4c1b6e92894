// What the program's start-up needs of the file commands: taking away the hidden copies that a
// copy killed midway left behind.
#pragma once

#include <string>

namespace commands {

// Where running copies keep their records (in the state folder); "" before the program's places
// are known.
std::string CopyJournalFolder();

// Removes what copies of an earlier run that ended midway left in their target folders. Main
// thread, at start-up.
void RemoveCopiesLeftByEarlierRuns();

}  // namespace commands
