/*
 * Turns the outcome of opening the sound channel into a yes or no, choosing a message by the kind
 * of problem and showing it.
 */
#include "engine/sound_channel_check.h"

#include <array>
#include <string>

#include "engine/database_reader.h"
#include "engine/texte.h"
#include "platform/windows/message_box.h"

namespace engine {
namespace {

// One sentence a line: the system's boxes do not wrap, and the path makes the text long.
std::string SentencePerLine(std::string text) {
  // "a. b" becomes "a.", a line break and "b": the blank is replaced, so the length stays.
  for (size_t at = 0; (at = text.find(". ", at)) != std::string::npos; ++at) text[at + 1] = '\n';
  return text;
}

}  // namespace

bool ConfirmChannelOpen(const platform::JoinProblem& problem) {
  using Kind = platform::JoinProblem::Kind;
  if (problem.kind == Kind::None) return true;
  const TextsTable texts = DatabaseReader::LoadTexts();
  std::string key = "$TEXT_SOUND_CHANNEL_FAILED";
  // These serve a channel that failed or was changed; a taken one names the owner in place of the
  // reason.
  std::array<TextArgument, 2> arguments{problem.file, problem.reason};
  if (problem.kind == Kind::TakenByAnotherUser) {
    key = "$TEXT_SOUND_CHANNEL_TAKEN";
    arguments = {problem.file, problem.owner};
  } else if (problem.kind == Kind::ChangedFromOutside) {
    key = "$TEXT_SOUND_CHANNEL_CHANGED";
  }
  platform::ShowMessageBox({TextOfTable(texts, "$HEADER_SOUND_CHANNEL"),
                            SentencePerLine(FormatMessageText(TextOfTable(texts, key), arguments)),
                            platform::BoxIcon::Error, platform::BoxButtons::Ok});
  return false;
}

}  // namespace engine
