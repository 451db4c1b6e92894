#pragma once
// The reader that feeds gogo from a WAV file that is still being written.
// Its state belongs to the current stream job; only the encoder thread (inside gogo) uses it.

#include <cstdint>

#include "platform/files/unique_fd.h"

namespace zrtmp3enc {

// Sets the reader up for a new stream job on `fd` (owned by the reader from now on),
// delivering from `data_offset`.
void ResetGrowingWave(platform::UniqueFd fd, uint64_t data_offset, uint32_t serial);
// Closes the reader's input, if any.
void CloseGrowingWave();

// gogo's input callback. Waits for the writer while the stream is open and ends exactly
// at the file size found after mp3encStopStream; a stop ends it at once.
// Answers 0 data delivered, 1 ended (buffer zero-filled), 13 no input file, 21 no buffer.
extern "C" int ReadGrowingWave(void* buffer, unsigned long length);

}  // namespace zrtmp3enc
