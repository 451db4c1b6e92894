// What each frame learns of the sound being played: samples around a rising zero crossing near
// the play position, scope offsets through a loudness-dependent gain table, a two-second
// loudness history with a beat detector, and a 1024-point FFT into a logarithmic spectrum.
// Frame thread only (the tables are built at set-up).
#pragma once

#include <cstdint>

#include "visualiser/effect_context.h"

namespace visualiser {

// The channel's audio ring as the frame sees it: 16-bit stereo samples, left first. Another
// process writes it without a lock, so samples may be torn; the view only reads.
struct AudioRingView {
  const uint8_t* bytes = nullptr;  // null: no channel
  int32_t size = 0;                // bytes
  int32_t playOffset = 0;          // the player's byte offset in the ring
};

// The ring of this process's channel (KomGetPointer, KomGetBreite and the offset before it,
// carried on as below). Frame thread only.
AudioRingView ChannelAudioRing();

// The player writes its offset each time the output has taken a buffer (about 186 ms), less
// often than frames are drawn: between its writes the offset is carried on at the ring's rate
// from when it was first seen, for at most the longest the player waits between writes.
struct PlayOffsetFollower {
  int32_t stored = -1;  // the player's last offset
  int64_t seenMs = 0;   // when it was first seen
};
int32_t FollowPlayOffset(PlayOffsetFollower& follower, int32_t stored, int64_t nowMs, int32_t ringSize);

// Left and right samples of every column and the windowed FFT input in bit-reversed order;
// zeros without a ring.
void FetchSamples(EffectContext& context, const AudioRingView& ring);
// Updates the loudness, then the left and right scope offsets.
void ScaleScopeSamples(EffectContext& context);
void UpdateLoudness(EffectContext& context);
void DetectBeat(EffectContext& context);
void RunFft(EffectContext& context);
void ComputeLogSpectrum(EffectContext& context);

// Set-up only.
void BuildGainTable(EffectContext& context);
void BuildFftTables(EffectContext& context);
void BuildGaussWindow(EffectContext& context);

// The gain of bucket v (-2048 to 2047) at gain index r (0 to 7).
int16_t Gain(const EffectContext& context, int v, int r);

}  // namespace visualiser
