// The encode job and the encoder controller on the fake channel, with an encoder whose progress
// the test scripts: direct and decoded sources, progress, replaced targets, failures and stops.
#include "zazodur/encoder_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>

#include "zazodur/tests/fake_encoder.h"
#include "zazodur/tests/worker_fixture.h"

namespace zazodur {
namespace {

namespace fs = std::filesystem;
using testing::Job;

using testing::FakeEncoder;

class EncodeTest : public testing::WorkerFixture {
 protected:
  void SetUp() override {
    WorkerFixture::SetUp();
    controller_ = std::make_unique<EncoderController>(*worker_, encoder_);
    kom_.durationMs = 10;  // 1760 bytes of CD audio; smaller WAV files are of another format
  }
  void TearDown() override {
    controller_.reset();
    WorkerFixture::TearDown();
  }
  std::string File(const std::string& name, size_t bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << std::string(bytes, 'x');
    return folder_ + "/" + name;
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void PostEncode(int number, const std::vector<std::string>& files, const char* speed = "128") {
    std::vector<std::pair<std::string, std::string>> entries{{"command", "encode"},
                                                             {"speed", speed}};
    char key[32];
    for (size_t i = 0; i < files.size(); ++i) {
      std::snprintf(key, sizeof key, "file%03zu", i);
      entries.emplace_back(key, files[i]);
    }
    Post(Job(number, entries));
  }

  FakeEncoder encoder_;
  std::unique_ptr<EncoderController> controller_;
};

TEST_F(EncodeTest, ACdWavIsEncodedDirectlyAndAnotherWavThroughTheTemporaryFile) {
  const std::string a = File("a.wav", 2000), b = File("b.wav", 500);
  const std::string temp = State().paths.tempFile;
  std::vector<int> progress;
  encoder_.onPoll = [&] { progress.push_back(State().workerProgress); };
  PostEncode(20, {a, Path("a.mp3"), b, Path("b.mp3")}, "192");
  Ticks(1);

  EXPECT_EQ(encoder_.Count("StartFile " + a + "," + Path("a.mp3") + ",192"), 1);
  EXPECT_EQ(kom_.Count("SoundPlay " + b + ",0," + temp), 1);
  EXPECT_EQ(encoder_.Count("StartFile " + temp + "," + Path("b.mp3") + ",192"), 1);
  EXPECT_EQ(encoder_.Count("StartFile"), 2);
  EXPECT_TRUE(fs::exists(Path("a.mp3")));
  EXPECT_TRUE(fs::exists(Path("b.mp3")));
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(Status().word, "encode");
  EXPECT_EQ(Status().progress, 1000);
  // Half the job per pair, never down, as each poll finds it: the first pair's quarters halved,
  // then the second pair's on top of 500.
  EXPECT_EQ(progress, (std::vector<int>{0, 125, 250, 375, 375, 625, 750, 875}));
}

// 500 + 999 / 2 rounds to 1000: the status must not say "ended" before the last MP3 has its name.
TEST_F(EncodeTest, TheJobReports1000OnlyOnceTheLastMp3HasItsName) {
  encoder_.script = {999, 999, 1000};
  const std::string a = File("a.wav", 2000), b = File("b.wav", 2000);
  std::vector<std::pair<int, bool>> seen;  // each status's progress, and whether b.mp3 was there
  kom_.beforeJobSlotRead = [&] { seen.emplace_back(Status().progress, fs::exists(Path("b.mp3"))); };
  PostEncode(27, {a, Path("a.mp3"), b, Path("b.mp3")});
  Ticks(1);
  ASSERT_TRUE(fs::exists(Path("b.mp3")));
  EXPECT_EQ(Status().progress, 1000);
  // The polls saw the job's last moments, while b.mp3 was still a working file.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& status) {
    return status.first >= 990 && !status.second;
  }));
  for (const auto& [progress, named] : seen) EXPECT_TRUE(progress < 1000 || named) << progress;
}

TEST_F(EncodeTest, TheFormReportsTheEndOfAnEncodingOnce) {
  encoder_.script = {999, 1000, 1000};
  const std::string a = File("a.wav", 2000);
  worker_->CommandRouter("encode", "start", a, Path("a.mp3"), "128000");
  const int stopsBefore = encoder_.Count("Stop");
  EncodeForm& form = controller_->Form();
  EXPECT_EQ(form.GetProgress(), 999);
  EXPECT_EQ(form.GetProgress(), 1000);
  EXPECT_EQ(form.GetProgress(), 1000);
  EXPECT_EQ(encoder_.Count("Stop") - stopsBefore, 2);  // one "fertig": StopStream and Stop
  EXPECT_EQ(State().device.encoderProgress, 1000);
  EXPECT_TRUE(fs::exists(Path("a.mp3")));
  EXPECT_EQ(State().device.encoderTarget, "");
}

TEST_F(EncodeTest, AnExistingTargetAlsoAReadOnlyOneIsReplaced) {
  const std::string a = File("a.wav", 2000), old = File("a.mp3", 3);
  fs::permissions(old, fs::perms::owner_read);
  PostEncode(21, {a, old});
  Ticks(1);
  std::ifstream in(old);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "ID3 partial");
}

TEST_F(EncodeTest, AFailedEncodingLeavesNoPartialMp3) {
  encoder_.script = {300, -7};
  const std::string a = File("a.wav", 2000);
  PostEncode(22, {a, Path("a.mp3")});
  Ticks(1);
  EXPECT_FALSE(fs::exists(Path("a.mp3")));
  EXPECT_EQ(Status().progress, 1000);
}

