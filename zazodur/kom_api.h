// What the worker uses of libzrt_kom: the channel, the sound player and the CD-audio calls.
// Every call answers 0 (or does nothing) when the library or the entry point is missing.
#pragma once

#include <cstdint>

namespace zazodur {

class KomApi {
 public:
  virtual ~KomApi() = default;

  // Channel.
  virtual int KomInit() = 0;
  virtual int KomClose() = 0;
  virtual int KomSetString(const char* text, int slot) = 0;
  // Copies the slot's text and its NUL over the start of buffer (at least 30000 bytes).
  virtual int KomGetString(char* buffer, int slot) = 0;
  virtual int KomSetVar(int index, int value) = 0;
  virtual int KomGetVar(int index) = 0;
  // Waits until the job bell no longer reads seen, at most ms (below 0: no limit); its count, or
  // -1 without channel. Callable from a thread of its own.
  virtual int KomWaitJob(int seen, int ms) = 0;
  // Does the library ring a job bell at all?
  virtual bool HasJobBell() = 0;

  // Sound player.
  virtual int AHwnd(std::intptr_t window) = 0;
  virtual int SoundPlay(const char* path, int number, const char* target) = 0;
  // In decode mode: the next block into the target, per mille written; 1000 (or n 1000) ends it.
  virtual int SoundSchritt(int n) = 0;
  // Why the last decode made no whole file: 0 it did; 1 the source could not be read; 2 the
  // target could not be made or written. reason (size bytes) gets the system's words.
  virtual int SoundDecodeFailure(char* reason, int size) = 0;
  virtual int SoundClose() = 0;
  virtual int SoundPitch(int rate) = 0;
  virtual int SoundGetPosition() = 0;
  virtual int SoundSetPosition(int value) = 0;
  virtual int SoundGetZeit() = 0;
  virtual int ASeek(int percent) = 0;
  virtual int AJog(int flag) = 0;
  virtual int SoundGetError() = 0;
  virtual int SoundSetError(int code) = 0;
  // Playing time of a sound file in ms; 0 when it cannot be measured.
  virtual int SoundDuration(const char* path) = 0;

  // CD audio through the first CD drive.
  virtual int cdplay(int track) = 0;
  virtual int cdstop() = 0;
  virtual int cdgettrackduration(int track) = 0;
  virtual int cdsetposition(int perMille) = 0;
  virtual int cdgetposition_pm() = 0;
  virtual int cdgetposition_ms() = 0;
};

// Channel variables that carry the live playback controls.
inline constexpr int kVarPitch = 0;
inline constexpr int kVarSeek = 1;
inline constexpr int kVarJog = 2;
inline constexpr int kJogOff = 88888;
// The mark of the job text a worker took last, so that a worker started later never runs it
// again; 0 when none was taken since the channel was made.
inline constexpr int kVarTakenJob = 8;

// Answers of SoundDecodeFailure.
inline constexpr int kDecodeSourceFailed = 1;
inline constexpr int kDecodeTargetFailed = 2;

inline constexpr int kJobSlot = 0;
inline constexpr int kStatusSlot = 1;
// Room for any slot text with its NUL.
inline constexpr int kSlotBufferSize = 31000;

}  // namespace zazodur
