#include "zazodur/encoder_library.h"

#include <cstdint>

namespace zazodur {

namespace {
constexpr int kNoEncoder = -1;
}  // namespace

int EncoderLibrary::LoadEncoder() { return library_.Call<int32_t>("mp3encLoadEncoder"); }
int EncoderLibrary::UnloadEncoder() { return library_.Call<int32_t>("mp3encUnloadEncoder"); }
int EncoderLibrary::StartFile(const char* wav, const char* mp3, int kbps) {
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

}  // namespace zazodur
