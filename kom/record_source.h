// The recording source of the capture side: CD or microphone, switched on in the mixer's
// capture source list. Nothing in the system calls the two exports; they are offered with the
// volume routines.
#pragma once

#include <cstdint>
#include <string_view>

#include "kom/zrt_kom.h"
#include "platform/sound/mixer.h"

namespace kom {

enum class RecordSource { CompactDisc, Microphone };

// "Compact Disc" or a name beginning with "Comp" or "CD"; "Microphone" or a name beginning with
// "Mic". Letter case counts.
bool IsRecordSourceName(RecordSource source, std::string_view name);
// Switches the source's items on in their first and last channel; every other item goes off
// there in a single-select list and keeps its switches in a multiple-select one.
void ChooseRecordSource(platform::CaptureList& list, RecordSource source);
// The routine on a mixer (null: none): 1 without a mixer, else 0, also when it has no capture
// list or refuses the switches.
int32_t SelectRecordSource(platform::Mixer* mixer, RecordSource source);

}  // namespace kom
