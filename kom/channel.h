// The shared-memory channel between the main program, the worker and the installer: its byte
// layout (a format every process shares) and the C++ helpers of the library's own callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kom/zrt_kom.h"
#include "platform/process/shared_memory.h"

namespace kom {

// The two text slots.
constexpr int kJobSlot = 0;     // jobs from the main program to the worker
constexpr int kStatusSlot = 1;  // the worker's status

namespace layout {
constexpr size_t kSize = 210000;
constexpr size_t kSlotStride = 30000;      // slot s starts at s * kSlotStride
constexpr size_t kSlotTextArea = 29800;    // the only bytes of a slot that a write may touch
constexpr size_t kJobGuard = 29999;        // last byte of the job slot
constexpr size_t kStatusGuard = 59900;     // ends the status slot's text at the latest
constexpr size_t kVariable0 = 59980;       // variable i lies at kVariable0 - 4 * i
constexpr int kVariableCount = 10;
constexpr size_t kRingPlayOffset = 59996;
constexpr size_t kAudioRing = 60000;
constexpr int32_t kAudioRingSize = 141120;
constexpr int kSlotCount = 2;

// The longest text slot `slot` can hold: up to its guard byte.
constexpr size_t MaxSlotText(int slot) {
  return slot == kJobSlot ? kJobGuard : kStatusGuard - kSlotStride;
}
}  // namespace layout

// The channel variables that have a meaning.
constexpr int kVarPitch = 0;        // playback rate in Hz
constexpr int kVarSeek = 1;         // seek position, per mille
constexpr int kVarJog = 2;          // jog value; kJogOff means off
constexpr int kVarJobBell = 7;      // counts the jobs and live-control writes; see KomWaitJob
constexpr int kVarTakenJob = 8;     // the worker's mark of the job text it took last; 0 none
constexpr int kVarMixerVolume = 9;  // software mixer control value + 1; 0 never set
constexpr int32_t kJogOff = 88888;

// Reads a slot's text, at most up to its guard byte, without any buffer of the caller's.
// Empty for a slot outside 0..1 or without channel.
std::string ReadSlot(int slot);

// Why this process has no channel: the reason of its last failed join (kind None while the
// channel is mapped, or before the first try).
platform::JoinProblem ChannelProblem();

// The player's offset in the audio ring (whole-word access); 0 without channel.
int32_t LoadRingPlayOffset();
void StoreRingPlayOffset(int32_t offset);

}  // namespace kom
