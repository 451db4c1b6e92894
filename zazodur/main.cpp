// zazodur: the hidden worker. "zazodur test [folder]" adds the console test panel.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "platform/process/form_loop.h"
#include "platform/places/places.h"
#include "platform/process/presence_lock.h"
#include "platform/process/shared_memory.h"
#include "zazodur/encoder_controller.h"
#include "zazodur/encoder_library.h"
#include "zazodur/grab_controller.h"
#include "zazodur/iso_server_link.h"
#include "zazodur/kom_library.h"
#include "zazodur/owner_watch.h"
#include "zazodur/test_panel.h"
#include "zazodur/worker.h"
#include "zazodur/writer_controller.h"
#include "platform/files/file_operations.h"

namespace {

constexpr const char* kWorkerPresence = "Wubo_Kom";
constexpr const char* kMainProgramPresence = "Wubo Tunegarden";
constexpr int kOwnerGoneExitCode = 4;

class ProcessHost final : public zazodur::WorkerHost {
 public:
  bool MainProgramPresent() override { return platform::PresenceLock::IsHeld(kMainProgramPresence); }
  void EndProcess(int code) override {
    // Only the output streams: flushing all would wait for the lock of a blocked stdin read.
    std::fflush(stdout);
    std::fflush(stderr);
    platform::PresenceLock::RemoveFilesOfHeld();  // no destructor runs to remove them
    std::_Exit(code);
  }
  int ProcessId() override { return static_cast<int>(::getpid()); }
};

// Workers, programs and burn servers killed outright leave their temp folder, channel, socket
// and lock files; only what no living process holds goes.
void RemoveWhatDeadProcessesLeft(const platform::Places& places) {
  places.RemoveLeftTempFolders();
  platform::SharedMemory::RemoveLeftBlocks(places.RuntimeFolder());
  isoburn::RemoveLeftServerFiles(places.RuntimeFolder(), zazodur::kIsoServerProgId);
}

}  // namespace

int main(int argc, char** argv) {
  platform::FormLoop::BlockTerminationSignals();  // before any thread exists
  // One worker at a time; a second one ends before it touches the channel.
  auto presence = platform::PresenceLock::TryAcquire(kWorkerPresence);
  if (!presence) return 0;

  const platform::Places& places = platform::Places::Get();
  RemoveWhatDeadProcessesLeft(places);
  platform::SystemClock clock;
  platform::FormLoop loop(clock);
  zazodur::KomLibrary kom(places.InstallFolder() + "/libzrt_kom.so");
  ProcessHost host;
  zazodur::Worker worker(kom, loop, host,
                         {zazodur::MakeTempFileName(places.PrivateTempFolder(), 0),
                          places.StateFolder() + "/", places.ProgramFolder() + "/"});
  zazodur::GrabController grab(worker, zazodur::GrabController::SystemDevices());
  zazodur::WriterController writer(
      worker, zazodur::WriterController::SystemDevice(places.PrivateTempFolder()),
      zazodur::WriterController::kSilenceLimit, zazodur::WriterController::SystemDataWriter());
  zazodur::ProcessIsoServerLink isoServer(places.ProgramFolder() + "/iso_zrt",
                                          places.RuntimeFolder());
  worker.devices().isoServer = &isoServer;
  zazodur::EncoderLibrary encoder(places.InstallFolder() + "/libzrtmp3enc.so");
  zazodur::EncoderController encoderController(worker, encoder);
  worker.Start();
  // The owner is the program that started this worker, while it keeps its presence.
  const pid_t owner = ::getppid();
  zazodur::OwnerWatch ownerWatch(
      [&host, owner] { return host.MainProgramPresent() && ::getppid() == owner; },
      [&places, &host] {
        std::fputs("zazodur: stuck in a job after its program has gone; ending\n", stderr);
        platform::DeleteForGood({places.PrivateTempFolder()});
        host.EndProcess(kOwnerGoneExitCode);
      });
  worker.OnTick([&ownerWatch] { ownerWatch.Beat(); });
  worker.ListenToJobBell();
  loop.WatchTerminationSignals([&] {
    worker.Unload();
    host.EndProcess(0);
  });

  std::optional<zazodur::TestPanel> panel;
  if (argc >= 2 && std::string_view(argv[1]) == "test") {
    panel.emplace(kom, loop, argc >= 3 ? argv[2] : "", std::cout);
    worker.OnJobRead([&](const std::string& text) { panel->ShowJobRead(text); });
    panel->Start();
    panel->WatchInput(std::cin);
  }
  loop.Run();
  return 0;
}
