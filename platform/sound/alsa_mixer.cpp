// Mixer over ALSA's simple mixer of the "default" card. The first enumerated capture element
// (a capture source selector) is the single-select list; without one, every element with
// capture switches is an item of the multiple-select list.
#include <alsa/asoundlib.h>

#include "platform/sound/mixer.h"

namespace platform {
namespace {

// Closing the mixer also frees its elements, so the element pointers AlsaMixer keeps are good only
// as long as its handle_.
struct MixerCloser {
  void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using MixerHandle = std::unique_ptr<snd_mixer_t, MixerCloser>;

constexpr int kLastChannel = SND_MIXER_SCHN_LAST;

// The channels an enumerated element answers for, from the first on.
std::vector<snd_mixer_selem_channel_id_t> EnumChannels(snd_mixer_elem_t* elem) {
  std::vector<snd_mixer_selem_channel_id_t> channels;
  unsigned int item = 0;
  for (int c = 0; c <= kLastChannel; ++c) {
    auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
    // The read serves as a probe: the first channel that refuses it ends the list, and the item it
    // returns is not used here.
    if (snd_mixer_selem_get_enum_item(elem, channel, &item) != 0) break;
    channels.push_back(channel);
  }
  return channels;
}

// The channels of an element's capture switches; one for switches joined into one.
std::vector<snd_mixer_selem_channel_id_t> SwitchChannels(snd_mixer_elem_t* elem) {
  // One entry stands for the whole control here, which later sends WriteSwitches down its set-all
  // path.
  if (snd_mixer_selem_has_capture_switch_joined(elem) || snd_mixer_selem_is_capture_mono(elem))
    return {SND_MIXER_SCHN_MONO};
  std::vector<snd_mixer_selem_channel_id_t> channels;
  for (int c = 0; c <= kLastChannel; ++c) {
    auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
    if (snd_mixer_selem_has_capture_channel(elem, channel)) channels.push_back(channel);
  }
  return channels;
}

class AlsaMixer final : public Mixer {
 public:
  explicit AlsaMixer(MixerHandle handle) : handle_(std::move(handle)) {}

