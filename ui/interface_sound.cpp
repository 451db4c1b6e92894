#include "ui/interface_sound.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/sound/audio_output.h"
#include "platform/places/places.h"

namespace ui {

namespace {

uint32_t U16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
}
uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | U16(s, at + 2) << 16; }

// The sound that plays: its ring and the output reading it. A closer thread shuts the output
// once the sound has been heard, so that no audio device runs on while the program idles.
struct Playing {
  std::mutex mutex;  // guards output against the closer
  std::vector<uint8_t> ring;
  std::unique_ptr<platform::AudioOutput> output;
  std::jthread closer;  // declared last: it goes first, while the output still stands
};

// Waits for the sound to be played out (its length, then up to 2 s more for a slow device) and
// closes the output; a stop request (a new sound, the program's end) leaves it open.
void CloseWhenPlayed(Playing& playing, std::chrono::milliseconds length) {
  playing.closer = std::jthread([&playing, length](std::stop_token stop) {
    std::mutex sleepMutex;
    std::condition_variable_any sleeper;
    auto sleep = [&](std::chrono::milliseconds ms) {
      std::unique_lock<std::mutex> lock(sleepMutex);
      return !sleeper.wait_for(lock, stop, ms, [] { return false; }) && !stop.stop_requested();
    };
    if (!sleep(length)) return;
    for (int extra = 0; extra < 20; ++extra) {
      {
        std::lock_guard<std::mutex> lock(playing.mutex);
        if (!playing.output || playing.output->PlayedBytes() >= playing.ring.size()) break;
      }
      if (!sleep(std::chrono::milliseconds(100))) return;
    }
    std::lock_guard<std::mutex> lock(playing.mutex);
    playing.output.reset();
  });
}

platform::AudioOutputFactory& OutputFactory() {
  static platform::AudioOutputFactory factory = &platform::OpenAudioOutput;
  return factory;
}

bool PlayOnOutput(const std::string& path) {
  static Playing playing;
  std::optional<InterfaceSound> sound = ReadInterfaceSound(path);
  if (!sound || sound->frames.empty()) return false;
  playing.closer = std::jthread();  // stops and joins the last sound's closer
  std::lock_guard<std::mutex> lock(playing.mutex);
  playing.output.reset();
  // The ring holds the sound once; only its bytes are submitted, so it is not repeated.
  playing.ring = std::move(sound->frames);
  playing.output = OutputFactory()(playing.ring.data(), static_cast<uint32_t>(playing.ring.size()));
  if (!playing.output) return false;
  playing.output->SetRate(sound->rate);
  playing.output->Start();
  playing.output->Submit(static_cast<uint32_t>(playing.ring.size()));
  CloseWhenPlayed(playing, std::chrono::milliseconds(playing.ring.size() / 4 * 1000 / sound->rate));
  return true;
}

InterfaceSoundPlayer& Player() {
  static InterfaceSoundPlayer player = &PlayOnOutput;
  return player;
}

}  // namespace

std::optional<InterfaceSound> ReadInterfaceSound(const std::string& path) {
  std::ifstream in(platform::DataFile(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0)
    return std::nullopt;
  uint32_t channels = 0, rate = 0, bits = 0;
  size_t at = 12;
  while (at + 8 <= s.size()) {
    uint32_t size = U32(s, at + 4);
    size_t body = at + 8;
    if (size > s.size() - body) size = static_cast<uint32_t>(s.size() - body);
    if (s.compare(at, 4, "fmt ") == 0 && size >= 16) {
      if (U16(s, body) != 1) return std::nullopt;  // PCM only
      channels = U16(s, body + 2);
      rate = U32(s, body + 4);
      bits = U16(s, body + 14);
    } else if (s.compare(at, 4, "data") == 0) {
      if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 8000 ||
          rate > 96000)
        return std::nullopt;
      InterfaceSound sound;
      sound.rate = static_cast<int>(rate);
      size_t step = channels * bits / 8;
      for (size_t p = body; p + step <= body + size; p += step)
        for (uint32_t c = 0; c < 2; ++c) {
          size_t sample = p + (channels == 2 ? c : 0) * (bits / 8);
          int16_t value = bits == 16 ? static_cast<int16_t>(U16(s, sample))
                                     : static_cast<int16_t>((static_cast<uint8_t>(s[sample]) - 128) << 8);
          sound.frames.push_back(static_cast<uint8_t>(value & 0xFF));
          sound.frames.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
        }
      return sound;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

bool PlayInterfaceSound(const std::string& path) { return Player()(path); }

void SetInterfaceSoundOutput(platform::AudioOutputFactory factory) {
  OutputFactory() = factory ? factory : &platform::OpenAudioOutput;
}

void SetInterfaceSoundPlayer(InterfaceSoundPlayer player) {
  Player() = player ? std::move(player) : InterfaceSoundPlayer(&PlayOnOutput);
}

}  // namespace ui
