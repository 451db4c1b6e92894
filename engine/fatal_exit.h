// How the program ends after a fatal data error: a message box, the shut-down steps that the
// start-up registered (worker, locks, shared memory), then the exit with a non-zero code.
#pragma once

#include <functional>
#include <string>

#include "platform/windows/message_box.h"

namespace engine {

constexpr int kFatalExitCode = 1;

// What an injected exit function throws to end the program without ending the process (tests).
// Event delivery lets it pass instead of reporting "event crashed".
struct ProgramEndRequested {
  int exitCode;
};

using ExitFunction = std::function<void(int exitCode)>;

// Replaces the exit (std::exit by default); gives the previous one. The function must not
// return: it ends the process or throws ProgramEndRequested.
ExitFunction SetExitFunction(ExitFunction exit);

// Registers a step that runs, in registration order, before a fatal exit.
void AddShutdownStep(std::function<void()> step);
void ClearShutdownSteps();

// Runs the shut-down steps once, then the exit function.
[[noreturn]] void EndProgram(int exitCode);

// Shows the box (one OK button) and ends the program with kFatalExitCode.
[[noreturn]] void FatalMessage(const std::string& caption, const std::string& text,
                               platform::BoxIcon icon = platform::BoxIcon::None);

}  // namespace engine
