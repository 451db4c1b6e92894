#include "kom/volume.h"

#include <algorithm>

#include "kom/channel.h"

namespace kom {
namespace {

// The software mixer's value from channel variable 9 (value + 1; 0 = never set = full);
// false without a channel, which is also "no mixer".
bool ReadMixerValue(uint32_t& value) {
  if (KomInit() != 0) return false;
  int32_t stored = KomGetVar(kVarMixerVolume);
  value = stored <= 0 ? kSoftwareMixer.maximum
                      : std::clamp<uint32_t>(static_cast<uint32_t>(stored) - 1,
                                             kSoftwareMixer.minimum, kSoftwareMixer.maximum);
  return true;
}

}  // namespace

uint32_t ControlValueForVolume(int32_t volume, MixerControl control) {
  uint64_t span = control.maximum - control.minimum;
  uint64_t v = static_cast<uint64_t>(std::clamp(volume, 0, kVolumeScale));
  return control.minimum + static_cast<uint32_t>(span * v / kVolumeScale);
}

int32_t VolumeForControlValue(uint32_t value, MixerControl control) {
  if (control.maximum <= control.minimum) return kVolumeScale;
  // Truncated, as on the way in: a volume read back can be one step below the one set.
  uint64_t above = std::clamp(value, control.minimum, control.maximum) - control.minimum;
  uint64_t span = control.maximum - control.minimum;
  return static_cast<int32_t>(above * kVolumeScale / span);
}

}  // namespace kom

extern "C" {

int32_t SetVol(int32_t volume) {
  volume = std::clamp(volume, 0, kom::kVolumeSetLimit);
  // Without a channel there is no mixer to set: the value has nowhere to go.
  if (KomInit() != 0) return 0;
  uint32_t value = kom::ControlValueForVolume(volume, kom::kSoftwareMixer);
  KomSetVar(kom::kVarMixerVolume, static_cast<int32_t>(value + 1));
  return 0;
}

int32_t GetVol(void) {
  uint32_t value = 0;
  if (!kom::ReadMixerValue(value)) return 1;
  return kom::VolumeForControlValue(value, kom::kSoftwareMixer);
}

}  // extern "C"