  std::optional<CaptureList> ReadCaptureList() override {
    // The last read's elements are forgotten first. After a read that finds nothing, WriteSelector
    // has no selector and WriteSwitches refuses a list that has items.
    selector_ = nullptr;
    switches_.clear();
    // All elements are searched for a selector before any switch is looked at, so a selector late
    // in the mixer's order still comes before earlier switches.
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle_.get()); e; e = snd_mixer_elem_next(e)) {
      if (!snd_mixer_selem_is_active(e)) continue;
      if (snd_mixer_selem_is_enumerated(e) && snd_mixer_selem_is_enum_capture(e))
        return ReadSelector(e);
    }
    CaptureList list;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle_.get()); e; e = snd_mixer_elem_next(e)) {
      if (!snd_mixer_selem_is_active(e) || !snd_mixer_selem_has_capture_switch(e)) continue;
      Element element{e, SwitchChannels(e)};
      // Skipped before either list grows: list.items[i] and switches_[i] must stay the same
      // element, because WriteSwitches pairs them by index alone.
      if (element.channels.empty()) continue;
      CaptureList::Item item{snd_mixer_selem_get_name(e), {}};
      for (snd_mixer_selem_channel_id_t channel : element.channels) {
        // Starts at 0 so that a switch that cannot be read counts as off.
        int on = 0;
        snd_mixer_selem_get_capture_switch(e, channel, &on);
        item.on.push_back(on != 0);
      }
      list.items.push_back(std::move(item));
      switches_.push_back(std::move(element));
    }
    if (list.items.empty()) return std::nullopt;
    return list;
  }

  bool WriteCaptureList(const CaptureList& list) override {
    // The list's own flag picks the path. A list of the other kind than the last read is refused:
    // selector_ is null after a switch read, and switches_ is empty after a selector read.
    return list.singleSelect ? WriteSelector(list) : WriteSwitches(list);
  }

 private:
  struct Element {
    snd_mixer_elem_t* elem;
    std::vector<snd_mixer_selem_channel_id_t> channels;
  };

  std::optional<CaptureList> ReadSelector(snd_mixer_elem_t* e) {
    Element element{e, EnumChannels(e)};
    const int count = snd_mixer_selem_get_enum_items(e);
    if (element.channels.empty() || count <= 0) return std::nullopt;
    CaptureList list;
    list.singleSelect = true;
    for (int i = 0; i < count; ++i) {
      // An item whose name cannot be read stays in the list with an empty name. Dropping it would
      // shift the later ones, and an item's index is the number ALSA knows it by.
      char name[256] = "";
      snd_mixer_selem_get_enum_item_name(e, unsigned(i), sizeof name, name);
      list.items.push_back({name, std::vector<bool>(element.channels.size(), false)});
    }
    for (size_t c = 0; c < element.channels.size(); ++c) {
      unsigned int taken = 0;
      snd_mixer_selem_get_enum_item(e, element.channels[c], &taken);
      // Turns each channel's item number into one flag per item. With two items and two channels
      // reading 0 and 1, the flags become {true, false} and {false, true}. The bound keeps a
      // number past the list from indexing outside it.
      if (taken < list.items.size()) list.items[taken].on[c] = true;
    }
    selector_ = std::make_unique<Element>(std::move(element));
    return list;
  }

  bool WriteSelector(const CaptureList& list) {
    if (!selector_) return false;
    bool written = true;
    for (size_t c = 0; c < selector_->channels.size(); ++c) {
      for (size_t i = 0; i < list.items.size(); ++i) {
        // An item with fewer flags than the element has channels counts as off in the missing
        // ones.
        if (c >= list.items[i].on.size() || !list.items[i].on[c]) continue;
        // Each channel is tried even after one was refused; the result only remembers that a
        // refusal happened. The break below makes the first item that is on win: flags {false,
        // true} and {true, true} give channel 0 item 1 and channel 1 item 0.
        written &= snd_mixer_selem_set_enum_item(selector_->elem, selector_->channels[c], unsigned(i)) == 0;
        break;
      }
    }
    return written;
  }

  bool WriteSwitches(const CaptureList& list) {
    // Items are matched to elements by position, so a list of another length cannot be assigned.
    if (list.items.size() != switches_.size()) return false;
    bool written = true;
    for (size_t i = 0; i < switches_.size(); ++i) {
      const Element& element = switches_[i];
      const std::vector<bool>& on = list.items[i].on;
      if (element.channels.size() == 1 && !on.empty()) {
        written &= snd_mixer_selem_set_capture_switch_all(element.elem, on[0]) == 0;
        continue;
      }
      // Stops at the shorter of the two, so channels without a flag keep their switch as it is.
      for (size_t c = 0; c < element.channels.size() && c < on.size(); ++c)
        written &= snd_mixer_selem_set_capture_switch(element.elem, element.channels[c], on[c]) == 0;
    }
    return written;
  }

  MixerHandle handle_;
  // What the last read found, so that a write reaches the same elements.
  std::unique_ptr<Element> selector_;
  std::vector<Element> switches_;
};

}  // namespace

std::unique_ptr<Mixer> OpenMixer() {
  snd_mixer_t* raw = nullptr;
  if (snd_mixer_open(&raw, 0) != 0) return nullptr;
  // Owned from here on, so a failure in any later step closes the mixer on return.
  MixerHandle handle(raw);
  // The order matters: the card is attached and the simple element class registered before the
  // load, which is what fills in the elements that ReadCaptureList walks.
  if (snd_mixer_attach(raw, "default") != 0 || snd_mixer_selem_register(raw, nullptr, nullptr) != 0 ||
      snd_mixer_load(raw) != 0)
    return nullptr;
  return std::make_unique<AlsaMixer>(std::move(handle));
}

}  // namespace platform
