/*
 * Answers the main screen filter by reading the player's flags, the focus and the window's state
 * anew at each call, so nothing kept here can go stale.
 */
#include "app/screen_environment.h"

#include "commands/player_command.h"
#include "engine/help_page.h"
#include "engine/window_proc.h"
#include "platform/windows/window_system.h"
#include "ui/native_window.h"
#include "ui/window.h"

namespace app {

bool ScreenEnvironment::JobDialogActive() const { return commands::JobDialogActive; }
bool ScreenEnvironment::SongPlaying() const { return commands::SongPlaying; }
bool ScreenEnvironment::CdTrackPlaying() const { return commands::CdTrackPlaying; }
bool ScreenEnvironment::AnalogCdPlay() const { return commands::AnalogCdPlay; }
std::string ScreenEnvironment::FocusName() const { return ui::FocusName; }

bool ScreenEnvironment::MainWindowMaximised() {
  // No window of this name, as before it is built, counts as not maximised.
  ui::Window* main = ui::FindWindowControl("W_MainScreen");
  return main && main->native.maximised;
}

void ScreenEnvironment::ShowRefusalCursor() {
  // With no window system running there is no pointer to change.
  if (auto* system = platform::WindowSystem::Current())
    system->ShowCursorNow(platform::CursorShape::Of(platform::CursorShape::System::No));
}

void ScreenEnvironment::OpenHelp() { engine::OpenHelp(); }

}  // namespace app
