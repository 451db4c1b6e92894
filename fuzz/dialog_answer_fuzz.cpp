// What zenity prints, as the path the commands use: only zenity's own closing line feed goes;
// a name that still holds a line break or a NUL is refused with a reason, never cut; a taken
// name keeps every byte, in the playlist saved under it (an extension only added behind it)
// and in the archive folder chosen (only doubled "/" collapse).
#include <cstdlib>
#include <string>

#include "browsers/path_utils.h"
#include "commands/player_command.h"
#include "fuzz/fuzz_support.h"
#include "platform/windows/file_dialogs.h"

namespace {

std::string WithoutDoubledSlashes(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i)
    if (!(i > 1 && path[i] == '/' && out.back() == '/')) out += path[i];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string output(fuzz::Text(data, size));
  const platform::FileDialogAnswer answer = platform::ZenityAnswer(output);
  std::string name = output;
  if (!name.empty() && name.back() == '\n') name.pop_back();
  const bool broken = name.find_first_of(std::string("\n\0", 2)) != std::string::npos;
  if (broken) {
    if (!answer.path.empty() || answer.problem.empty()) std::abort();
    return 0;
  }
  if (answer.path != name || !answer.problem.empty()) std::abort();

  const std::string playlist = commands::WithPlaylistExtension(answer.path);
  if (playlist.compare(0, answer.path.size(), answer.path) != 0) std::abort();
  if (playlist.size() > answer.path.size() + 4) std::abort();

  const std::string folder = browsers::NormalisePath(answer.path);
  if (answer.path.size() >= 2 && folder != WithoutDoubledSlashes(answer.path)) std::abort();
  if (answer.path.size() < 2 && folder != answer.path) std::abort();
  return 0;
}
