// The encoder form's stream methods through the staged encoder library: a WAV file still being
// written is encoded as it grows, and ends where it stands when the form says the stream is
// complete.
#include "zazodur/encode_form.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "platform/cd/grab.h"
#include "zazodur/encoder_library.h"
#include "zazodur/tests/worker_fixture.h"

namespace zazodur {
namespace {

constexpr long kRate = 44100;
constexpr long kMp3Frame = 1152;

// `frames` stereo frames of a tone, as the bytes of a WAV file's data.
std::string Tone(long first, long frames) {
  std::string bytes;
  for (long i = first; i < first + frames; ++i) {
    const auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * double(i) / kRate));
    for (int channel = 0; channel < 2; ++channel)
      bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
  }
  return bytes;
}

void Append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), std::streamsize(bytes.size()));
}

// Frames per channel that the MP3 decodes to; -1 when it cannot be read.
long DecodedFrames(const std::string& path) {
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  long frames = -1;
  if (handle && mpg123_open(handle, path.c_str()) == MPG123_OK && mpg123_scan(handle) == MPG123_OK)
    frames = static_cast<long>(mpg123_length(handle));
  if (handle) mpg123_delete(handle);
  return frames;
}

class EncodeFormStream : public testing::WorkerFixture {
 protected:
  EncoderLibrary library_{std::string(TG_STAGE_DIR) + "/libzrtmp3enc.so"};
};

TEST_F(EncodeFormStream, AGrowingWavIsEncodedUpToWhereItStandsAtStopStream) {
  EncodeForm form(*worker_, library_);
  const std::string wav = folder_ + "/grab.wav", mp3 = folder_ + "/grab.mp3";
  const long first = kRate, later = 2 * kRate;
  // The grab writes the header of the whole track first, then the samples as they come.
  std::ofstream(wav, std::ios::binary) << platform::CdWavHeader(uint32_t((first + later) * 4));
  Append(wav, Tone(0, first));
  ASSERT_EQ(form.StartStream(wav, mp3, 128), 0);
  EXPECT_EQ(form.GetProgress(), 500);  // a stream reports 500 while it encodes
  Append(wav, Tone(first, later));
  EXPECT_EQ(form.GetProgress(), 500);  // the stream stays open until the form says otherwise
  form.StopStream();
  // The stream ends by itself now; a minute only guards against waiting for good.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int progress = 0;
  while ((progress = form.GetProgress()) != 1000 && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(progress, 1000);
  EXPECT_FALSE(form.Failed());
  form.StopFile();
  const long frames = DecodedFrames(mp3);
  EXPECT_GE(frames, first + later);
  EXPECT_LE(frames, first + later + kMp3Frame);  // the last frame's tail is zeros
}

}  // namespace
}  // namespace zazodur
