// The worker's state, one record per process: the job read last, the status, the devices,
// the play job and the life cycle. Only the worker's one thread touches it.
#pragma once

#include <string>

#include "jobs/job_texts.h"
#include "zazodur/burn_state.h"

namespace zazodur {

// Where the worker keeps and finds its files; each folder ends in "/".
struct WorkerPaths {
  std::string tempFile;    // the worker's temporary file in its private temp folder; may be empty
  std::string windowsDir;  // the state folder: the burn list and its result
  std::string programDir;  // the worker's own folder, where the ISO server lies
};

// Device state of the router's controllers.
struct DeviceState {
  std::string playFile;     // the file the player last started; jog restarts it
  int grabProgress = 0;     // per mille of the running read, 1000 when it has ended
  std::string grabTarget;
  int grabTrackLength = 0;  // ms
  int grabFormLoaded = 0;
  bool grabReadStarted = false;  // the last grab start began a read
  bool grabFailed = false;       // that read ended in a failure; its file is gone
  bool grabWriteFailed = false;  // the failure was its file's: it could not be written
  std::string grabFailureReason;  // the reason the system gave for either, when one is known
  int encoderProgress = 0;  // per mille of the running encoding, 1000 when it has ended
  std::string encoderTarget;  // the MP3 being written; empty when none is or it is finished
  int encoderError = 0;       // the error code of the last encoding that made no MP3, else 0
  int encodeFormLoaded = 0;
  int trackWavs = 0;  // WAV files a grab to MP3 has read its tracks into; numbers their names
};

struct WorkerState {
  jobs::JobRecord currentJob;  // the job read last, key by key
  std::string lastSlotRead;

  // Live playback controls as last applied.
  int lastJog = 0, lastPitch = 0, lastSeek = 0;

  // Status.
  std::string statusWord;
  int statusProgress = 0, statusPlayTime = 0, statusError = 0;
  // An error of the running job itself (11: a track could not be read), reported in place of
  // the player's until the next job arrives.
  int jobError = 0;
  int workerProgress = 0;  // per mille of a decode, grab or encode job
  int pairIndex = 0;
  int pairCount = 0;     // pairs of the running decode, grab or encode job
  int stepProgress = 0;  // per mille of the file being decoded
  std::string decodeTarget;
  int statusDepth = 0;
  bool stopBusy = false;

  // Play job.
  int playJobDepth = 0;
  bool analogCdPlaying = false;
  bool digitalCdPlaying = false;
  int cdTrackLength = 0;  // seconds

  // Life cycle.
  WorkerPaths paths;
  std::string processIdText;
  int encodeTickCount = 0;
  int watchdogCount = 0;
  int watchdogMisses = 0;
  int watchdogLimit = 60;
  bool ended = false;  // the end steps have run; nothing more happens

  DeviceState device;
  BurnState burn;
};

}  // namespace zazodur
