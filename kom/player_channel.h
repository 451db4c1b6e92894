#pragma once
// What the players take from the shared channel: the audio ring and the mixer volume.
#include <cstdint>

namespace kom {

// The channel's audio ring (joining the channel first); null without channel.
uint8_t* ChannelRing();
// The software gain of channel variable 9 (mixer control value + 1; 0 = never set = full).
uint32_t ChannelGain();

}  // namespace kom
