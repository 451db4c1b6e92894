// The main screen's event filter: the application's word on every event that a window routes to
// one of its controls, asked before the control's handler runs. It holds the busy lock while a
// job's progress dialog is open, keeps the options, visualiser and recording scenes from being
// open together, refuses buttons that cannot work in the current playback, opens the about box
// from its click zone and turns "+" and "-" into volume steps. Main thread only.
#pragma once

#include <string>

#include "engine/events.h"

namespace engine {

class Control;

// What the filter reads and does beyond the engine; the application supplies it.
class MainScreenEnvironment {
 public:
  virtual ~MainScreenEnvironment() = default;
  // The player's flags: a job's progress dialog is open; something plays; it is a CD track;
  // the CD plays through the drive's analog output.
  virtual bool JobDialogActive() const = 0;
  virtual bool SongPlaying() const = 0;
  virtual bool CdTrackPlaying() const = 0;
  virtual bool AnalogCdPlay() const = 0;
  // The name of the control that has the keyboard focus.
  virtual std::string FocusName() const = 0;
  // The main window W_MainScreen is maximised.
  virtual bool MainWindowMaximised() = 0;
  // Shows the system's "not allowed" pointer.
  virtual void ShowRefusalCursor() = 0;
  // Opens the program's help.
  virtual void OpenHelp() = 0;
};

// True when the record may reach the control's handler, false when it is dropped for this
// control. Called by the window's routing for each control of the record's routing list (for
// key-down records, for every subscribed control before the focused one is picked). A volume
// key changes the volume once per record: the record is marked consumed by its first
// consultation, and every consultation drops it.
bool FilterMainScreenEvent(Control& control, base::event& record,
                           MainScreenEnvironment& environment);

}  // namespace engine
