// Posting a job to the worker: the job slot is blanked first (the worker takes a slot that
// begins with a blank as empty), the job takes its number, the command composes its text, and
// the finished text replaces the blanks. Also the value rules that several jobs share.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "jobs/job_texts.h"

namespace engine {
class ControlEngine;
}

namespace commands {

// Blanks before a job; before the worker starts and before the shut-down job, fewer do.
inline constexpr std::size_t kJobBlanks = 29000;
inline constexpr std::size_t kStartBlanks = 1000;

// Writes count blanks into the job slot.
void BlankJobSlot(std::size_t count = kJobBlanks);

// One job post. Construction blanks the slot and takes the job number (counting JobNumber up);
// the command adds its keys to Text(); Write puts the closed text into the slot. A post that is
// never written, or that Write refuses, leaves the blanks, and its number stays used.
class JobPost {
 public:
  explicit JobPost(std::size_t blanks = kJobBlanks);
  JobPost(const JobPost&) = delete;
  JobPost& operator=(const JobPost&) = delete;

  jobs::JobTextBuilder& Text() { return builder_; }
  std::int32_t Number() const { return number_; }
  // Writes the text, or refuses the whole job when a name could not be carried: then the user
  // is told which, nothing is posted, and the answer is false.
  bool Write(engine::ControlEngine& engine) const;

 private:
  std::int32_t number_;
  jobs::JobTextBuilder builder_;
};

// Posts a job that carries only its command word ("stop").
void PostCommandJob(std::string_view command);

// Tells the user that a file's name holds a line break, which no job and no burn list can
// carry, so nothing was started. The name follows on a line of its own, each break shown as
// kLineBreakMark.
inline constexpr std::string_view kLineBreakMark = "[line break]";
void RefuseName(engine::ControlEngine& engine, std::string_view name);

// The value rules of the job keys, from the options' texts.
// analog: "1" for "Analog" exactly, else "0".
std::string AnalogValue(std::string_view cdPlayOption);
// quality of grab, encode and CD copy: "0" for "Normal", else "1".
std::string QualityValue(std::string_view grabSpeedOption);
// speed of write and CD copy: "x1" 0, "x2" 2, "x4" 4, "Maximum" 99, anything else 0.
std::string WriteSpeedValue(std::string_view writeSpeedOption);
// iso of CD copy: "1" for "Cdrom", else "0".
std::string CopyIsoValue(std::string_view writerTypeOption);

}  // namespace commands
