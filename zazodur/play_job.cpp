// The play job: a sound file through the player, or an audio-CD track ("TrackNN.cda") through
// the drive ("analog") or grabbed into the temporary file while the player follows it.
#include <cmath>

#include "zazodur/worker.h"

namespace zazodur {

namespace {

constexpr int kBytesPerMs = 176;  // 44.1 kHz 16-bit stereo, as the player counts it

}  // namespace

std::optional<int> CdTrackNumber(const std::string& name) {
  // A track address ends in ".cda" (letter case counts); a file that only holds it in its name,
  // such as "Live.cda.mp3", is the user's own song.
  if (!name.ends_with(".cda")) return std::nullopt;
  const std::size_t cdaPos = name.size() - 4;
  if (cdaPos < 2) return 0;
  return jobs::LeadingNumber(std::string_view(name).substr(cdaPos - 2, 2));
}

void Worker::PlayJob() {
  if (state_.playJobDepth > 0) return;  // re-entered from the status cycles of its own waits
  state_.playJobDepth += 1;
  if (state_.statusWord != "play") {
    state_.statusWord = "play";
    state_.analogCdPlaying = false;
    state_.digitalCdPlaying = false;
    const std::string name = state_.currentJob.files[0];
    const std::optional<int> cdTrack = CdTrackNumber(name);
    if (!cdTrack) {
      CommandRouter("play", "start", name);
    } else {
      const int track = *cdTrack;
      state_.device.grabProgress = 0;
      state_.device.grabTrackLength = 0;
      if (state_.currentJob.analog != 0) {
        state_.analogCdPlaying = true;
        kom_.cdplay(track);
        state_.cdTrackLength = kom_.cdgettrackduration(track);
      } else {
        PlayDigitalCdTrack(track);
      }
    }
  }
  state_.playJobDepth -= 1;
}

// Plays the WAV file that the grab device is writing, once about 0.8 MiB of it is there, and
// follows the grab until it ends or the job is replaced.
void Worker::PlayDigitalCdTrack(int track) {
  state_.digitalCdPlaying = true;
  state_.currentJob.quality = 0;
  state_.device.grabReadStarted = false;
  CommandRouter("grab", "start", "", state_.paths.tempFile, std::to_string(track));
  if (!state_.device.grabReadStarted) {
    // Without a grab device or the track the song cannot be read: report it as ended and
    // unreadable, as an unplayable file is, so that the listener says so and moves on.
    kom_.SoundSetPosition(1000);
    state_.jobError = kErrorNoSource;
    return;
  }

  int threshold = 0;
  if (state_.device.grabTrackLength != 0) {
    const double trackMebibytes = state_.device.grabTrackLength * kBytesPerMs / 1024.0 / 1024.0;
    threshold = static_cast<int>(std::nearbyint(0.8 / trackMebibytes * 1000 + 2));
  }
  for (int pass = 1; state_.statusWord == "play" && pass < 16; ++pass) {
    if (state_.device.grabProgress > threshold) break;
    loop_.PumpOnce();
    loop_.Sleep(25);
  }

  if (!state_.device.grabFailed) {
    kom_.AHwnd(0);
    const int started = kom_.SoundPlay(state_.paths.tempFile.c_str(),
                                       state_.device.grabTrackLength * kBytesPerMs, "cdplay");
    if (started == kSoundNoOutput) {
      // Nothing can sound: the read is not followed, and the track is not blamed.
      CommandRouter("grab", "close");
      state_.jobError = kErrorNoOutput;
      return;
    }
  }
  while (state_.statusWord == "play" && state_.device.grabProgress < 1000 && !state_.ended) {
    WriteStatus();
    loop_.PumpOnce();
    loop_.Sleep(30);
  }
  if (state_.device.grabFailed && state_.statusWord == "play") {
    // The read broke off and its file is gone: the song ends here.
    kom_.SoundClose();
    kom_.SoundSetPosition(1000);
    state_.jobError = kErrorNoSource;
  }
}

}  // namespace zazodur
