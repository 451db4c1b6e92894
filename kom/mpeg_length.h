#pragma once
// The length of an MPEG Layer III file as the decoder tells it right after opening the stream,
// read from the first frames alone: the Xing/Info frame's frame count less the encoder's delay
// and padding, or, without such a frame, the file's size over the first frame's bit rate. Only
// plain files are told here; anything else (junk before the first frame, other layers, rates
// the player resamples, VBRI frames, free format, a bit rate that changes at once) is left to
// the decoder, so that both always agree.
#include <cstdint>
#include <optional>

#include "kom/read_at.h"

namespace kom {

struct MpegLength {
  int64_t samples = 0;  // per channel, at the file's rate
  int rate = 0;
  // Told from the file's size over the first frame's bit rate (no frame count): right only
  // when the bit rate never changes.
  bool estimated = false;
};

// The decoder's length of the file of `fileSize` bytes; nullopt where only the decoder can tell.
// Any thread.
std::optional<MpegLength> PlainMpegLength(const ReadAt& read, int64_t fileSize);

}  // namespace kom
