#include "zazodur/encoder_controller.h"

#include <cmath>

#include "zazodur/device_form.h"
#include "zazodur/file_steps.h"
#include "zazodur/same_word.h"

namespace zazodur {

EncoderController::EncoderController(Worker& worker, EncoderApi& encoder)
    : worker_(worker), state_(worker.state().device), encoder_(encoder) {
  DeviceHooks& hooks = worker_.devices();
  hooks.encode = [this](const DeviceCommand& c) { Command(c); };
  hooks.encoderProgress = [this] { return state_.encoderProgress = Form().GetProgress(); };
  hooks.stopEncoderStream = [this] { Form().StopStream(); };
  hooks.unloadForms = [this] {
    form_.reset();
    state_.encodeFormLoaded = 0;
  };
}

EncoderController::~EncoderController() {
  DeviceHooks& hooks = worker_.devices();
  hooks.encode = nullptr;
  hooks.encoderProgress = nullptr;
  hooks.stopEncoderStream = nullptr;
  hooks.unloadForms = nullptr;
}

EncodeForm& EncoderController::Form() {
  if (!form_) form_ = std::make_unique<EncodeForm>(worker_, encoder_);
  return *form_;
}

void EncoderController::Command(const DeviceCommand& c) {
  if (SameWord(c.command, "init")) {
    LoadEncodeForm(state_.encodeFormLoaded, [this] { Form(); });
  } else if (SameWord(c.command, "start")) {
    Start(c, false);
  } else if (SameWord(c.command, "stream")) {
    Start(c, true);
  } else if (SameWord(c.command, "fertig")) {
    Finished();
  } else if (SameWord(c.command, "close") || SameWord(c.command, "stop")) {
    StopEncoderAndWait();
  }
}

// A finished MP3 is kept; one whose encoding failed is partial and is deleted, so that no
// broken file passes for a converted one.
void EncoderController::Finished() {
  if (!Form().Failed()) state_.encoderTarget.clear();
  StopEncoderAndWait();
  state_.encoderProgress = 1000;
}

void EncoderController::Start(const DeviceCommand& c, bool stream) {
  state_.encoderTarget.clear();
  state_.encoderProgress = 0;
  StopEncoderAndWait();
  const std::string source = TrimBlanks(c.value), target = TrimBlanks(c.arg4);
  platform::FormLoop& loop = worker_.loop();
  for (int look = 0; !stream && !Exists(source) && look < kSourceLooks; ++look) loop.Sleep(100);
  if (!Exists(source)) {
    state_.encoderProgress = 1000;
    state_.encoderTarget.clear();
    return;
  }
  ClearAndDelete(target);
  const int kbps = static_cast<int>(std::nearbyint(jobs::LeadingNumber(c.arg5) / 1000.0));
  if (stream)
    Form().StartStream(source, target, kbps);
  else
    Form().StartFile(source, target, kbps);
  state_.encoderTarget = c.arg4;
}

void EncoderController::StopEncoderAndWait() {
  Form().StopFile();
  const std::string target = TrimBlanks(state_.encoderTarget);
  if (!target.empty()) {
    Delete(target);
    if (Exists(target)) {
      Form().StopFile();
      platform::FormLoop& loop = worker_.loop();
      const platform::Millis t0 = loop.clock().Now();
      while (Exists(target) && loop.clock().Now() - t0 <= kDeleteGiveUp) {
        loop.Sleep(20);
        ClearAndDelete(target);
      }
    }
  }
  state_.encoderProgress = 0;
  state_.encoderTarget.clear();
}

}  // namespace zazodur
