/*
 * Composes jobs as text and puts that text into the job slot over blanks written beforehand.
 * JobPost spans the exchange from blanking to writing; PostCommandJob does it in one call, without
 * the check for refused names. The value functions compare option texts exactly, case included,
 * and fall back to a default for unknown or empty text.
 */
#include "commands/job_posting.h"

#include "commands/player_command.h"
#include "engine/texte.h"
#include "kom/channel.h"

namespace commands {

namespace {
void WriteSlot(const jobs::JobTextBuilder& builder) {
  const std::string text = builder.Close();
  KomSetString(text.c_str(), kom::kJobSlot);
}
}  // namespace

void BlankJobSlot(std::size_t count) {
  const std::string blanks(count, ' ');
  KomSetString(blanks.c_str(), kom::kJobSlot);
}

// The comma operator blanks the slot before the number is counted up; number_ is declared before
// builder_, so the builder receives a set value.
JobPost::JobPost(std::size_t blanks)
    : number_((BlankJobSlot(blanks), JobNumber.fetch_add(1))), builder_(number_) {}

bool JobPost::Write(engine::ControlEngine& engine) const {
  if (!builder_.Refused().empty()) {
    RefuseName(engine, builder_.Refused());
    return false;
  }
  WriteSlot(builder_);
  return true;
}

void PostCommandJob(std::string_view command) {
  JobPost post;
  post.Text().Add("command", command);
  WriteSlot(post.Text());
}

// CR and LF are marked separately, so "a\r\nb" shows as "a[line break][line break]b".
void RefuseName(engine::ControlEngine& engine, std::string_view name) {
  std::string shown = "\n";  // the name on a line of its own, after the text
  for (char c : name) {
    if (c == '\r' || c == '\n')
      shown += kLineBreakMark;
    else
      shown += c;
  }
  engine::ShowTextMessage(engine, "NameNotCarried", engine::box::kOk, shown);
}

std::string AnalogValue(std::string_view cdPlayOption) {
  return cdPlayOption == "Analog" ? "1" : "0";
}

std::string QualityValue(std::string_view grabSpeedOption) {
  return grabSpeedOption == "Normal" ? "0" : "1";
}

// "x1" has no branch of its own and reaches the final "0".
std::string WriteSpeedValue(std::string_view writeSpeedOption) {
  if (writeSpeedOption == "x2") return "2";
  if (writeSpeedOption == "x4") return "4";
  if (writeSpeedOption == "Maximum") return "99";
  return "0";
}

std::string CopyIsoValue(std::string_view writerTypeOption) {
  return writerTypeOption == "Cdrom" ? "1" : "0";
}

}  // namespace commands
