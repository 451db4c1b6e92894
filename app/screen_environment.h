// The main screen filter's view of the running program: the player's flags, the keyboard
// focus, the main window's state, the refusal pointer and the help.
#pragma once

#include "engine/main_screen_filter.h"

namespace app {

class ScreenEnvironment : public engine::MainScreenEnvironment {
 public:
  bool JobDialogActive() const override;
  bool SongPlaying() const override;
  bool CdTrackPlaying() const override;
  bool AnalogCdPlay() const override;
  std::string FocusName() const override;
  bool MainWindowMaximised() override;
  void ShowRefusalCursor() override;
  void OpenHelp() override;
};

}  // namespace app
