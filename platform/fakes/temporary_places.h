// For tests: points HOME, the XDG folders, TMPDIR and the channel name of this process at a
// fresh temporary folder, so that Places, the key store and the shared memory never touch the
// user's own. Must run before Places::Get() is first used; it aborts with a note otherwise.
#pragma once

#include <string>

namespace platform::fakes {

// Makes the folder once per process and sets the environment; returns its path. At exit the
// folder and the test's channel block are removed (close the channel before that).
const std::string& UseTemporaryPlaces();

}  // namespace platform::fakes
