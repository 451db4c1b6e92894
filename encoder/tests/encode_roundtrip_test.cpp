// MP3s made in file mode and in stream mode decode to the source's length.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "encoder/job_record.h"
#include "encoder/tests/test_support.h"
#include "encoder/zrtmp3enc.h"
#include "platform/fakes/eventually.h"

namespace {

using namespace zrtmp3enc;
using enctest::GogoFile;

constexpr long kFrame = 1152;

class EncodeRoundTrip : public enctest::EncoderTest {};

struct FileCase {
  const char* name;
  GogoFile gogo;  // kNone: the Blade-style adapter encodes
  int channels;
  int rate;
  size_t frames;
  long extra_allowed;  // decoded length may exceed the source by this much
};

TEST_F(EncodeRoundTrip, FileModeDecodesToTheSourceLength) {
  // Our gogo-style adapter writes the length tag, so its MP3s decode to the exact length.
  // The Blade-style interface has no place for that tag, so its MP3s keep the encoder's
  // start delay and end padding: within two frames and the delay.
  const FileCase cases[] = {
      {"gogo stereo", GogoFile::kOurs, 2, 44100, 5 * 44100 + 77, 0},
      {"gogo mono", GogoFile::kOurs, 1, 44100, 3 * 44100 + 5, 0},
      {"gogo 22 kHz", GogoFile::kOurs, 2, 22050, 2 * 22050, 0},
      {"blade stereo", GogoFile::kNone, 2, 44100, 5 * 44100 + 77, 2 * kFrame + 1105},
      {"blade mono", GogoFile::kNone, 1, 44100, 3 * 44100 + 5, 2 * kFrame + 1105},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadFresh(c.gogo);
    enctest::WavSpec spec;
    spec.channels = c.channels;
    spec.rate = c.rate;
    spec.frames = c.frames;
    spec.list_before_data = true;
    spec.trailing_chunk = true;
    std::string in = dir_ / "in.wav", out = dir_ / "out.mp3";
    enctest::WriteBytes(in, enctest::MakeWav(spec));
    ASSERT_EQ(mp3encStartFile(in.c_str(), out.c_str(), 128), 0);
    ASSERT_EQ(enctest::WaitForJobEnd(), 1000);
    mp3encStop();
    enctest::Decoded d = enctest::DecodeMp3(out);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.rate, c.rate);
    EXPECT_GE(d.frames, static_cast<long>(c.frames));
    EXPECT_LE(d.frames, static_cast<long>(c.frames) + c.extra_allowed);
    mp3encUnloadEncoder();
  }
}

// Writes a WAV the way a grab does: the header first (sizes not yet known), then the
// samples in bursts with pauses, each burst flushed.
class GrowingWavWriter {
 public:
  GrowingWavWriter(std::string path, size_t frames, int bursts) : path_(std::move(path)) {
    enctest::WavSpec spec;
    spec.frames = frames;
    bytes_ = enctest::MakeWav(spec);
    std::fill(bytes_.begin() + 4, bytes_.begin() + 8, 0);
    std::fill(bytes_.begin() + 40, bytes_.begin() + 44, 0);
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes_.data()), 44);
    burst_ = (bytes_.size() - 44) / bursts + 1;
  }
  void Run() {
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    for (size_t at = 44; at < bytes_.size(); at += burst_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      out.write(reinterpret_cast<const char*>(bytes_.data() + at),
                static_cast<std::streamsize>(std::min(burst_, bytes_.size() - at)));
      out.flush();
    }
    done_ = true;
  }
  bool Done() const { return done_; }

 private:
  std::string path_;
  std::vector<uint8_t> bytes_;
  size_t burst_ = 0;
  std::atomic<bool> done_{false};
};

TEST_F(EncodeRoundTrip, StreamModeEncodesAGrowingFileToItsFinalLength) {
  LoadFresh(GogoFile::kOurs);
  const size_t frames = 4 * 44100 + 333;
  std::string in = dir_ / "grab.wav", out = dir_ / "grab.mp3";
  GrowingWavWriter writer(in, frames, 25);
  ASSERT_EQ(mp3encStartStream(in.c_str(), out.c_str(), 160), 0);
  std::thread grab([&writer] { writer.Run(); });
  while (!writer.Done()) {
    EXPECT_EQ(mp3encGetProgress(), 500);  // a stream reports 500 for as long as it encodes
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  grab.join();
  EXPECT_EQ(mp3encGetProgress(), 500);  // still waiting: the stream is open
  EXPECT_EQ(mp3encStopStream(), 0);
  ASSERT_EQ(enctest::WaitForJobEnd(), 1000);
  EXPECT_EQ(mp3encStop(), 0);
  enctest::Decoded d = enctest::DecodeMp3(out);
  EXPECT_EQ(d.channels, 2);
  EXPECT_GE(d.frames, static_cast<long>(frames));  // the last buffer's tail is zeros
  EXPECT_LE(d.frames, static_cast<long>(frames) + kFrame);
}

// The stream waits at the end of what the file holds: a second written after the encoder has
// taken every whole frame there is still encoded, up to the size found at StopStream.
TEST_F(EncodeRoundTrip, StreamEndsAtTheSizeFoundAtStopStream) {
  LoadFresh(GogoFile::kOurs);
  const size_t first = 2 * 44100, frames = first + 44100;
  std::string in = dir_ / "done.wav", out = dir_ / "done.mp3";
  enctest::WavSpec spec;
  spec.frames = frames;
  const std::vector<uint8_t> wav = enctest::MakeWav(spec);
  const size_t firstBytes = 44 + first * 4;
  enctest::WriteBytes(in, std::vector<uint8_t>(wav.begin(), wav.begin() + firstBytes));
  ASSERT_EQ(mp3encStopStream(), 0);  // before the start: each start clears the stream end
  ASSERT_EQ(mp3encStartStream(in.c_str(), out.c_str(), 128), 0);
  const uint64_t wholeFrames = first / kFrame * kFrame * 4;
  platform::fakes::Eventually(
      [wholeFrames] {
        return zrtmp3enc::Record().bytes_consumed.load() >= wholeFrames || mp3encGetProgress() != 500;
      },
      std::chrono::milliseconds(enctest::kGuardMs));
  ASSERT_GE(zrtmp3enc::Record().bytes_consumed.load(), wholeFrames) << mp3encGetProgress();
  std::ofstream(in, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(wav.data() + firstBytes),
             static_cast<std::streamsize>(wav.size() - firstBytes));
  EXPECT_EQ(mp3encGetProgress(), 500);
  mp3encStopStream();
  ASSERT_EQ(enctest::WaitForJobEnd(), 1000);
  mp3encStop();
  enctest::Decoded d = enctest::DecodeMp3(out);
  EXPECT_GE(d.frames, static_cast<long>(frames));
  EXPECT_LE(d.frames, static_cast<long>(frames) + kFrame);
}

}  // namespace
