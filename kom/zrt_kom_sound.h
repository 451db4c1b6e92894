// The exports of libzrt_kom.so for playing, decoding to WAV files, durations and CD audio.
// Plain C functions with undecorated names; texts are byte strings, integers 32-bit.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// --- the sound player (one per process): results 1 done unless said otherwise
int32_t SoundInit(void);  // 1; 0 when no sound output opens
int32_t SoundClose(void);
// target empty: play path (value 1 loops); target "cdplay": play the growing WAV file path whose
// final size is value; any other target: prepare decoding path into the WAV file target.
// 1 started; 0 cannot open (position 1000); 2000 the decoder faulted; 3000 no sound output
// opens (position 1000; the file is not at fault).
int32_t SoundPlay(const char* path, int32_t value, const char* target);
int32_t SoundGetPosition(void);  // per mille; 1000 ended or failed
int32_t SoundSetPosition(int32_t value);
int32_t SoundGetZeit(void);  // ms
int32_t SoundPitch(int32_t rate);
int32_t SoundGetError(void);
int32_t SoundSetError(int32_t code);
int32_t ASeek(int32_t percent);
int32_t AJog(int32_t flag);
int32_t AHwnd(intptr_t window);
// One 160 ms step of a prepared decode; per mille, 1000 when finished. force 1000 finishes now.
int32_t SoundSchritt(int32_t force);
// Why the last decode (a SoundPlay with a target that gave 0, or the steps after one that gave
// 1) made no whole file: 0 it did or none ran; 1 its source could not be read; 2 its target
// could not be made or written. reason (size bytes, may be null) gets the system's words, cut
// to fit and NUL-ended; empty for a source that is no sound file.
int32_t SoundDecodeFailure(char* reason, int32_t size);
// Playing time in ms of a file or of a CD track named "<letter>:/TrackNN.cda"; 0 when unknown
// or longer than two hours.
int32_t SoundDuration(const char* path);

// --- CD audio on the first CD drive: 0 done, -1 failed
int32_t cdplay(int32_t track);  // 0 resumes where the drive stands
int32_t cdstop(void);
int32_t cdgettrackduration(int32_t track);  // whole seconds; track 0 = the current track
int32_t cdgetposition_ms(void);
int32_t cdgetposition_pm(void);
int32_t cdsetposition(int32_t per_mille);
int32_t cdjog(int32_t speed, int32_t step_ms);

#ifdef __cplusplus
}
#endif
