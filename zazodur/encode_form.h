// The encoder form: the worker's five calls into the encoder library. It remembers the last
// progress it answered, so that the end of an encoding is reported to the router once.
#pragma once

#include <string>

#include "zazodur/encoder_api.h"

namespace zazodur {

class Worker;

class EncodeForm {
 public:
  EncodeForm(Worker& worker, EncoderApi& encoder) : worker_(worker), encoder_(encoder) {}

  // Per mille of the running encoding; a failure counts as 1000. The step to 1000 sends
  // "fertig" to the encode device once.
  int GetProgress();
  // The starts answer the library's result: 0, or a negative code when it could not start.
  int StartFile(const std::string& source, const std::string& target, int kbps);
  // The quality the load chose stays in force for a stream.
  int StartStream(const std::string& source, const std::string& target, int kbps);
  void StopFile();    // stop and unload the encoder
  // The stream's WAV file is complete: the encoder ends at the size it has now.
  void StopStream();
  // The last encoding ended with a failure of the library (a negative progress): why, as the
  // library told it.
  bool Failed() const { return failed_; }
  const EncoderApi::Failure& Failure() const { return failure_; }

 private:
  Worker& worker_;
  EncoderApi& encoder_;
  int lastProgress_ = 0;
  bool failed_ = false;
  EncoderApi::Failure failure_;
};

}  // namespace zazodur
