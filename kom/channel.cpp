#include "kom/channel.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/process/shared_memory.h"

namespace kom {
namespace {

// Per-process state. Never destroyed, so that the unload hook can still close the channel
// after static destructors have run.
struct ChannelState {
  std::mutex mutex;
  std::unique_ptr<platform::SharedMemory> memory;
  platform::JoinProblem problem;  // why the last join failed
};

ChannelState& State() {
  static ChannelState* state = new ChannelState;
  return *state;
}

// Words shared with other processes are read and written whole.
std::atomic_ref<int32_t> Word(char* view, size_t offset) {
  return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(view + offset));
}

// Joins the channel when this process has no view yet; every join turns jog off.
char* MapLocked(ChannelState& state) {
  if (!state.memory) {
    state.memory = platform::SharedMemory::Join(platform::SharedMemory::ChannelName(),
                                                layout::kSize, &state.problem);
    if (!state.memory) return nullptr;
    Word(state.memory->Data(), layout::kVariable0 - 4 * kVarJog).store(kJogOff);
  }
  return state.memory->Data();
}

// Runs `use` on the mapped view under the channel's lock; false without channel.
template <class Use>
bool WithView(Use&& use) {
  ChannelState& state = State();
  std::lock_guard lock(state.mutex);
  char* view = MapLocked(state);
  if (!view) return false;
  use(view);
  return true;
}

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < layout::kSlotCount; }

constexpr size_t kJobBell = layout::kVariable0 - 4 * kVarJobBell;

int32_t* BellWord(char* view) { return reinterpret_cast<int32_t*>(view + kJobBell); }

// Counts one more write the worker must hear, and wakes whoever waits for it.
void RingJobBell(char* view) {
  auto bell = Word(view, kJobBell);
  int32_t count = bell.load();
  while (!bell.compare_exchange_weak(count, (count + 1) & 0x7fffffff)) {}
  platform::RingWord(BellWord(view));
}

bool RingsJobBell(int32_t variable) {
  return variable == kVarPitch || variable == kVarSeek || variable == kVarJog;
}

void ClearGuards(char* view) {
  view[layout::kJobGuard] = 0;
  view[layout::kStatusGuard] = 0;
}

// The slot's text length, never beyond its guard byte even if another process wrote it.
size_t SlotTextLength(const char* view, int32_t slot) {
  return ::strnlen(view + slot * layout::kSlotStride, layout::MaxSlotText(slot));
}

}  // namespace

std::string ReadSlot(int slot) {
  std::string text;
  WithView([&](char* view) {
    if (!ValidSlot(slot)) return;
    ClearGuards(view);
    text.assign(view + slot * layout::kSlotStride, SlotTextLength(view, slot));
  });
  return text;
}

platform::JoinProblem ChannelProblem() {
  ChannelState& state = State();
  std::lock_guard lock(state.mutex);
  return state.memory ? platform::JoinProblem{} : state.problem;
}

int32_t LoadRingPlayOffset() {
  int32_t offset = 0;
  WithView([&](char* view) { offset = Word(view, layout::kRingPlayOffset).load(); });
  return offset;
}

void StoreRingPlayOffset(int32_t offset) {
  WithView([&](char* view) { Word(view, layout::kRingPlayOffset).store(offset); });
}

}  // namespace kom

using namespace kom;

extern "C" {

int32_t KomInit(void) {
  return WithView([](char*) {}) ? 0 : 1;
}

int32_t KomSetString(const char* text, int32_t slot) {
  bool done = WithView([&](char* view) {
    if (!ValidSlot(slot)) return;
    ClearGuards(view);
    char* start = view + slot * layout::kSlotStride;
    std::memset(start, 0, layout::kSlotTextArea);
    // A longer text is cut so that its zero still lies inside the slot's text area.
    size_t length = text ? ::strnlen(text, layout::kSlotTextArea - 1) : 0;
    std::memcpy(start, text ? text : "", length);
    if (slot == kJobSlot) RingJobBell(view);
  });
  return done && ValidSlot(slot) ? 0 : 1;
}

int32_t KomGetString(char* buffer, int32_t slot) {
  bool done = WithView([&](char* view) {
    if (!ValidSlot(slot) || !buffer) return;
    ClearGuards(view);
    size_t length = SlotTextLength(view, slot);
    std::memcpy(buffer, view + slot * layout::kSlotStride, length);
    buffer[length] = 0;
  });
  return done && ValidSlot(slot) && buffer ? 0 : 1;
}

int32_t KomSetVar(int32_t index, int32_t value) {
  bool valid = index >= 0 && index < layout::kVariableCount;
  bool done = WithView([&](char* view) {
    if (!valid) return;
    Word(view, layout::kVariable0 - 4 * index).store(value);
    if (RingsJobBell(index)) RingJobBell(view);
  });
  return done && valid ? 0 : 1;
}

int32_t KomGetVar(int32_t index) {
  int32_t value = 0;
  WithView([&](char* view) {
    if (index >= 0 && index < layout::kVariableCount)
      value = Word(view, layout::kVariable0 - 4 * index).load();
  });
  return value;
}

void* KomGetPointer(void) {
  void* ring = nullptr;
  WithView([&](char* view) { ring = view + layout::kAudioRing; });
  return ring;
}

int32_t KomGetBreite(void) { return layout::kAudioRingSize; }

// The wait runs outside the channel's lock, so that the other exports go on meanwhile; a view
// that KomClose unmaps under it only ends the wait.
int32_t KomWaitJob(int32_t seen, int32_t ms) {
  int32_t* bell = nullptr;
  int32_t count = -1;
  if (!WithView([&](char* view) { bell = BellWord(view), count = Word(view, kJobBell).load(); }))
    return -1;
  if (count != seen) return count;
  platform::WaitWhileWordIs(bell, seen, ms);
  ChannelState& state = State();
  std::lock_guard lock(state.mutex);
  return state.memory ? Word(state.memory->Data(), kJobBell).load() : -1;
}

int32_t KomClose(void) {
  ChannelState& state = State();
  std::lock_guard lock(state.mutex);
  state.memory.reset();  // the software mixer lives in the channel: nothing else to close
  return 0;
}

}  // extern "C"
