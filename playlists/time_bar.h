// The capacity bar of the song list: the current playlist's total on the label BM_TimeList, in
// one colour while it fits on a CD of the kind the writer option names and in another once it
// does not. Main thread only.
#pragma once

#include <cstdint>

#include "engine/control_engine.h"

namespace playlists {

// What a CD holds: 650 MiB of data, or under 75 minutes of audio.
constexpr uint64_t kDataCdBytes = 681574400;
constexpr int32_t kAudioCdMinutes = 74;

// Shows the totals of the last fill on the live BM_TimeList (size for "Cdrom", else time), in
// the label's own words when it has them; creates no label.
void UpdateTimeBar(engine::ControlEngine& engine = engine::TheEngine());

}  // namespace playlists
