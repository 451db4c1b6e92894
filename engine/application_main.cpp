#include "engine/application_main.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "engine/fatal_exit.h"
#include "engine/sound_channel_check.h"
#include "engine/texte.h"
#include "engine/window_proc.h"
#include "platform/windows/font_lookup.h"
#include "platform/windows/message_box.h"
#include "platform/places/places.h"
#include "platform/process/presence_lock.h"
#include "platform/process/spawn.h"
#include "platform/files/text_file.h"
#include "platform/windows/instance_channel.h"
#include "platform/cd/media_watch.h"
#include "platform/windows/window_system.h"

namespace engine {

bool StartupSoundEnabled = true;
int32_t ScreenWidth = 0;

namespace {

ApplicationServices* services = nullptr;
std::function<void()> leaveAfterDisplayLoss;  // set while the program runs
const std::string kBlanks(1000, ' ');
const char* kFonts[] = {"Tahoma.ttf", "Rerivuz2.ttf"};
constexpr const char* kRaise = "raise";

std::string CurrentFolder() {
  char folder[4096];
  return ::getcwd(folder, sizeof folder) ? std::string(folder) : std::string(".");
}

std::atomic<int> launchesRunning{0};
std::atomic<pid_t> launchedWorker{-1};  // the worker this program started last

// Empties the job slot so that a worker starting now finds no old job, then starts it.
void LaunchWorker() {
  if (services && services->komSetString) services->komSetString(kBlanks, 0);
  platform::ReapChildren();
  const std::string worker = platform::Places::Get().ProgramFolder() + "/" + kWorkerProgram;
  launchedWorker = platform::SpawnProcess({worker, {}, ".", true});  // missing: no error
  --launchesRunning;
}

// A stuck worker does not handle the request to end: it is killed after a short grace. Only
// a worker this program started is ended; an inherited one ends by itself once its own
// program is gone. The replacement of a worker is decided and said once, however long it takes
// the worker to go.
void ReplaceStalledWorker() {
  static pid_t replaced = -1;
  const pid_t worker = launchedWorker.load();
  if (worker <= 0 || worker == replaced || !platform::ChildRunning(worker)) return;
  replaced = worker;
  std::cerr << "the worker stopped answering; it is replaced" << std::endl;
  ++launchesRunning;
  std::thread([worker] {
    platform::EndChild(worker, 1000);
    --launchesRunning;
  }).detach();
}

// A launch still under way would blank the exit job in the slot, and must not outlive the
// process's objects; a launch takes milliseconds, so the wait is short and bounded.
void WaitForLaunches() {
  for (int i = 0; i < 300 && launchesRunning.load() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

int HandOver(const std::string& socket, const std::string& file) {
  platform::InstanceReply reply = platform::SendToInstance(socket, {});
  if (reply == platform::InstanceReply::Delivered) {
    std::vector<std::string> lines;
    if (!file.empty()) {
      platform::WriteFileAtomic("play", file + "\r\n");
      lines.push_back(std::string(kSongUpdateMessage) + " 100000 100000");
    }
    lines.push_back(kRaise);
    reply = platform::SendToInstance(socket, lines);
  }
  if (reply != platform::InstanceReply::NoAnswer) return 0;  // none running: nothing to do
  // The database is not loaded in a second instance: the words come from "texte.txt" itself.
  const TextsTable texts = DatabaseReader::LoadTexts();
  const std::string key = file.empty() ? "$TEXT_INSTANCE_NOT_ANSWERING"
                                       : "$TEXT_INSTANCE_NOT_ANSWERING_FILE";
  const std::array<TextArgument, 1> arguments{file};
  platform::ShowMessageBox({TextOfTable(texts, "$HEADER_INSTANCE"),
                            FormatMessageText(TextOfTable(texts, key), arguments),
                            platform::BoxIcon::Warning, platform::BoxButtons::Ok});
  return kFatalExitCode;
}

namespace {

// A line from another instance, on the listener's thread.
void OnInstanceLine(platform::WindowSystem& system, const std::string& line) {
  if (line.rfind(kSongUpdateMessage, 0) == 0) {
    system.PostToMainThread([&system] {
      platform::WindowMessage message;
      message.kind = platform::MessageKind::SongUpdate;
      message.window = MainWindowHandle;
      if (MainWindowHandle) system.PostMessage(message);
    });
  } else if (line == kRaise) {
    system.PostToMainThread([&system] {
      if (!MainWindowHandle) return;
      system.Show(MainWindowHandle, platform::ShowMode::Normal);
      system.Raise(MainWindowHandle);
    });
  }
}

// The guarded phase: any exception ends it, and the shut-down goes on.
void RunGuarded(const std::string& file, platform::WindowSystem& system) {
  ControlEngine& engine = TheEngine();
  try {
    engine.Load();
    engine.LoadFile("plus.txt");
    engine.Set("Window", "W_Progress", "Style", "Child");
    if (!file.empty()) StartupSoundEnabled = false;
    engine.Set("Szene", "S_Main", "Visible", "true");
    if (!file.empty()) engine.Set("PlayerCommand", "PC_PlayerCommand", "PlayShell", file);
    ScreenWidth = system.ScreenSize().width;
    RunMessageLoop();
    engine.Set("Options", "O_General", "Save", "true");
    engine.Set("Options", "O_Animation", "Save", "true");
    engine.Set("PlayerCommand", "PC_PlayerCommand", "CheckSavePlaylist", "true");
    engine.Set("PlayerCommand", "PC_PlayerCommand", "Shutdown", "true");
  } catch (const ProgramEndRequested&) {
    throw;
  } catch (const std::string& text) {
    std::cout << "start-up ended: " << text << std::endl;
  } catch (const std::exception& error) {
    std::cout << "start-up ended: " << error.what() << std::endl;
  } catch (...) {
    std::cout << "start-up ended by an unknown exception" << std::endl;
  }
}

}  // namespace

std::string FileArgument(const std::vector<std::string>& arguments) {
  std::string file;
  for (size_t i = 1; i < arguments.size(); ++i) file += (i > 1 ? " " : "") + arguments[i];
  return file;
}

std::string InstanceSocketPath(const std::string& runtimeFolder) {
  return runtimeFolder + "/Wubo_Tunegarden.sock";
}

void StartWorker() {
  ++launchesRunning;
  std::thread(LaunchWorker).detach();
}

bool StopWorker() {
  if (!services || !services->komGetString) return false;
  std::string status = services->komGetString(1);
  if (status.rfind("#Anfang#", 0) != 0) return false;
  size_t lines = 0;
  for (char c : status) lines += c == '\r';
  if (lines < 10) return false;
  services->komSetString(kBlanks, 0);
  int32_t number = services->takeJobNumber ? services->takeJobNumber() : 0;
  std::string job = "#Anfang#\rAuftragsnummer\r" + std::to_string(number) + "\rcommand\rende\r#Ende#";
  services->komSetString(job, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (services->komClose) services->komClose();
  return true;
}

int ApplicationMain(const std::vector<std::string>& arguments, ApplicationServices& given) {
  services = &given;
  // A program no one can see would hold the instance lock and keep later starts from showing.
  if (std::string problem = given.displayProblem ? given.displayProblem() : ""; !problem.empty()) {
    std::cerr << "tunegarden needs a display: " << problem << std::endl;
    return kFatalExitCode;
  }
  std::string runtime = given.runtimeFolder.empty() ? platform::Places::Get().RuntimeFolder()
                                                    : given.runtimeFolder;
  auto instance = platform::PresenceLock::TryAcquireIn(runtime, kInstanceLock);
  const platform::Places& places = platform::Places::Get();
  std::string startFolder = CurrentFolder();
  // The user folder is the current one: files the program writes beside itself land there,
  // and shipped files are found through platform::DataFile.
  if (::chdir(places.UserFolder().c_str()) != 0)
    FatalMessage("Wubo Tunegarden", "FATAL ERROR");
  std::string file = FileArgument(arguments);
  // A relative path means the folder the program was started in, not the program's folder.
  if (!file.empty() && file[0] != '/') file = startFolder + "/" + file;
  std::string socket = InstanceSocketPath(runtime);
  if (!instance) return HandOver(socket, file);
  // Without its channel nothing could be played: said before anything starts.
  if (given.openChannel && !ConfirmChannelOpen(given.openChannel())) return kFatalExitCode;

  for (const char* font : kFonts) platform::AddApplicationFont(platform::DataFile(font));
  Shell().startWorker = StartWorker;
  Shell().workerPresent = [] { return platform::PresenceLock::IsHeld(kWorkerPresence); };
  Shell().replaceWorker = ReplaceStalledWorker;
  StartWorker();
  if (given.disableAutorun) given.disableAutorun();

  // From here on the release steps run however the program ends.
  bool released = false;
  auto release = [&] {
    if (released) return;
    released = true;
    WaitForLaunches();
    instance.reset();
    platform::RemoveApplicationFonts();
    StopWorker();
    if (given.enableAutorun) given.enableAutorun();
  };
  AddShutdownStep(release);

  std::unique_ptr<platform::WindowBackend> backend = given.makeBackend ? given.makeBackend() : nullptr;
  if (!backend) {
    release();
    ClearShutdownSteps();
    std::cerr << "tunegarden needs a display" << std::endl;
    return kFatalExitCode;
  }
  platform::SystemClock clock;
  platform::WindowSystem system(std::move(backend), clock);
  platform::WindowSystem::SetCurrent(&system);
  system.SetProcedure(WindowProc);
  system.SetTickDemand(TicksWanted);
  system.SetPacedDemand(TicksPaced);
  platform::Millis lastReap = 0;
  system.SetIdleHook([&] {
    if (clock.Now() - lastReap < 1000) return;
    lastReap = clock.Now();
    platform::ReapChildren();
  });
  auto listener = platform::InstanceListener::Start(
      socket, [&system](const std::string& line) { OnInstanceLine(system, line); });
  std::unique_ptr<platform::MediaWatch> drives;
  if (given.watchDrives) {
    drives = std::make_unique<platform::MediaWatch>(
        platform::MediaWatch::Drives(), [&system](bool arrival) {
          system.PostToMainThread([&system, arrival] {
            platform::WindowMessage message;
            message.kind = platform::MessageKind::DeviceChange;
            message.window = MainWindowHandle;
            message.deviceArrival = arrival;
            if (MainWindowHandle) system.PostMessage(message);
          });
        });
  }

  // A fatal end leaves by std::exit, which destroys no local and runs the static destructors in
  // an order of their own: the pollers stop and the controls go while the windows still stand.
  auto stopPollers = [&] {
    drives.reset();
    listener.reset();
  };
  AddShutdownStep(stopPollers);
  AddShutdownStep([] { TheEngine().Teardown(); });
  leaveAfterDisplayLoss = [&] {
    release();
    stopPollers();
    platform::PresenceLock::RemoveFilesOfHeld();  // the main window's: it is never destroyed now
  };

  RunGuarded(file, system);

  ClearShutdownSteps();
  stopPollers();
  release();
  // The controls go before the windows they draw into.
  TheEngine().Teardown();
  leaveAfterDisplayLoss = nullptr;
  platform::WindowSystem::SetCurrent(nullptr);
  return 0;
}

void LeaveAfterDisplayLoss() {
  if (leaveAfterDisplayLoss) leaveAfterDisplayLoss();
}

}  // namespace engine
