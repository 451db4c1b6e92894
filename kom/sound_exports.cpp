// The exported calls of the sound player, the decoding to WAV files and the duration query.
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "kom/decode_to_wav.h"
#include "kom/durations.h"
#include "kom/player_channel.h"
#include "kom/sound_player.h"
#include "kom/zrt_kom_sound.h"

namespace kom {
namespace {

// Process-wide and never destroyed: the unload hook stops the player after static destructors.
SoundPlayer& FilePlayer() {
  static SoundPlayer* player = new SoundPlayer(PlayerEnvironment{
      .ring = ChannelRing,
      .offset_word_before_ring = true,
      .open_output = platform::OpenMusicOutput,
      .gain = ChannelGain,
      .frees_decoder = true,
  });
  return *player;
}

WavDecodeJob& DecodeJob() {
  static WavDecodeJob* job = new WavDecodeJob;
  return *job;
}

// Holds just what SoundSetError last stored; the player and the decode job do not write it.
std::atomic<int32_t> error_cell{0};

}  // namespace
}  // namespace kom

using kom::DecodeJob;
using kom::FilePlayer;

extern "C" {

int32_t SoundInit(void) { return FilePlayer().Init() ? 1 : 0; }

int32_t SoundClose(void) {
  FilePlayer().Close();
  return 1;
}

// The target selects the work: empty plays the file, "cdplay" in any letter case plays a file that
// is still growing, and anything else prepares decoding to that target. `value` is the loop switch
// (1 loops) for a plain file and the final size in bytes for a growing one; decoding ignores it.
int32_t SoundPlay(const char* path, int32_t value, const char* target) {
  const std::string file = path != nullptr ? path : "";
  const std::string to = target != nullptr ? target : "";
  if (!to.empty() && strcasecmp(to.c_str(), "cdplay") != 0) {
    const int32_t result = DecodeJob().Prepare(file, to);
    // 1000 is the position the player shows for a finished title; it is set only when Prepare
    // answers 0.
    if (result == 0) FilePlayer().SetPosition(1000);
    return result;
  }
  // Both kinds of playback drop the decode job first.
  DecodeJob().Abandon();
  if (!to.empty()) return FilePlayer().PlayGrowingFile(file, value);
  return FilePlayer().PlayFile(file, value);
}

int32_t SoundGetPosition(void) { return FilePlayer().Position(); }

int32_t SoundSetPosition(int32_t value) {
  FilePlayer().SetPosition(value);
  return 1;
}

int32_t SoundGetZeit(void) { return FilePlayer().PlayTime(); }

// The player clamps the rate to 100 to 100000 and turns 43289 to 44199 into 44100; its next tick
// applies it.
int32_t SoundPitch(int32_t rate) {
  FilePlayer().Pitch(rate);
  return 1;
}

int32_t SoundGetError(void) { return kom::error_cell.load(); }

int32_t SoundSetError(int32_t code) {
  kom::error_cell = code;
  return 1;
}

// This only leaves a request; the player's next tick works out the target from the title length
// and moves there.
int32_t ASeek(int32_t percent) {
  FilePlayer().Seek(percent);
  return 1;
}

int32_t AJog(int32_t flag) {
  FilePlayer().Jog(flag);
  return 1;
}

// The sound device needs no window here.
int32_t AHwnd(intptr_t) { return 1; }

int32_t SoundSchritt(int32_t force) { return DecodeJob().Step(force); }

int32_t SoundDecodeFailure(char* reason, int32_t size) {
  const kom::DecodeFailure& failure = DecodeJob().Failure();
  if (reason != nullptr && size > 0) {
    // One byte is kept for the zero: a size of 4 takes at most three characters of the reason.
    const size_t n = std::min(failure.reason.size(), size_t(size - 1));
    std::memcpy(reason, failure.reason.data(), n);
    reason[n] = '\0';
  }
  // The side is answered even when no buffer was given, so a caller may ask for it alone.
  switch (failure.side) {
    case kom::DecodeFault::kSource: return 1;
    case kom::DecodeFault::kTarget: return 2;
    default: return 0;
  }
}

int32_t SoundDuration(const char* path) { return kom::Duration(path != nullptr ? path : ""); }

}  // extern "C"
