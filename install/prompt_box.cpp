/*
 * Puts a message box to the user through SDL or as a prompt on the terminal. Choices turns the
 * box's buttons into lower-case words with their answers; Show prints them and compares the typed
 * line with them.
 */
#include "install/prompt_box.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/sdl/message_box.h"

namespace install {
namespace {

using platform::BoxAnswer;
using platform::BoxButtons;

std::vector<std::pair<std::string, BoxAnswer>> Choices(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok: return {{"ok", BoxAnswer::Ok}};
    case BoxButtons::OkCancel: return {{"ok", BoxAnswer::Ok}, {"cancel", BoxAnswer::Cancel}};
    case BoxButtons::AbortRetryIgnore:
      return {{"abort", BoxAnswer::Abort}, {"retry", BoxAnswer::Retry}, {"ignore", BoxAnswer::Ignore}};
    case BoxButtons::RetryCancel: return {{"retry", BoxAnswer::Retry}, {"cancel", BoxAnswer::Cancel}};
    case BoxButtons::YesNo: return {{"yes", BoxAnswer::Yes}, {"no", BoxAnswer::No}};
    case BoxButtons::YesNoCancel:
      return {{"yes", BoxAnswer::Yes}, {"no", BoxAnswer::No}, {"cancel", BoxAnswer::Cancel}};
  }
  // Reached only by a value outside the cases above.
  return {{"ok", BoxAnswer::Ok}};
}

std::string Lower(std::string text) {
  // The cast matters because tolower is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string TerminalText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops the CR of a CR LF pair, whose LF is copied next; a lone CR becomes LF. "a\r\nb\rc"
    // gives three lines.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  return out;
}

PromptMessageBox::PromptMessageBox(std::istream& in, std::ostream& out, bool useSdl)
    : in_(in), out_(out), useSdl_(useSdl) {}

bool PromptMessageBox::SdlBoxesUsable() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // These drivers show nothing, so a box would wait for an answer unseen.
  if (driver && (!std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen"))) return false;
  bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  return display && !::isatty(STDIN_FILENO);
}

BoxAnswer PromptMessageBox::Show(const platform::MessageBoxRequest& request) {
  if (useSdl_) {
    BoxAnswer answer = platform::SdlMessageBox().Show(request);
    // None from SDL means no answer was obtained, so the question is put on the terminal instead.
    if (answer != BoxAnswer::None) return answer;
  }
  auto choices = Choices(request.buttons);
  out_ << "\n== " << TerminalText(request.caption) << " ==\n" << TerminalText(request.text) << "\n";
  for (;;) {
    out_ << "[";
    for (size_t i = 0; i < choices.size(); ++i) out_ << (i ? "/" : "") << choices[i].first;
    out_ << "] " << std::flush;
    std::string line;
    // Without this return the loop would ask forever at the end of input.
    if (!std::getline(in_, line)) return BoxAnswer::None;
    line = Lower(line);
    if (line.empty() && choices.size() == 1) return choices[0].second;
    for (const auto& [word, answer] : choices)
      if (!line.empty() && word.rfind(line, 0) == 0) return answer;
  }
}

}  // namespace install
