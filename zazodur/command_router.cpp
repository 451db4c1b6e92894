// Every job reaches its devices through the router: play, grab, write, encode.
#include "zazodur/same_word.h"
#include "zazodur/worker.h"

namespace zazodur {

namespace {

// The player of libzrt_kom answers this when its decoder has faulted.
constexpr int kDecoderFault = 2000;

}  // namespace

void Worker::CommandRouter(const std::string& device, const std::string& command,
                           const std::string& value, const std::string& arg4,
                           const std::string& arg5, const std::string& arg6) {
  const DeviceCommand c{command, value, arg4, arg5, arg6};
  if (SameWord(device, "play")) return PlayerController(c);
  const std::pair<std::string_view, DeviceController*> others[] = {
      {"grab", &devices_.grab}, {"write", &devices_.write}, {"encode", &devices_.encode}};
  for (const auto& [name, controller] : others)
    if (SameWord(device, name) && *controller) return (*controller)(c);
}

void Worker::PlayerController(const DeviceCommand& c) {
  if (SameWord(c.command, "start")) {
    kom_.AHwnd(0);  // no window of ours: the player takes the default output
    const int started = kom_.SoundPlay(c.value.c_str(), state_.currentJob.loopMode, "");
    if (started == kDecoderFault) return FatalExit();
    // A file that cannot be played reports position 1000, which ends the song for the listener,
    // and the source error, so that the listener can say which song it skips; without a sound
    // output the song is not blamed.
    if (started == 0) state_.jobError = kErrorNoSource;
    if (started == kSoundNoOutput) state_.jobError = kErrorNoOutput;
    state_.device.playFile = c.value;
  } else if (SameWord(c.command, "close")) {
    kom_.SoundClose();
  }
}

}  // namespace zazodur
