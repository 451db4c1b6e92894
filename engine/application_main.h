// The main program's life from the first step to the exit code: one instance at a time (a
// second one hands its file to the first and ends), the program's folder as current folder,
// fonts, the hidden worker, the audio-CD autorun, the database, the main scene, the loop and the
// ordered shut-down. Main thread, except the worker launch.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/shared_memory.h"
#include "platform/windows/window_backend.h"

namespace engine {

// The channel and autorun calls of the communication library, the job counter of the player
// commands and the window back-end; the program binds the real ones, tests their fakes.
struct ApplicationServices {
  std::function<int32_t(const std::string& text, int32_t slot)> komSetString;
  std::function<std::string(int32_t slot)> komGetString;
  std::function<void()> komClose;
  // Opens the channel at start-up; why it cannot be opened (kind None when it is open).
  std::function<platform::JoinProblem()> openChannel;
  std::function<void()> disableAutorun;
  std::function<void()> enableAutorun;
  std::function<int32_t()> takeJobNumber;  // the current job number, counted up
  std::function<std::unique_ptr<platform::WindowBackend>()> makeBackend;
  // Why no window could be shown, asked before anything starts; empty (or unset) when one can.
  std::function<std::string()> displayProblem;
  bool watchDrives = true;  // poll the CD drives for inserted and removed discs
  // Where the instance lock and socket live; empty: the runtime folder.
  std::string runtimeFolder;
};

extern bool StartupSoundEnabled;  // cleared when the program starts with a file to play
extern int32_t ScreenWidth;       // the screen width when the loop started

inline constexpr const char* kInstanceLock = "MutexTunegarden";
inline constexpr const char* kWorkerPresence = "Wubo_Kom";
inline constexpr const char* kWorkerProgram = "runtime/zazodur";

// The whole sequence; the process's exit code.
int ApplicationMain(const std::vector<std::string>& arguments, ApplicationServices& services);

// A second instance: hands the file over through "play" and the running instance's socket
// and brings that instance's window forward. The exit code: 0, or 1 after a box (its words
// from "texte.txt") when the running instance does not answer.
int HandOver(const std::string& socket, const std::string& file);

// Starts the worker on a short thread of its own and returns at once.
void StartWorker();
// At shut-down: tells a worker that has written a status to end ("ende"), then leaves the
// channel. True when the exit job was sent.
bool StopWorker();

// After the display was lost, on the way out without destructors: stops the worker and the
// listener, and removes the instance socket and the lock files this process holds. Any thread;
// does nothing outside ApplicationMain.
void LeaveAfterDisplayLoss();

// The file argument: the program's arguments joined by blanks, as one command line gives it.
std::string FileArgument(const std::vector<std::string>& arguments);

// The socket of the running instance in the folder.
std::string InstanceSocketPath(const std::string& runtimeFolder);

}  // namespace engine
