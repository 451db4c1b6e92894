// The mixer volume. Our mixer is a software one: SetVol, in whichever process calls it, leaves
// the mixer control's value (bounds 0 .. 65535) plus one in channel variable 9, and the worker's
// player applies it as a gain (kom/player_channel.h). The interface keeps its scale 0 .. 32766.
#pragma once

#include <cstdint>

#include "kom/zrt_kom.h"

namespace kom {

// A mixer control's bounds.
struct MixerControl {
  uint32_t minimum = 0;
  uint32_t maximum = 0;
};

constexpr MixerControl kSoftwareMixer{0, 65535};
constexpr int32_t kVolumeScale = 32766;  // the interface's full volume
constexpr int32_t kVolumeSetLimit = 32762;

// minimum + (maximum - minimum) * volume / 32766, for a volume 0 .. 32766.
uint32_t ControlValueForVolume(int32_t volume, MixerControl control);
// The volume of a control value (clamped to the bounds), truncated; 32766 for a control
// without range.
int32_t VolumeForControlValue(uint32_t value, MixerControl control);

}  // namespace kom
