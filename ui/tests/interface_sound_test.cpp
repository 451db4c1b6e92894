#include "ui/interface_sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ui/tests/test_images.h"
#include "platform/fakes/eventually.h"

namespace ui {
namespace {

std::string Wav(int format, int channels, int rate, int bits, const std::string& data,
                int declared = -1) {
  std::string s = "RIFF0000WAVEfmt ";
  std::string fmt(20, '\0');
  test::Put32(fmt, 0, 16);
  test::Put16(fmt, 4, static_cast<uint16_t>(format));
  test::Put16(fmt, 6, static_cast<uint16_t>(channels));
  test::Put32(fmt, 8, static_cast<uint32_t>(rate));
  test::Put16(fmt, 18, static_cast<uint16_t>(bits));
  std::string head = "data0000";
  test::Put32(head, 4, static_cast<uint32_t>(declared < 0 ? data.size() : declared));
  return s + fmt.substr(0, 4) + fmt.substr(4) + head + data;
}

TEST(InterfaceSoundFile, ReadsPcmAsStereoSixteenBitFrames) {
  test::TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    bool readable;
    int rate;
    std::vector<uint8_t> frames;
  } cases[] = {
      {"stereo 16", Wav(1, 2, 44100, 16, std::string("\x01\x02\x03\x04", 4)), true, 44100,
       {1, 2, 3, 4}},
      {"mono 8", Wav(1, 1, 22050, 8, std::string("\x80\xff", 2)), true, 22050,
       {0, 0, 0, 0, 0, 0x7f, 0, 0x7f}},
      {"data size past the end", Wav(1, 2, 44100, 16, std::string(4, '\x05'), 4000), true, 44100,
       {5, 5, 5, 5}},
      {"not PCM", Wav(3, 2, 44100, 16, std::string(4, '\0')), false, 0, {}},
      {"24 bits", Wav(1, 2, 44100, 24, std::string(6, '\0')), false, 0, {}},
      {"rate 0", Wav(1, 2, 0, 16, std::string(4, '\0')), false, 0, {}},
      {"no RIFF", "RIFX", false, 0, {}},
  };
  for (const auto& c : cases) {
    test::WriteBytes(dir.File("s.wav"), c.bytes);
    auto sound = ReadInterfaceSound(dir.File("s.wav"));
    ASSERT_EQ(sound.has_value(), c.readable) << c.name;
    if (!sound) continue;
    EXPECT_EQ(sound->rate, c.rate) << c.name;
    EXPECT_EQ(sound->frames, c.frames) << c.name;
  }
  EXPECT_FALSE(ReadInterfaceSound(dir.File("missing.wav")).has_value());
}

// An output that tells when it is closed.
// The device sounds the whole sound only when the closer asks it for the second time, after the
// sound's length: the first answer says nothing was played.
struct WatchedOutput : platform::FakeAudioOutput {
  using FakeAudioOutput::FakeAudioOutput;
  ~WatchedOutput() override { closed = true; }
  uint64_t PlayedBytes() override {
    if (++asks == 2) Advance(4410);
    return FakeAudioOutput::PlayedBytes();
  }
  static inline std::atomic<bool> closed{false};
  static inline std::atomic<int> asks{0};
};

std::unique_ptr<platform::AudioOutput> OpenWatched(const uint8_t* ring, uint32_t bytes) {
  auto output = std::make_unique<WatchedOutput>(ring, bytes);
  WatchedOutput::closed = false;
  WatchedOutput::asks = 0;
  return output;
}

// An output left open after its sound keeps a device thread waking for nothing; one closed when
// its length is over cuts off a device that has not sounded it yet.
TEST(InterfaceSoundOutput, ClosesOnceTheSoundHasPlayed) {
  using namespace std::chrono_literals;
  test::TempDir dir;
  test::WriteBytes(dir.File("s.wav"), Wav(1, 2, 44100, 16, std::string(4410 * 4, '\x10')));  // 0.1 s
  SetInterfaceSoundOutput(&OpenWatched);
  ASSERT_TRUE(PlayInterfaceSound(dir.File("s.wav")));
  // A minute is only a guard: the close follows the device's sounding, however busy the machine.
  EXPECT_TRUE(platform::fakes::Eventually([] { return WatchedOutput::closed.load(); },
                                          platform::fakes::kGuard, 20ms));
  EXPECT_EQ(WatchedOutput::asks, 2) << "closed before the device had sounded it, or long after";
  SetInterfaceSoundOutput(nullptr);
}

}  // namespace
}  // namespace ui
