// An in-memory libzrt_kom for the worker's tests: two slots, ten variables, a player whose
// position the test sets, and a log of the player and CD calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zazodur/kom_api.h"
#include "zazodur/worker.h"

namespace zazodur::testing {

class FakeKom final : public KomApi {
 public:
  std::string slots[2];
  int vars[10] = {};
  int mapped = 0;  // KomInit calls minus KomClose calls that had a view
  std::vector<std::string> calls;  // "SoundPlay path,1,", "ASeek 50", ...
  int soundPlayResult = 1;
  int position = 0, playTime = 0, errorCell = 0;
  int cdPositionPm = 0, cdPositionMs = 0, cdTrackSeconds = -1;
  // Decode mode: SoundPlay with a target creates it; each SoundSchritt adds decodeStep per mille.
  int decodeStep = 100;
  // The decode fails once it reaches this per mille: the library removes its target and tells
  // failSide (kDecodeTargetFailed or kDecodeSourceFailed) with failReason.
  int failAt = 100000;
  int failSide = kDecodeTargetFailed;
  std::string failReason = "No space left on device";
  // What SoundDecodeFailure answers: set by a failed step, or by the test.
  int decodeFailureSide = 0;
  std::string decodeFailureReason;
  std::string decodeTarget;  // the file the decode writes (a part beside the job's target)
  int durationMs = 0;  // what SoundDuration answers for any file
  bool decoding = false;
  int decoded = 0;
  int schrittCalls = 0;
  int jobSlotReads = 0;
  int statusWrites = 0;
  // Runs before each read of the job slot (a writer that is still busy).
  std::function<void()> beforeJobSlotRead;

  int KomInit() override;
  int KomClose() override;
  int KomSetString(const char* text, int slot) override;
  int KomGetString(char* buffer, int slot) override;
  int KomSetVar(int index, int value) override;
  int KomGetVar(int index) override;
  // The tests wake the worker themselves (Worker::Wake), as the bell's thread would.
  int KomWaitJob(int seen, int) override { return seen; }
  bool HasJobBell() override { return false; }
  int AHwnd(std::intptr_t) override { return 1; }
  int SoundPlay(const char* path, int number, const char* target) override;
  int SoundSchritt(int n) override;
  int SoundDecodeFailure(char* reason, int size) override;
  int SoundClose() override;
  int SoundPitch(int rate) override;
  int SoundGetPosition() override { return position; }
  int SoundSetPosition(int value) override;
  int SoundGetZeit() override { return playTime; }
  int ASeek(int percent) override;
  int AJog(int flag) override;
  int SoundGetError() override { return errorCell; }
  int SoundSetError(int code) override;
  int SoundDuration(const char*) override { return durationMs; }
  int cdplay(int track) override;
  int cdstop() override;
  int cdgettrackduration(int track) override;
  int cdsetposition(int perMille) override;
  int cdgetposition_pm() override { return cdPositionPm; }
  int cdgetposition_ms() override { return cdPositionMs; }

  int Count(const std::string& prefix) const;
  void ClearCalls() { calls.clear(); }
};

class FakeHost final : public WorkerHost {
 public:
  bool present = true;
  int endCode = -1;  // -1 while the process runs
  bool MainProgramPresent() override { return present; }
  void EndProcess(int code) override { endCode = code; }
  int ProcessId() override { return 4242; }
};

// A path as the job names it: a part beside a target gives the target.
std::string FinalName(const std::string& path);

// "#Anfang#", the number, key and value lines, "#Ende#".
std::string Job(int number, std::vector<std::pair<std::string, std::string>> entries);

}  // namespace zazodur::testing
