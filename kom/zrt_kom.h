// The exports of libzrt_kom.so for the channel, the mixer volume, the audio-CD autorun and file
// associations, and the installation, version and disk helpers. Plain C functions with
// undecorated names; texts are byte strings, integers 32-bit.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// --- the shared-memory channel: results 0 done, 1 failed (slot or index out of range, no channel)
int32_t KomInit(void);
// Writes a text into slot 0 (jobs) or 1 (status); a text of 29800 bytes or more is cut.
int32_t KomSetString(const char* text, int32_t slot);
// Copies a slot's text with its zero into `buffer`, which must hold 30000 bytes
// (C++ callers use kom::ReadSlot, which needs no buffer).
int32_t KomGetString(char* buffer, int32_t slot);
int32_t KomSetVar(int32_t index, int32_t value);
// The variable's value; 0 for an index outside 0..9 or without channel.
int32_t KomGetVar(int32_t index);
// The audio ring in this process's view; null without channel. The int32 before it is the
// player's offset in the ring.
void* KomGetPointer(void);
// The size of the audio ring in bytes: 141120.
int32_t KomGetBreite(void);
// Leaves the channel (and closes the mixer); 0. The next export joins it again.
int32_t KomClose(void);
// Waits until the job bell no longer reads `seen`, at most ms (below 0: no limit), and answers
// its count (0 .. 2^31 - 1); -1 without channel. A job written into the job slot, and a write
// of the pitch, seek or jog variable, ring the bell, so that a resting worker hears them.
int32_t KomWaitJob(int32_t seen, int32_t ms);

// --- mixer volume, 0 .. 32766
int32_t SetVol(int32_t volume);
int32_t GetVol(void);
// The recording source: CD or microphone switched on in the capture source list (the others off
// where only one can be on); 0, or 1 without a mixer.
int32_t SelectCdRecordSource(void);
int32_t SelectMicrophoneSource(void);

// --- audio-CD autorun and file associations (in the key store, under Software\Classes)
int32_t EnableAudioCdAutoStart(void);
int32_t DisableAudioCdAutoStart(void);
int32_t ADeReg(void);

// --- component installation, versions and disks
int32_t NewVers(const char* file_a, const char* file_b);
uint32_t GetVersHigh(const char* file);
uint32_t GetVersLow(const char* file);
int32_t InstallReg(const char* source, const char* target);
int32_t InstallRegFast(const char* source, const char* target);
int32_t AGetFree(int32_t drive);

#ifdef __cplusplus
}
#endif
