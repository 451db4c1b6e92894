// EncoderApi over libzrtmp3enc.so, each export bound by name at its first call.
#pragma once

#include <string>

#include "platform/process/binder.h"
#include "zazodur/encoder_api.h"

namespace zazodur {

// Keeps no record of running encodings: the plain methods name no job, and the job methods and
// GetFailure pass the caller's number on as it is.
class EncoderLibrary final : public EncoderApi {
 public:
  explicit EncoderLibrary(std::string path) : library_(std::move(path)) {}

  int LoadEncoder() override;
  int UnloadEncoder() override;
  int StartFile(const char* wav, const char* mp3, int kbps) override;
  int StartStream(const char* wav, const char* mp3, int kbps) override;
  int StopStream() override;
  int Stop() override;
  int GetProgress() override;
  int StartFileJob(int job, const char* wav, const char* mp3, int kbps) override;
  int GetProgressJob(int job) override;
  int StopJob(int job) override;
  Failure GetFailure(int job) override;

 private:
  // Both progress methods also ask it whether their export exists before calling.
  platform::LazyLibrary library_;
};

}  // namespace zazodur
