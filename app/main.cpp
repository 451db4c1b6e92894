// tunegarden: the main program. Binds the engine to the window layer, the communication library
// and the player's state, then runs the application.
#include <string>
#include <vector>

#include "commands/file_operations.h"
#include "commands/player_command.h"
#include "commands/status_polling.h"
#include "engine/application_main.h"
#include "app/class_list.h"
#include "engine/control_engine.h"
#include "engine/fatal_exit.h"
#include "engine/window_proc.h"
#include "app/screen_environment.h"
#include "kom/channel.h"
#include "kom/zrt_kom.h"
#include "platform/windows/message_box.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/message_box.h"
#include "platform/x11/display.h"
#include "ui/font.h"
#include "ui/multi_bitmap.h"
#include "ui/native_window.h"
#include "visualiser/animation.h"
#include "visualiser/platform_adapters.h"

namespace {

engine::ApplicationServices Services() {
  engine::ApplicationServices services;
  services.komSetString = [](const std::string& text, int32_t slot) {
    return KomSetString(text.c_str(), slot);
  };
  services.komGetString = [](int32_t slot) {
    std::string buffer(30000, '\0');
    if (KomGetString(buffer.data(), slot) != 0) return std::string();
    return std::string(buffer.c_str());
  };
  services.komClose = [] { KomClose(); };
  services.openChannel = [] {
    return KomInit() == 0 ? platform::JoinProblem{} : kom::ChannelProblem();
  };
  services.disableAutorun = [] { DisableAudioCdAutoStart(); };
  services.enableAutorun = [] { EnableAudioCdAutoStart(); };
  services.takeJobNumber = [] { return commands::JobNumber.fetch_add(1); };
  services.displayProblem = platform::DisplayProblem;
  services.makeBackend = [] {
    auto backend = platform::MakeSdlBackend();
    // Without its display the program ends at once: the worker is told to stop, the channel
    // closed and the program's socket and lock files removed; nothing else runs beside the
    // threads that still play and draw.
    if (backend)
      platform::x11::OnDisplayLost(
          [] {
            engine::LeaveAfterDisplayLoss();
            KomClose();
            EnableAudioCdAutoStart();
          },
          engine::kFatalExitCode);
    return backend;
  };
  return services;
}

}  // namespace

int main(int argc, char** argv) {
  app::RegisterAllControlTypes(engine::ClassRegistry::Global());
  ui::NativeWindowRouting routing;
  engine::TheEngine().SetRouting(&routing);
  app::ScreenEnvironment environment;
  ui::SetMainScreenEnvironment(&environment);
  platform::SdlMessageBox boxes;
  platform::SetMessageBoxResponder(&boxes);

  // Sliders share the player's seek and CD flags.
  ui::PlayerFlags() = {&commands::SeekPending, &commands::AnalogCdPlay, &commands::CdTrackPlaying};

  engine::ShellServices& shell = engine::Shell();
  shell.jobDialogActive = [] { return commands::JobDialogActive.load(); };
  shell.songPlaying = [] { return commands::SongPlaying.load(); };
  // Minimising, the window sizer and the layouts pause a running visualiser and restart it.
  shell.visualiserRunning = [] { return visualiser::VisualiserActive.load(); };
  shell.animationOn = [] { return commands::VisualiserEnabled.load(); };
  shell.workerStalled = [] { return commands::WorkerStalled(); };
  // A covered visualiser draws nothing, so its level meters need no full-pace ticks either.
  shell.busy = [] { return commands::StatusPollUrgent() || visualiser::VisualiserWantsFullPace(); };
  shell.measureText = [](const std::string& face, int size, const std::string& text, int& width,
                         int& height) {
    ui::Font font;
    font.face_name = face;
    font.height = size;
    font.Create();
    font.Measure(text, width, height);
  };

  // The visualiser's frame thread polls the platform's keys and shows full screen through it.
  visualiser::ConnectVisualiserToPlatform();

  // A copy that an earlier run could not finish leaves nothing hidden behind.
  commands::RemoveCopiesLeftByEarlierRuns();

  engine::ApplicationServices services = Services();
  int code = engine::ApplicationMain(std::vector<std::string>(argv, argv + argc), services);
  platform::SetMessageBoxResponder(nullptr);
  engine::TheEngine().SetRouting(nullptr);
  return code;
}
