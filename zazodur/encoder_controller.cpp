#include "zazodur/encoder_controller.h"

#include <cmath>
#include <cstring>

#include "zazodur/device_form.h"
#include "zazodur/file_steps.h"
#include "zazodur/same_word.h"

namespace zazodur {

EncoderController::EncoderController(Worker& worker, EncoderApi& encoder)
    : worker_(worker),
      state_(worker.state().device),
      encoder_(encoder),
      encodings_(encoder, worker.PartJournal(), ParallelEncodings::UsableProcessors(),
                 [this] { worker_.BeatStatus(); }) {
  DeviceHooks& hooks = worker_.devices();
  hooks.encodings = &encodings_;
  encodings_.OnWriteFailure([this](const platform::FileFailure& f) { worker_.NoteFileFailure(f); });
  hooks.encode = [this](const DeviceCommand& c) { Command(c); };
  hooks.encoderProgress = [this] { return state_.encoderProgress = Form().GetProgress(); };
  hooks.unloadForms = [this] {
    form_.reset();
    state_.encodeFormLoaded = 0;
  };
}

EncoderController::~EncoderController() {
  DeviceHooks& hooks = worker_.devices();
  hooks.encode = nullptr;
  hooks.encoderProgress = nullptr;
  hooks.unloadForms = nullptr;
  hooks.encodings = nullptr;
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

// A finished MP3 takes its name; one whose encoding failed is partial and is dropped, so that
// no broken file passes for a converted one.
void EncoderController::Finished() {
  const bool failed = Form().Failed();
  Form().StopFile();  // the library lets go of the file
  const bool named = !failed && part_ && part_->Publish([this] { worker_.BeatStatus(); });
  if (!failed && part_ && !named) worker_.NoteFileFailure(part_->Failure());
  if (failed && part_) NoteFailedEncoding(Form().Failure());
  if (!named && state_.encoderError == 0) state_.encoderError = kErrorWriteFailed;
  part_.reset();
  state_.encoderTarget.clear();
  state_.encoderProgress = 1000;
}

// A source the library could not read is the source's failure (11), anything else the MP3's
// (10); each is noted with the system's words where the library kept them.
void EncoderController::NoteFailedEncoding(const EncoderApi::Failure& failure) {
  state_.encoderError = ErrorOfEncoderResult(failure.code);
  const std::string reason = failure.systemError != 0 ? std::strerror(failure.systemError) : "";
  if (state_.encoderError == kErrorNoSource)
    worker_.NoteFileFailure({source_, reason.empty() ? "it could not be read as a WAV file" : reason});
  else
    worker_.NoteFileFailure({target_, reason.empty() ? "the encoder could not write it" : reason});
}

void EncoderController::Start(const DeviceCommand& c, bool stream) {
  state_.encoderTarget.clear();
  state_.encoderProgress = 0;
  StopEncoderAndWait();
  state_.encoderError = 0;
  const std::string source = TrimBlanks(c.value), target = TrimBlanks(c.arg4);
  source_ = c.value;  // as the job names them, for the box
  target_ = c.arg4;
  platform::FormLoop& loop = worker_.loop();
  for (int look = 0; !stream && !Exists(source) && look < kSourceLooks; ++look) loop.Sleep(100);
  if (!Exists(source) || target.empty()) {
    state_.encoderProgress = 1000;
    state_.encoderError = target.empty() ? 0 : kErrorNoSource;
    return;
  }
  // The library makes the part and writes it only through its own descriptor.
  part_ = std::make_unique<platform::OutputFile>(target, platform::PublishAs::kReplace, worker_.PartJournal(), platform::Maker::kWriter);
  if (!part_->IsOpen()) {
    worker_.NoteFileFailure(part_->Failure());
    part_.reset();
    state_.encoderProgress = 1000;
    state_.encoderError = kErrorWriteFailed;
    return;
  }
  const int kbps = static_cast<int>(std::nearbyint(jobs::LeadingNumber(c.arg5) / 1000.0));
  const int started = stream ? Form().StartStream(source, part_->WriterPath(), kbps)
                             : Form().StartFile(source, part_->WriterPath(), kbps);
  state_.encoderTarget = c.arg4;
  if (started == 0 && part_->Adopt()) {
    state_.encoderError = 0;
    return;
  }
  // Not started, or the part is no longer the file the library made: the library stops and
  // removes what it made; the progress then reads as ended.
  const EncoderApi::Failure failure{started, started != 0 ? encoder_.GetFailure(0).systemError : 0};
  Form().StopFile();
  if (started != 0) NoteFailedEncoding(failure);
  part_.reset();
  if (started == 0) state_.encoderError = kErrorWriteFailed;
}

void EncoderController::StopEncoderAndWait() {
  encodings_.StopAll();
  Form().StopFile();
  part_.reset();  // a part not committed goes with it
  state_.encoderProgress = 0;
  state_.encoderTarget.clear();
}

}  // namespace zazodur
