// The reader that feeds gogo from a WAV still being written: its answers and where it ends.

#include "encoder/growing_wave.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "encoder/job_record.h"
#include "encoder/tests/test_support.h"

namespace {

using namespace zrtmp3enc;

class GrowingWave : public ::testing::Test {
 protected:
  void TearDown() override {
    CloseGrowingWave();
    Record().stream_end = 0;
    Record().state = kIdle;
  }
  // A file of a 44-byte header and `samples` bytes 1, 2, 3, ...; the reader starts after the header.
  void Open(size_t samples) {
    std::vector<uint8_t> bytes(44, 0);
    for (size_t i = 0; i < samples; ++i) bytes.push_back(static_cast<uint8_t>(i + 1));
    enctest::WriteBytes(dir_ / "grab.wav", bytes);
    platform::UniqueFd fd(open((dir_ / "grab.wav").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    Record().state = kIdle;
    ResetGrowingWave(std::move(fd), 44, Record().serial.load());
  }
  enctest::TempDir dir_;
};

TEST_F(GrowingWave, AnswersWithoutInputOrBuffer) {
  uint8_t buffer[4];
  CloseGrowingWave();
  EXPECT_EQ(ReadGrowingWave(buffer, sizeof buffer), 13);
  Open(10);
  EXPECT_EQ(ReadGrowingWave(nullptr, 4), 21);
  EXPECT_EQ(ReadGrowingWave(buffer, 0), 0);
}

// After the stream end the data up to the file size is delivered with a zero tail; every
// later call answers 1 with a zero buffer.
TEST_F(GrowingWave, EndsAtTheSizeFoundAfterTheStreamEnd) {
  Open(10);
  Record().stream_end = kStreamEnded;
  std::vector<uint8_t> buffer(16, 0xEE);
  EXPECT_EQ(ReadGrowingWave(buffer.data(), 6), 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ReadGrowingWave(buffer.data(), 16), 0);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{7, 8, 9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  EXPECT_EQ(ReadGrowingWave(buffer.data(), 16), 1);
  EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0));
}

TEST_F(GrowingWave, StopEndsAWaitForAWriterThatNeverComes) {
  Open(2);
  Record().state = kStopRequested;
  std::vector<uint8_t> buffer(8, 0xEE);
  EXPECT_EQ(ReadGrowingWave(buffer.data(), 8), 1);
  EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0));
}

}  // namespace
