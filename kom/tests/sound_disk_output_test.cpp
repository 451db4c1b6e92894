// Titles played through the exports and SDL's disk audio driver: what the device was given is
// exactly the decoded sound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "kom/tests/channel_fixture.h"
#include "kom/tests/sound_fixtures.h"
#include "kom/zrt_kom_sound.h"
#include "platform/files/unique_fd.h"
#include "platform/fakes/eventually.h"

namespace {

using fixtures::TempDir;

// Only keeps a test from hanging: on a starved machine a play can take many seconds.
constexpr auto kGuard = std::chrono::minutes(1);

using platform::fakes::Eventually;

// Points SDL at the disk driver, writing as fast as the player fills into a pipe that the test
// drains. Once a play's sound has begun the drain can hold: the device then waits with the
// song part-way, so that what the player tells while it plays is read at leisure.
class DiskAudio {
 public:
  explicit DiskAudio(const std::string& fifo) : fifo_(fifo) {
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    thread_ = std::thread([this] { Drain(); });
  }
  ~DiskAudio() {
    stop_ = true;
    thread_.join();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // The next play's sound is held once it has begun, until Release.
  void HoldOnceSounding() { holdOnSound_ = true; }
  bool Held() const { return held_; }
  void Release() { holdOnSound_ = held_ = false; }
  // What the device wrote since the last call, once it has closed its file (a minute's guard).
  std::string TakeClosed() {
    Eventually([&] { return closes_ > taken_; });
    taken_ = closes_;
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(bytes_, {});
  }

 private:
  void Drain() {
    while (!stop_) {
      const platform::UniqueFd fd(::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      if (!fd) return;
      for (bool open = true; open && !stop_;) {
        pollfd p{fd.Get(), POLLIN, 0};
        if (held_ || ::poll(&p, 1, 20) <= 0) {
          if (held_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        char chunk[65536];
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n > 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          bytes_.append(chunk, size_t(n));
          const auto samples = fixtures::Samples(std::string(chunk, size_t(n)));
          if (holdOnSound_ && std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }))
            held_ = true;
        } else if (n == 0 || errno != EAGAIN) {
          open = false;  // the device closed its file
          ++closes_;
        }
      }
    }
  }

  std::string fifo_;
  std::atomic<bool> stop_{false}, holdOnSound_{false}, held_{false};
  std::atomic<int> closes_{0};
  int taken_ = 0;
  std::mutex mutex_;
  std::string bytes_;
  std::thread thread_;
};

// Plays to the end; the sound the device wrote. Held part-way, the song has a play time and
// has not ended.
std::vector<int16_t> PlayToTheEnd(DiskAudio& disk, const std::string& path, int value = 0,
                                  const char* target = "") {
  disk.HoldOnceSounding();
  EXPECT_EQ(SoundPlay(path.c_str(), value, target), 1);
  EXPECT_TRUE(Eventually([&] { return disk.Held() && SoundGetZeit() > 0; }));
  EXPECT_LT(SoundGetPosition(), 1000);
  disk.Release();
  EXPECT_TRUE(Eventually([] { return SoundGetPosition() == 1000; }));
  SoundClose();
  EXPECT_EQ(SoundGetZeit(), 0);
  return fixtures::Samples(disk.TakeClosed());
}

size_t LeadingZeros(const std::vector<int16_t>& v) {
  return size_t(std::find_if(v.begin(), v.end(), [](int16_t s) { return s != 0; }) - v.begin());
}

// Drops every run of at least 512 zero samples: the silence a real-time device sounds when the
// player falls behind (a loaded machine), which the tone fixtures never contain.
std::vector<int16_t> WithoutLongSilences(const std::vector<int16_t>& v) {
  constexpr size_t kRun = 512;
  std::vector<int16_t> kept;
  size_t i = 0;
  while (i < v.size()) {
    size_t j = i;
    while (j < v.size() && v[j] == 0) ++j;
    if (j - i < kRun) kept.insert(kept.end(), v.begin() + long(i), v.begin() + long(j));
    if (j == v.size()) break;
    kept.push_back(v[j]);
    i = j + 1;
  }
  return kept;
}

// The device sounds silence until the player starts it, and while the player is not ahead of
// it; apart from that silence, exactly the expected sound, frame for frame.
void ExpectSound(const std::vector<int16_t>& written_raw,
                 const std::vector<int16_t>& expected_raw) {
  const size_t silence = LeadingZeros(written_raw) - std::min(LeadingZeros(written_raw),
                                                              LeadingZeros(expected_raw));
  EXPECT_EQ(silence % 2, 0u) << "the sound starts inside a frame";
  const std::vector<int16_t> written = WithoutLongSilences(
      std::vector<int16_t>(written_raw.begin() + long(silence), written_raw.end()));
  const std::vector<int16_t> expected = WithoutLongSilences(expected_raw);
  ASSERT_GE(written.size(), expected.size() * 99 / 100);
  const size_t n = std::min(written.size(), expected.size());
  size_t first_difference = n;
  for (size_t i = 0; i < n && first_difference == n; ++i) {
    if (written[i] != expected[i]) first_difference = i;
  }
  EXPECT_EQ(first_difference, n);
}

TEST(SoundDiskOutput, Mp3AndWavPlayAsDecoded) {
  TempDir dir;
  DiskAudio disk(dir.File("out.raw"));

  const std::string mp3 = dir.File("a.mp3");
  ASSERT_TRUE(fixtures::EncodeMp3(mp3, fixtures::Tone(2 * 44100, 2, 44100), 44100, 2, 128));
  ExpectSound(PlayToTheEnd(disk, mp3), fixtures::Mpg123Decode(mp3));

  // A 22050 Hz mono WAV: each sample sounds as two frames, left and right alike.
  const std::vector<int16_t> mono = fixtures::Tone(22050, 1, 22050);
  fixtures::WriteFile(dir.File("b.wav"), fixtures::WavBytes(mono, 22050, 1, 16));
  std::vector<int16_t> expanded;
  for (int16_t s : mono) expanded.insert(expanded.end(), {s, s, s, s});
  ExpectSound(PlayToTheEnd(disk, dir.File("b.wav")), expanded);

  // A grab's WAV file, played as it is written (here: already whole), by its final size.
  const std::vector<int16_t> grab = fixtures::Tone(44100, 2, 44100);
  fixtures::WriteFile(dir.File("c.wav"), fixtures::WavBytes(grab, 44100, 2, 16));
  ExpectSound(PlayToTheEnd(disk, dir.File("c.wav"), int(grab.size() * 2), "CdPlay"), grab);
}

// Without a sound device nothing plays, and the caller is told so at once, apart from a file
// that cannot be opened (3000, not 0).
TEST(SoundDiskOutput, NoSoundDeviceIsAFailure) {
  TempDir dir;
  fixtures::WriteFile(dir.File("a.wav"), fixtures::WavBytes(fixtures::Tone(4410, 2, 44100), 44100, 2, 16));
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SoundSetPosition(0);
  EXPECT_EQ(SoundPlay(dir.File("a.wav").c_str(), 0, ""), 3000);
  EXPECT_EQ(SoundGetPosition(), 1000);
  SoundSetPosition(0);
  EXPECT_EQ(SoundPlay(dir.File("a.wav").c_str(), 4 * 4410, "cdplay"), 3000);
  EXPECT_EQ(SoundGetPosition(), 1000);
  EXPECT_EQ(SoundInit(), 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(SoundInit(), 1);
  SoundClose();
}

}  // namespace
