// What the play commands share with their neighbours: the three listers that the player's
// buttons move through, and handing a built event straight to one control. Main thread only.
#pragma once

#include <string>

#include "engine/control_engine.h"
#include "engine/events.h"

namespace commands {

// The listers, in the order in which a lister with items is looked for.
struct ListerName {
  const char* type;
  const char* name;
};
inline constexpr ListerName kPlayListers[] = {
    {"PlaylistFileLister", "C_PlaylistFileLister"},
    {"ArchivLister", "C_ArchivLister"},
    {"ExplorerLister", "C_ExplorerLister"},
};
bool IsPlayLister(const std::string& name);

// Calls the handler of the live control of that name for the record's class, bypassing
// filters and routing. A missing control: true, nothing done; no handler for the class: false.
bool SendEventToControl(engine::ControlEngine& engine, const std::string& name,
                        base::event& record);

}  // namespace commands
