#include "engine/fatal_exit.h"

#include <cstdlib>
#include <vector>

namespace engine {
namespace {

ExitFunction& CurrentExit() {
  static ExitFunction exit = [](int code) { std::exit(code); };
  return exit;
}

std::vector<std::function<void()>>& ShutdownSteps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

}  // namespace

ExitFunction SetExitFunction(ExitFunction exit) {
  ExitFunction previous = std::move(CurrentExit());
  CurrentExit() = std::move(exit);
  return previous;
}

void AddShutdownStep(std::function<void()> step) { ShutdownSteps().push_back(std::move(step)); }

void ClearShutdownSteps() { ShutdownSteps().clear(); }

void EndProgram(int exitCode) {
  // Taken out first, so a step that ends the program again does not run the steps twice.
  std::vector<std::function<void()>> steps = std::move(ShutdownSteps());
  ShutdownSteps().clear();
  for (auto& step : steps) step();
  CurrentExit()(exitCode);
  std::exit(exitCode);  // an exit function that returned breaks its contract
}

void FatalMessage(const std::string& caption, const std::string& text, platform::BoxIcon icon) {
  platform::ShowMessageBox({caption, text, icon, platform::BoxButtons::Ok});
  EndProgram(kFatalExitCode);
}

}  // namespace engine
