#pragma once
// libzrtmp3enc.so: encodes a 16-bit PCM WAV file, or one that is still being written, to MP3
// in one encoder thread, through an outside encoder library loaded at run time.
// One job at a time through the nine exports; beside it, up to 16 numbered file encodings, each
// in a record and thread of its own. Every export is called from one caller thread.
// Results: 0 or a negative code of zrtmp3enc::Result; progress in per mille.

#include <cstdint>

#define ZRTMP3ENC_EXPORT extern "C" __attribute__((visibility("default")))

// 1 when an encoder is ready (gogo-style preferred, else Blade-style), 0 when none.
// While a job runs it changes nothing and answers whether an encoder is loaded.
ZRTMP3ENC_EXPORT int32_t mp3encLoadEncoder();
// Stops a running job and forgets the encoder; the library stays mapped. Answers 0.
ZRTMP3ENC_EXPORT int32_t mp3encUnloadEncoder();
// 0 or 1 (passed to gogo as its quality switch); other values are ignored. Answers 0.
ZRTMP3ENC_EXPORT int32_t mp3encSetQuality(int32_t quality);
// The starts write the MP3 only through the descriptor of a file they made (O_EXCL|O_NOFOLLOW):
// the caller's working file under that very name, or an output of their own that replaces a
// regular file under the name only once whole. A name that is a link or a device is never
// opened and answers -4.
// Starts encoding a complete WAV file. 0 started, or a result code.
ZRTMP3ENC_EXPORT int32_t mp3encStartFile(const char* wav_path, const char* mp3_path, int32_t kbps);
// Starts encoding a WAV file that is still being written (gogo only). 0 started, or a result code.
ZRTMP3ENC_EXPORT int32_t mp3encStartStream(const char* wav_path, const char* mp3_path, int32_t kbps);
// The WAV being streamed is complete: the stream ends at its present size. Answers 0.
ZRTMP3ENC_EXPORT int32_t mp3encStopStream();
// Stops the job and returns the record to idle. 0, or -8 when the thread did not end in time.
ZRTMP3ENC_EXPORT int32_t mp3encStop();
// Per mille (1000 finished, at most 999 while a file encodes, 500 while a stream encodes)
// or a negative code.
ZRTMP3ENC_EXPORT int32_t mp3encGetProgress();
// Does nothing; answers 0.
ZRTMP3ENC_EXPORT int32_t mp3encGetEncoder(int32_t, int32_t);

// The numbered file encodings, job 1 to 16: each works as mp3encStartFile, mp3encGetProgress and
// mp3encStop on a record of its own, with the encoder that mp3encLoadEncoder chose, so that
// several files encode at once. A number outside 1 to 16 starts nothing (-9) and reads -10.
ZRTMP3ENC_EXPORT int32_t mp3encStartFileJob(int32_t job, const char* wav_path, const char* mp3_path, int32_t kbps);
ZRTMP3ENC_EXPORT int32_t mp3encGetProgressJob(int32_t job);
ZRTMP3ENC_EXPORT int32_t mp3encStopJob(int32_t job);

// Why the last job of record job (0: the one encoding, 1 to 16: the numbered ones) failed:
// its result code (0 when it did not fail), the progress telling only -10 for any failure; and
// in *system_error (may be null) the errno of the read of its WAV, or of the making, writing
// or syncing of its MP3, that failed it, 0 when none is known. Asked before the stop, which
// starts the record afresh.
ZRTMP3ENC_EXPORT int32_t mp3encGetFailure(int32_t job, int32_t* system_error);
