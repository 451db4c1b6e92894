/*
 * Joins the shared channel to reach the audio ring, and turns the stored mixer volume into a
 * linear software gain.
 */
#include "kom/player_channel.h"

#include <algorithm>

#include "kom/channel.h"
#include "platform/sound/audio_output.h"

namespace kom {

namespace {
constexpr int64_t kMixerMax = 65535;
}  // namespace

uint8_t* ChannelRing() {
  if (KomInit() != 0) return nullptr;
  return static_cast<uint8_t*>(KomGetPointer());
}

uint32_t ChannelGain() {
  const int32_t value = KomGetVar(kVarMixerVolume);
  if (value <= 0) return platform::kUnityGain;
  // A stored 1 gives gain 0; 65536 and above give unity gain.
  const int64_t control = std::min<int64_t>(value - 1, kMixerMax);
  return uint32_t(control * platform::kUnityGain / kMixerMax);
}

}  // namespace kom
