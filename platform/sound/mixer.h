// The sound card's mixer as the record-source routines see it: the capture side's list of
// sources, each with a switch per channel.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The capture side's source list. In a single-select list one source is taken at a time (an
// enumerated capture source); in a multiple-select list every source has switches of its own
// (the capture switches).
struct CaptureList {
  struct Item {
    std::string name;
    std::vector<bool> on;  // per channel; one for a control that switches every channel alike
  };
  bool singleSelect = false;
  std::vector<Item> items;
};

// One open mixer. Every call from one thread.
class Mixer {
 public:
  virtual ~Mixer() = default;
  // The capture source list; nullopt when the mixer has none.
  virtual std::optional<CaptureList> ReadCaptureList() = 0;
  // Writes back the switches of a list this mixer read. In a single-select list a channel takes
  // the first item that is on in it, and keeps its source when none is. False when the mixer
  // refused a switch.
  virtual bool WriteCaptureList(const CaptureList& list) = 0;
};

// The default sound card's mixer; null when there is none (no card, no sound system).
std::unique_ptr<Mixer> OpenMixer();

}  // namespace platform
