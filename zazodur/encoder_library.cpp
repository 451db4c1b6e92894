/*
 * Turns the EncoderApi calls into calls of the library's C exports, found by name. Arguments are
 * passed on unchecked and result codes come back unchanged; ErrorOfEncoderResult later maps such a
 * code to a job error.
 */
#include "zazodur/encoder_library.h"

#include <cstdint>

#include "zazodur/worker.h"

namespace zazodur {

namespace {
// Negative, so that it cannot be taken for a progress value, which starts at 0.
constexpr int kNoEncoder = -1;
}  // namespace

int EncoderLibrary::LoadEncoder() { return library_.Call<int32_t>("mp3encLoadEncoder"); }
int EncoderLibrary::UnloadEncoder() { return library_.Call<int32_t>("mp3encUnloadEncoder"); }
int EncoderLibrary::StartFile(const char* wav, const char* mp3, int kbps) {
  // The export is found by name alone, so the cast states the integer's width at the call.
  return library_.Call<int32_t>("mp3encStartFile", wav, mp3, int32_t(kbps));
}
int EncoderLibrary::StartStream(const char* wav, const char* mp3, int kbps) {
  return library_.Call<int32_t>("mp3encStartStream", wav, mp3, int32_t(kbps));
}
int EncoderLibrary::StopStream() { return library_.Call<int32_t>("mp3encStopStream"); }
int EncoderLibrary::Stop() { return library_.Call<int32_t>("mp3encStop"); }

// A missing library must not read as "0 per mille" forever: it has no encoder.
int EncoderLibrary::GetProgress() {
  if (!library_.Symbol("mp3encGetProgress")) return kNoEncoder;
  return library_.Call<int32_t>("mp3encGetProgress");
}

int EncoderLibrary::StartFileJob(int job, const char* wav, const char* mp3, int kbps) {
  return library_.Call<int32_t>("mp3encStartFileJob", int32_t(job), wav, mp3, int32_t(kbps));
}
int EncoderLibrary::GetProgressJob(int job) {
  if (!library_.Symbol("mp3encGetProgressJob")) return kNoEncoder;
  return library_.Call<int32_t>("mp3encGetProgressJob", int32_t(job));
}
int EncoderLibrary::StopJob(int job) { return library_.Call<int32_t>("mp3encStopJob", int32_t(job)); }
EncoderApi::Failure EncoderLibrary::GetFailure(int job) {
  // Stays 0 unless the export writes a system error through the pointer.
  int32_t systemError = 0;
  const int code = library_.Call<int32_t>("mp3encGetFailure", int32_t(job), &systemError);
  return {code, systemError};
}

// Zero and above are no error. A negative code blames the source only for the three input codes:
// -5 gives kErrorNoSource, while -1 or -4 gives kErrorWriteFailed.
int ErrorOfEncoderResult(int code) {
  constexpr int kInputError = -3, kNotWave = -5, kReadError = -6;
  if (code >= 0) return 0;
  return code == kInputError || code == kNotWave || code == kReadError ? kErrorNoSource
                                                                       : kErrorWriteFailed;
}

}  // namespace zazodur