TEST_F(EncodeTest, WithoutAnEncoderEveryPairEndsAtOnceWithoutOutput) {
  encoder_.loaded = 0;
  const std::string a = File("a.wav", 2000), b = File("b.wav", 2000);
  PostEncode(23, {a, Path("a.mp3"), b, Path("b.mp3")});
  Ticks(1);
  EXPECT_EQ(encoder_.Count("StartFile"), 2);
  EXPECT_FALSE(fs::exists(Path("a.mp3")));
  EXPECT_FALSE(fs::exists(Path("b.mp3")));
  EXPECT_EQ(Status().progress, 1000);
  EXPECT_LT(clock_.Now(), 5000);  // no pair waited for a progress that never comes
}

TEST_F(EncodeTest, AStopDuringAnEncodingDeletesTheUnfinishedMp3AndTheTemporaryWav) {
  encoder_.script = {100, 200};  // never finishes on its own
  const std::string b = File("b.wav", 500);
  int polls = 0;
  encoder_.onPoll = [&] {
    if (++polls == 3) Post(Job(25, {{"command", "stop"}}));
  };
  PostEncode(24, {b, Path("b.mp3")});
  Ticks(1);
  EXPECT_EQ(encoder_.Count("StartFile " + State().paths.tempFile), 1);
  EXPECT_FALSE(fs::exists(Path("b.mp3")));
  EXPECT_FALSE(fs::exists(State().paths.tempFile));
  EXPECT_EQ(State().statusWord, "stop");
  EXPECT_EQ(State().workerProgress, 1000);
}

TEST_F(EncodeTest, AStopWhileTheSourceIsDecodedStartsNoEncoding) {
  const std::string b = File("b.wav", 500);
  kom_.decodeStep = 10;
  kom_.beforeJobSlotRead = [&] {
    if (kom_.decoding && kom_.decoded >= 100) Post(Job(27, {{"command", "stop"}}));
  };
  PostEncode(26, {b, Path("b.mp3")});
  const platform::Millis before = clock_.Now();
  Ticks(1);
  EXPECT_EQ(State().statusWord, "stop");
  EXPECT_EQ(encoder_.Count("StartFile"), 0);
  EXPECT_FALSE(fs::exists(State().paths.tempFile));
  EXPECT_LT(clock_.Now() - before, 1000);  // nobody waited for the deleted temporary file
}

TEST_F(EncodeTest, AMissingSourceIsAwaitedTwentyOneTimesAndThenSkipped) {
  const platform::Millis before = clock_.Now();
  worker_->CommandRouter("encode", "start", Path("none.wav"), Path("none.mp3"), "128000");
  EXPECT_EQ(clock_.Now() - before, 2100);
  EXPECT_EQ(encoder_.Count("StartFile"), 0);
  EXPECT_EQ(State().device.encoderProgress, 1000);

  // A stream's source is looked for once.
  const platform::Millis streamStart = clock_.Now();
  worker_->CommandRouter("encode", "stream", Path("none.wav"), Path("none.mp3"), "128000");
  EXPECT_EQ(clock_.Now(), streamStart);
  EXPECT_EQ(encoder_.Count("StartStream"), 0);
}

TEST_F(EncodeTest, TheBitRateAndPathsReachTheLibraryTrimmedAndInKbits) {
  const std::string a = File("a.wav", 2000);
  const struct {
    const char* bits;
    int kbps;
  } cases[] = {{"128000", 128}, {"64500", 64}, {"65500", 66}, {"", 0}, {"320000 x", 320}};
  for (const auto& c : cases) {
    encoder_.calls.clear();
    worker_->CommandRouter("encode", "stream", " " + a + " ", " " + Path("s.mp3") + " ", c.bits);
    const std::string call = a + "," + Path("s.mp3") + "," + std::to_string(c.kbps);
    EXPECT_EQ(encoder_.Count("StartStream " + call), 1) << c.bits;
    EXPECT_EQ(State().device.encoderTarget, " " + Path("s.mp3") + " ");
  }
  // "close" deletes the unfinished stream's MP3.
  worker_->CommandRouter("encode", "close");
  EXPECT_FALSE(fs::exists(Path("s.mp3")));
  EXPECT_EQ(State().device.encoderTarget, "");
}

TEST_F(EncodeTest, ACdFormatWavIsJudgedByItsLengthAgainstItsPlayingTime) {
  const struct {
    const char* name;
    size_t bytes;
    int durationMs;
    bool cd;
  } cases[] = {
      {"a.wav", 1760, 10, true},       // exactly CD rate
      {"b.WAV", 1600, 10, true},       // within the tenth's allowance
      {"c.wav", 1599, 10, false},      // below it: 22 kHz or mono
      {"d.wav", 10, 0, true},          // playing time unknown
      {"e.mp3", 1760, 10, false},      // not a WAV name
      {"f.wav.bak", 1760, 10, true},   // ".wav" anywhere in the name
  };
  for (const auto& c : cases) {
    const std::string path = File(c.name, c.bytes);
    kom_.durationMs = c.durationMs;
    EXPECT_EQ(IsCdFormatWav(kom_, path), c.cd) << c.name;
  }
  EXPECT_FALSE(IsCdFormatWav(kom_, Path("missing.wav")));
}

TEST_F(EncodeTest, TheEndCommandUnloadsTheForm) {
  worker_->CommandRouter("encode", "init");
  EXPECT_EQ(State().device.encodeFormLoaded, 1);
  Post(Job(26, {{"command", "end"}}));
  Ticks(1);
  EXPECT_EQ(host_.endCode, 0);
  EXPECT_EQ(State().device.encodeFormLoaded, 0);
}

}  // namespace
}  // namespace zazodur
