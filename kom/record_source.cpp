/*
 * Chooses the CD or the microphone for recording by the item names in the mixer's capture list:
 * the list is read, its switches are changed in memory, and the whole list is written back.
 */
#include "kom/record_source.h"

namespace kom {

bool IsRecordSourceName(RecordSource source, std::string_view name) {
  if (source == RecordSource::CompactDisc)
    return name == "Compact Disc" || name.starts_with("Comp") || name.starts_with("CD");
  return name == "Microphone" || name.starts_with("Mic");
}

void ChooseRecordSource(platform::CaptureList& list, RecordSource source) {
  for (platform::CaptureList::Item& item : list.items) {
    // An item without switches has no first or last channel to set.
    if (item.on.empty()) continue;
    const bool chosen = IsRecordSourceName(source, item.name);
    if (!chosen && !list.singleSelect) continue;
    item.on.front() = chosen;
    // With a single switch both lines set the same one.
    item.on.back() = chosen;
  }
}

int32_t SelectRecordSource(platform::Mixer* mixer, RecordSource source) {
  if (!mixer) return 1;
  std::optional<platform::CaptureList> list = mixer->ReadCaptureList();
  if (!list) return 0;
  ChooseRecordSource(*list, source);
  // A mixer that refuses a switch is no failure of the routine: its answer stays 0.
  mixer->WriteCaptureList(*list);
  return 0;
}

}  // namespace kom

extern "C" {

int32_t SelectCdRecordSource(void) {
  // The temporary mixer lives until this full expression ends, so the raw pointer holds throughout
  // the call.
  return kom::SelectRecordSource(platform::OpenMixer().get(), kom::RecordSource::CompactDisc);
}

int32_t SelectMicrophoneSource(void) {
  return kom::SelectRecordSource(platform::OpenMixer().get(), kom::RecordSource::Microphone);
}

}  // extern "C"
