#include "zazodur/encode_form.h"

#include "zazodur/worker.h"

namespace zazodur {

int EncodeForm::GetProgress() {
  int progress = encoder_.GetProgress();
  if (progress < 0) {
    // Asked now: the stop that follows the end starts the library's record afresh.
    if (!failed_) failure_ = encoder_.GetFailure(0);
    // A library that cannot tell why has the progress's code.
    if (failure_.code == 0) failure_.code = progress;
    failed_ = true;
    progress = 1000;
  }
  const bool ended = lastProgress_ != 1000 && progress == 1000;
  lastProgress_ = progress;
  if (ended) worker_.CommandRouter("encode", "fertig");
  return progress;
}

int EncodeForm::StartFile(const std::string& source, const std::string& target, int kbps) {
  lastProgress_ = 0;
  failed_ = false;
  failure_ = {};
  encoder_.LoadEncoder();
  return encoder_.StartFile(source.c_str(), target.c_str(), kbps);
}

int EncodeForm::StartStream(const std::string& source, const std::string& target, int kbps) {
  lastProgress_ = 0;
  failed_ = false;
  failure_ = {};
  encoder_.LoadEncoder();
  return encoder_.StartStream(source.c_str(), target.c_str(), kbps);
}

void EncodeForm::StopFile() {
  encoder_.StopStream();
  encoder_.Stop();
  encoder_.UnloadEncoder();
}

void EncodeForm::StopStream() { encoder_.StopStream(); }

}  // namespace zazodur
