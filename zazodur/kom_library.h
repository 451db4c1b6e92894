// KomApi over libzrt_kom.so, each export bound by name at its first call.
#pragma once

#include <string>

#include "platform/process/binder.h"
#include "zazodur/kom_api.h"

namespace zazodur {

// A new call needs a pure virtual in KomApi, an override here and its export name in the .cpp. The
// worker and the test panel share one object, and so one channel and one player.
class KomLibrary final : public KomApi {
 public:
  // Takes the full path of the library file; main builds it from the install folder.
  explicit KomLibrary(std::string path) : library_(std::move(path)) {}

  int KomInit() override;
  int KomClose() override;
  int KomSetString(const char* text, int slot) override;
  int KomGetString(char* buffer, int slot) override;
  int KomSetVar(int index, int value) override;
  int KomGetVar(int index) override;
  int KomWaitJob(int seen, int ms) override;
  bool HasJobBell() override;
  int AHwnd(std::intptr_t window) override;
  int SoundPlay(const char* path, int number, const char* target) override;
  int SoundSchritt(int n) override;
  int SoundDecodeFailure(char* reason, int size) override;
  int SoundClose() override;
  int SoundPitch(int rate) override;
  int SoundGetPosition() override;
  int SoundSetPosition(int value) override;
  int SoundGetZeit() override;
  int ASeek(int percent) override;
  int AJog(int flag) override;
  int SoundGetError() override;
  int SoundSetError(int code) override;
  int SoundDuration(const char* path) override;
  int cdplay(int track) override;
  int cdstop() override;
  int cdgettrackduration(int track) override;
  int cdsetposition(int perMille) override;
  int cdgetposition_pm() override;
  int cdgetposition_ms() override;

 private:
  // Used from two threads: the detached bell thread may sit in KomWaitJob without limit while the
  // worker's thread makes other calls, so this object has to last until the process ends.
  platform::LazyLibrary library_;
};

}  // namespace zazodur
