// The start-up check of the sound channel: a channel that cannot be opened (another user's
// block of that name, one changed from outside, or one the system refuses) is said in a box
// before anything starts, since without it nothing could be played. Main thread.
#pragma once

#include "platform/process/shared_memory.h"

namespace engine {

// True when the channel is open (the problem's kind is None). Otherwise shows the error box
// whose texts come from "texte.txt" (the database is not loaded yet) and answers false.
bool ConfirmChannelOpen(const platform::JoinProblem& problem);

}  // namespace engine
