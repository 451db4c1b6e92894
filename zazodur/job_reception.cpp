// Each status cycle first applies the live controls of the channel variables (jog, pitch,
// seek), then takes a new job text from the job slot, which the main program writes unlocked.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zazodur/worker.h"

namespace zazodur {

namespace {
// Re-reads of an unsettled slot before the cycle gives up on it.
constexpr int kMaxReReads = 20;

// A job text's mark in the channel (FNV-1a); never 0, which means "none taken".
int JobMark(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash == 0 ? 1 : static_cast<int>(hash);
}
}  // namespace

// The job in the slot when this worker starts was taken already if it carries the mark: an
// earlier worker finished it or was killed in it, and running it again would redo its files.
void Worker::SkipJobTakenEarlier() {
  const std::string text = ReadSlotText();
  if (jobs::IsFramedJobText(text) && JobMark(text) == kom_.KomGetVar(kVarTakenJob))
    state_.lastSlotRead = text;
}

bool Worker::ReadJob() {
  ApplyLiveControls();

  std::string text = ReadSlotText();
  if (text == state_.lastSlotRead) return false;
  // The main program blanks the slot before it writes a job: nothing to read yet.
  if (!text.empty() && text[0] == ' ') return false;
  state_.lastSlotRead = text;
  MarkActivity();

  std::string job = ReadJobSlot();
  if (onJobRead_) onJobRead_(job);
  if (job.empty()) return false;
  kom_.KomSetVar(kVarTakenJob, JobMark(job));  // before any of its work starts
  if (!jobs::ApplyJobText(job, state_.currentJob)) return false;
  state_.jobError = 0;
  return true;
}

// Reads the slot into the buffer; a failed read leaves the buffer, and so the text, as it was.
std::string Worker::ReadSlotText() {
  kom_.KomGetString(slotBuffer_.data(), kJobSlot);
  return BufferText();
}

// The buffer's text up to its NUL.
std::string Worker::BufferText() const {
  const char* end = static_cast<const char*>(std::memchr(slotBuffer_.data(), '\0', slotBuffer_.size()));
  return std::string(slotBuffer_.data(), end ? end - slotBuffer_.data() : slotBuffer_.size());
}

std::string Worker::ReadJobSlot() {
  std::string previous;
  std::string current = BufferText();  // as the cycle has just read it
  for (int reads = 0;;) {
    if (current == previous && jobs::IsFramedJobText(current)) return current;
    previous = current;
    if (++reads > kMaxReReads) return {};
    current = ReadSlotText();
  }
}

void Worker::ApplyLiveControls() {
  const int jog = kom_.KomGetVar(kVarJog);
  if (jog != state_.lastJog) {
    MarkActivity();
    if (!state_.analogCdPlaying) {
      // A change of sign plays the file again from the same place in the other direction.
      if (state_.lastJog >= 0 && jog < 0) {
        RestartPlayback(1, RoundDiv(1000 - kom_.SoundGetPosition(), 10));
      } else if (state_.lastJog < 0 && jog >= 0) {
        RestartPlayback(0, RoundDiv(kom_.SoundGetPosition(), 10));
      }
      kom_.SoundPitch(std::abs(jog));
      state_.lastPitch = std::abs(jog);
      state_.lastJog = jog;
    } else {
      state_.lastJog = kJogOff;  // the drive plays on at its own pace
    }
  }
  if (state_.analogCdPlaying && state_.currentJob.analog != 0) state_.lastJog = kJogOff;

  if (state_.lastJog == kJogOff) {
    const int pitch = kom_.KomGetVar(kVarPitch);
    if (pitch != state_.lastPitch) {
      MarkActivity();
      state_.lastPitch = pitch;
      kom_.SoundPitch(pitch);
    }
  }

  const int seek = kom_.KomGetVar(kVarSeek);
  if (seek != state_.lastSeek) {
    MarkActivity();
    if (state_.analogCdPlaying)
      kom_.cdsetposition(seek);
    else
      kom_.ASeek(RoundDiv(seek, 10));
    state_.lastSeek = seek;
  }
}

// The position is read before the player closes; the caller has computed seekPercent from it.
void Worker::RestartPlayback(int jogFlag, int seekPercent) {
  kom_.SoundClose();
  kom_.AJog(jogFlag);
  kom_.ASeek(seekPercent);
  CommandRouter("play", "start", state_.device.playFile);
}

}  // namespace zazodur
