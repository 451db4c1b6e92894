// A mixer for tests: answers the capture list it was given and keeps every list written to it.
#pragma once

#include <optional>
#include <vector>

#include "platform/sound/mixer.h"

namespace platform::fakes {

class FakeMixer final : public Mixer {
 public:
  explicit FakeMixer(std::optional<CaptureList> list, bool refuses = false)
      : list_(std::move(list)), refuses_(refuses) {}

  std::optional<CaptureList> ReadCaptureList() override { return list_; }
  bool WriteCaptureList(const CaptureList& list) override {
    written_.push_back(list);
    if (!refuses_) list_ = list;
    return !refuses_;
  }
  const std::vector<CaptureList>& Written() const { return written_; }

 private:
  std::optional<CaptureList> list_;
  bool refuses_;
  std::vector<CaptureList> written_;
};

}  // namespace platform::fakes
