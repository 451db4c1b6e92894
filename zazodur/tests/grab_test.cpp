// The grab controller, the grab jobs and digital CD play, on CUE/BIN images that stand in for
// the CD drives; the worker runs on the fake channel with a manual clock.
#include "zazodur/grab_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "kom/tests/cd_image_fixture.h"
#include "zazodur/device_form.h"
#include "zazodur/encoder_controller.h"
#include "zazodur/tests/fake_encoder.h"
#include "zazodur/tests/worker_fixture.h"

namespace zazodur {
namespace {

namespace fs = std::filesystem;
using testing::Job;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class GrabTest : public testing::WorkerFixture {
 protected:
  void TearDown() override {
    grab_.reset();
    WorkerFixture::TearDown();
  }
  // Plugs in a grab device whose drives are images with these track lengths in sectors; an
  // empty list is a drive without a disc.
  void Drives(const std::vector<std::vector<int64_t>>& discs) {
    drives_.clear();
    for (size_t i = 0; i < discs.size(); ++i) {
      const std::string name = "disc" + std::to_string(i + 1);
      drives_.push_back(discs[i].empty() ? folder_ + "/nodisc" + std::to_string(i + 1) + ".cue"
                                         : fixtures::WriteCdImage(folder_, name, discs[i]));
    }
    grab_.reset();
    grab_ = std::make_unique<GrabController>(*worker_, [this](platform::CdGrabDevice::EventSink sink) {
      ++loads_;
      return std::make_unique<platform::CdGrabDevice>(drives_, std::move(sink));
    });
  }
  // The WAV file that track t of drive d reads into: the header and the image's bytes.
  std::string TrackWav(int drive, int64_t firstSector, int64_t sectors) {
    const std::string bin = ReadAll(drives_[drive - 1].substr(0, drives_[drive - 1].size() - 4) + ".bin");
    return platform::CdWavHeader(uint32_t(sectors * fixtures::kSectorBytes)) +
           bin.substr(firstSector * fixtures::kSectorBytes, sectors * fixtures::kSectorBytes);
  }
  // Pumps until the running read has ended.
  void PumpUntilGrabEnds() {
    for (int i = 0; i < 100000 && State().device.grabProgress < 1000; ++i) {
      loop_.PumpOnce();
      std::this_thread::yield();
    }
  }
  void Start(int track, const std::string& target) {
    worker_->CommandRouter("grab", "start", "", target, std::to_string(track));
  }

  std::vector<std::string> drives_;
  std::unique_ptr<GrabController> grab_;
  int loads_ = 0;
};

TEST_F(GrabTest, TheDriveThatHoldsTheTrackIsChosen) {
  const std::vector<int64_t> three = {100, 100, 100}, five = {100, 20, 20, 20, 20};
  const std::vector<int64_t> twoShort = {50, 50}, twoLong = {200, 50}, four = {300, 10, 10, 10};
  const struct {
    const char* name;
    std::vector<std::vector<int64_t>> discs;
    int track, drive;
  } cases[] = {
      {"one drive", {three}, 2, 1},
      {"drive 2 has more tracks", {three, five}, 2, 2},
      {"drive 2 has a shorter first track", {three, twoShort}, 1, 2},
      {"drive 1 holds it and is not outdone", {three, twoLong}, 2, 1},
      {"two drives, track above both counts", {three, twoLong}, 9, 2},
      {"only drive 3 holds it", {three, twoLong, four}, 4, 3},
      {"no drive holds it", {three, twoLong, four}, 9, 1},
      {"drive 1 is empty", {{}, twoLong}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drives(c.discs);
    Start(c.track, folder_ + "/t.wav");
    EXPECT_EQ(grab_->Device()->SelectedDrive(), c.drive);
    EXPECT_EQ(State().burn.trackCount, int(c.discs[c.drive - 1].size()));
    EXPECT_EQ(State().burn.stepCount, 2 * State().burn.trackCount + 2);
    worker_->CommandRouter("grab", "close");
  }
}

TEST_F(GrabTest, AnEmptyDriveStartsNoRead) {
  Drives({{}});
  Start(1, folder_ + "/t.wav");
  EXPECT_EQ(State().burn.trackCount, 0);
  EXPECT_EQ(State().burn.stepCount, 2);
  EXPECT_EQ(State().device.grabTrackLength, 1);
  EXPECT_FALSE(State().device.grabReadStarted);
  EXPECT_EQ(State().device.grabTarget, folder_ + "/t.wav");
}

TEST_F(GrabTest, AReadWritesTheTrackAndReportsThroughTheRouter) {
  Drives({{150, 75}});
  std::vector<int> progress;
  loop_.AddTimer(1, [&] { progress.push_back(State().device.grabProgress); });
  const std::string target = folder_ + "/two.wav";
  Start(2, target);
  EXPECT_EQ(State().device.grabTrackLength, 1000);
  EXPECT_TRUE(State().device.grabReadStarted);
  PumpUntilGrabEnds();
  EXPECT_EQ(State().device.grabProgress, 1000);
  EXPECT_EQ(State().device.grabTarget, "");  // the finished file stays
  EXPECT_TRUE(ReadAll(target) == TrackWav(1, 150, 75));
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
}

TEST_F(GrabTest, SubCommandsSetTheProgress) {
  Drives({{75}});
  const struct { const char* command; const char* value; int progress; } cases[] = {
      {"setframe", "12.5", 12}, {"SETFRAME", "13.5", 14}, {"setframe", "999", 999},
      {"setframe", "1000", 999}, {"setframe", "45000", 999}, {"setframe", "x", 0},
      {"FERTIG", "", 1000}, {"fehler", "", 1000}, {"close", "", 0}, {"dance", "", 0},
  };
  for (const auto& c : cases) {
    worker_->CommandRouter("grab", c.command, c.value);
    EXPECT_EQ(State().device.grabProgress, c.progress) << c.command << " " << c.value;
  }
}

TEST_F(GrabTest, CloseAndFailureDeleteTheFileCompletionKeepsIt) {
  Drives({{75}});
  const struct { const char* command; bool stays; } cases[] = {
      {"fertig", true}, {"close", false}, {"fehler", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string target = folder_ + "/" + c.command + ".wav";
    Start(1, target);
    PumpUntilGrabEnds();  // the read itself has finished
    State().device.grabTarget = target;  // as if its end had not been reported yet
    State().device.grabProgress = 500;
    worker_->CommandRouter("grab", c.command);
    EXPECT_EQ(fs::exists(target), c.stays);
    EXPECT_EQ(State().device.grabFailed, std::string(c.command) == "fehler");
  }
}

TEST_F(GrabTest, AFileThatCannotBeDeletedIsGivenUpAfterTwoPointSixSeconds) {
  Drives({{75}});
  // A folder with a file in it resists deletion, as a file still held elsewhere does.
  const std::string stuck = folder_ + "/stuck.wav";
  fs::create_directories(stuck);
  std::ofstream(stuck + "/inside") << "pcm";
  State().device.grabTarget = stuck;
  State().device.grabProgress = 400;
  const platform::Millis before = clock_.Now();
  worker_->CommandRouter("grab", "close");
  EXPECT_TRUE(fs::exists(stuck));
  EXPECT_EQ(State().device.grabTarget, "");
  EXPECT_EQ(State().device.grabProgress, 0);
  EXPECT_GT(clock_.Now() - before, 10 + 100 + 2600);
  EXPECT_LE(clock_.Now() - before, 10 + 100 + 2600 + 10);
}

TEST_F(GrabTest, GrabWavJobReadsEachTrackAndSkipsNamesWithoutCda) {
  Drives({{100, 60, 40}});
  std::vector<int> progress;
  loop_.AddTimer(1, [&] { progress.push_back(State().workerProgress); });
  Post(Job(5, {{"command", "grabwav"}, {"file000", "D:/Track03.cda"}, {"file001", folder_ + "/3.wav"},
               {"file002", "D:/Track02.CDA"}, {"file003", folder_ + "/caps.wav"},
               {"file004", "D:/Track01.cda"}, {"file005", folder_ + "/1.wav"}}));
  Ticks(1);
  EXPECT_EQ(Status().word, "grab");
  EXPECT_EQ(Status().progress, 1000);
  EXPECT_EQ(State().pairCount, 3);
  EXPECT_EQ(State().pairIndex, 3);
  EXPECT_TRUE(ReadAll(folder_ + "/3.wav") == TrackWav(1, 160, 40));
  EXPECT_TRUE(ReadAll(folder_ + "/1.wav") == TrackWav(1, 0, 100));
  EXPECT_FALSE(fs::exists(folder_ + "/caps.wav"));
  ASSERT_FALSE(progress.empty());
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  Ticks(2);  // later cycles find the job done
  EXPECT_EQ(State().pairIndex, 3);
}

// A file of that name is left as it was: only a whole track ever takes a target's name.
TEST_F(GrabTest, ATrackTheDiscLacksLeavesItsTargetAsItWasAndTheJobGoesOn) {
  Drives({{40}});
  std::ofstream(folder_ + "/7.wav") << "old";
  Post(Job(6, {{"command", "grabwav"}, {"file000", "D:/Track07.cda"}, {"file001", folder_ + "/7.wav"},
               {"file002", "D:/Track01.cda"}, {"file003", folder_ + "/1.wav"}}));
  Ticks(1);
  EXPECT_EQ(ReadAll(folder_ + "/7.wav"), "old");
  EXPECT_TRUE(ReadAll(folder_ + "/1.wav") == TrackWav(1, 0, 40));
  EXPECT_EQ(Status().progress, 1000);
  EXPECT_EQ(Status().error, kErrorNoSource);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) files += entry.path().extension() == ".wav";
  EXPECT_EQ(files, 2);  // no working file is left beside them
}

TEST_F(GrabTest, WithoutAGrabDeviceTheJobEndsAtOnce) {
  int loads = 0;
  grab_ = std::make_unique<GrabController>(*worker_, [&](platform::CdGrabDevice::EventSink) {
    ++loads;
    return std::unique_ptr<platform::CdGrabDevice>();
  });
  State().burn.trackCount = 5;  // left from an earlier read
  Post(Job(7, {{"command", "grabwav"}, {"file000", "D:/Track01.cda"}, {"file001", folder_ + "/1.wav"},
               {"file002", "D:/Track02.cda"}, {"file003", folder_ + "/2.wav"}}));
  const platform::Millis before = clock_.Now();
  Ticks(1);
  EXPECT_EQ(Status().progress, 1000);
  EXPECT_EQ(loads, 6);  // three tries for each track: the next need tries again
  EXPECT_EQ(State().device.grabFormLoaded, -1);
  EXPECT_LT(clock_.Now() - before, 1000);
}

// A grab to MP3 with the encoder controller over a scripted encoder, on this many processors.
class GrabMp3Test : public GrabTest {
 protected:
  void SetUp() override {
    GrabTest::SetUp();
    encoderController_ = std::make_unique<EncoderController>(*worker_, encoder_);
    encoderController_->Encodings().SetProcessors(3);
    // Each encoding answers ten polls before it ends.
    encoder_.script = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
  }
  void TearDown() override {
    encoderController_.reset();
    GrabTest::TearDown();
  }
  void PostGrab(int number, const std::vector<std::string>& files) {
    std::vector<std::pair<std::string, std::string>> entries{{"command", "grabmp3"}, {"speed", "128"}};
    for (size_t i = 0; i < files.size(); ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "file%03zu", i);
      entries.emplace_back(key, files[i]);
    }
    Post(Job(number, entries));
  }
  // The names in the folder that are working files or kept tracks, which no ended job may leave.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder_)) {
      const std::string name = e.path().filename();
      if (platform::IsWorkingName(name) || name.starts_with("zrt_track")) left.push_back(name);
    }
    return left;
  }
  // The WAV the next track of a grab to MP3 is kept in (k = 1 for the next).
  std::string TrackWavName(int k) const {
    return folder_ + "/zrt_track" + std::to_string(worker_->state().device.trackWavs + k) + ".wav";
  }

  testing::FakeEncoder encoder_;
  std::unique_ptr<EncoderController> encoderController_;
};

// Each track is read whole into a WAV of its own and encoded while the next is read, as many at
// once as the processors less one for the reading, then all of them; the job says 1000 only
// once every MP3 has its name.
TEST_F(GrabMp3Test, EachWholeTrackIsEncodedWhileTheNextIsRead) {
  Drives({{150, 60, 90}});
  std::vector<int> startedAtPair;
  encoder_.onStartJob = [&] { startedAtPair.push_back(State().pairIndex); };
  encoder_.mayEnd = [&] { return startedAtPair.size() == 3; };
  const std::vector<std::string> mp3s = {folder_ + "/3.mp3", folder_ + "/1.mp3", folder_ + "/2.mp3"};
  std::vector<std::pair<int, bool>> seen;  // each status's progress, and whether all MP3s were there
  encoder_.onPoll = [&] {
    const bool all = std::all_of(mp3s.begin(), mp3s.end(), [](const auto& m) { return fs::exists(m); });
    seen.emplace_back(Status().progress, all);
  };
  PostGrab(12, {"D:/Track03.cda", mp3s[0], "D:/Track01.cda", mp3s[1], "D:/Track02.cda", mp3s[2]});
  Ticks(1);

  EXPECT_EQ(Status().progress, 1000);
  EXPECT_EQ(Status().error, 0);
  // In the job's order, each encoder given the whole track, two at once beside the reading.
  const std::vector<std::string> tracks = {TrackWav(1, 210, 90), TrackWav(1, 0, 150), TrackWav(1, 150, 60)};
  ASSERT_EQ(encoder_.Count("StartFileJob"), 3);
  for (int k = 0; k < 3; ++k) {
    const std::string wav = folder_ + "/zrt_track" + std::to_string(k + 1) + ".wav";
    EXPECT_TRUE(encoder_.sources[wav] == tracks[k]) << k;
    EXPECT_EQ(ReadAll(mp3s[k]), "ID3 " + wav);
  }
  // The first two while the drive still reads, the third when it has read all: three at once.
  EXPECT_EQ(startedAtPair, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(encoder_.mostAtOnce, 3u);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].first, seen[i - 1].first);
  for (const auto& [progress, all] : seen) EXPECT_TRUE(progress < 1000 || all) << progress;
}

// A pair that fails reports its error at the job's end; the other tracks are made.
TEST_F(GrabMp3Test, AFailedTrackIsReportedAndTheOthersAreMade) {
  const struct {
    const char* name;
    std::string track, target;
    std::vector<int> script;  // of the failing pair's encoding
    int error;
  } cases[] = {
      {"a track the disc lacks", "D:/Track07.cda", folder_ + "/7.mp3", {}, kErrorNoSource},
      {"an encoding that fails", "D:/Track02.cda", folder_ + "/2.mp3", {300, -7}, kErrorWriteFailed},
      {"a target that cannot be made", "D:/Track02.cda", folder_ + "/none/2.mp3", {}, kErrorWriteFailed},
  };
  int number = 13;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drives({{75, 40}});
    encoder_.scriptFor.clear();
    if (!c.script.empty()) encoder_.scriptFor[TrackWavName(1)] = c.script;
    fs::remove(folder_ + "/1.mp3");
    PostGrab(number++, {c.track, c.target, "D:/Track01.cda", folder_ + "/1.mp3"});
    Ticks(1);
    EXPECT_EQ(Status().progress, 1000);
    EXPECT_EQ(Status().error, c.error);
    EXPECT_FALSE(fs::exists(c.target));
    EXPECT_EQ(ReadAll(folder_ + "/1.mp3").substr(0, 4), "ID3 ");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
}

// An MP3 that cannot be written while other tracks' files share the disk (a full disk) is tried
// again once it is alone; the tracks after it give way and are read again. All are made.
TEST_F(GrabMp3Test, AnOutputFailingBesideOthersIsTriedAloneAndLaterTracksAreReadAgain) {
  Drives({{75, 40, 60}});
  const std::string first = TrackWavName(1);
  encoder_.scriptFor[first] = {100, 200, -7};
  int firstStarts = 0;
  bool aloneAtRetry = false;
  encoder_.onStartJob = [&] {
    if (encoder_.calls.back().find(first + ",") == std::string::npos) return;
    if (++firstStarts == 2) {
      aloneAtRetry = encoder_.jobs.empty() && State().device.grabTarget.empty();  // nor a read
      encoder_.scriptFor.erase(first);  // the room is there now
    }
  };
  const std::vector<std::string> mp3s = {folder_ + "/1.mp3", folder_ + "/2.mp3", folder_ + "/3.mp3"};
  PostGrab(15, {"D:/Track01.cda", mp3s[0], "D:/Track02.cda", mp3s[1], "D:/Track03.cda", mp3s[2]});
  Ticks(1);

  EXPECT_EQ(Status().progress, 1000);
  EXPECT_EQ(Status().error, 0);
  EXPECT_EQ(firstStarts, 2);
  EXPECT_TRUE(aloneAtRetry);
  const std::vector<std::string> tracks = {TrackWav(1, 0, 75), TrackWav(1, 75, 40), TrackWav(1, 115, 60)};
  for (int k = 0; k < 3; ++k) {
    const std::string mp3 = ReadAll(mp3s[k]);
    ASSERT_EQ(mp3.substr(0, 4), "ID3 ") << k;
    EXPECT_TRUE(encoder_.sources[mp3.substr(4)] == tracks[k]) << k;
  }
  EXPECT_GT(State().device.trackWavs, 3) << "a later track gave way and was read again";
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A stop, or a new job, stops every encoding: no MP3, no working file and no kept track stays.
TEST_F(GrabMp3Test, AStopOrANewJobMidwayLeavesNoMp3NoPartAndNoTrack) {
  encoder_.script = std::vector<int>(40, 500);  // none ends before the job is stopped
  const struct {
    const char* name;
    std::string job;
    const char* word;
  } cases[] = {
      {"stop", Job(21, {{"command", "stop"}}), "stop"},
      {"a new grab", Job(22, {{"command", "grabwav"}, {"file000", "D:/Track01.cda"},
                              {"file001", folder_ + "/new.wav"}}), "grab"},
  };
  int number = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drives({{150, 60, 90}});
    int polls = 0;
    encoder_.onPoll = [&] {
      if (++polls == 4) Post(c.job);  // while the second track is read, the first encoded
    };
    PostGrab(number++, {"D:/Track01.cda", folder_ + "/1.mp3", "D:/Track02.cda", folder_ + "/2.mp3",
                        "D:/Track03.cda", folder_ + "/3.mp3"});
    Ticks(1);
    encoder_.onPoll = nullptr;
    EXPECT_EQ(State().statusWord, c.word);
    EXPECT_GE(encoder_.Count("StopJob"), 1);
    EXPECT_TRUE(encoder_.jobs.empty());  // every encoding was stopped
    for (const char* mp3 : {"/1.mp3", "/2.mp3", "/3.mp3"}) EXPECT_FALSE(fs::exists(folder_ + mp3)) << mp3;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
  EXPECT_TRUE(ReadAll(folder_ + "/new.wav") == TrackWav(1, 0, 150));
}

TEST_F(GrabTest, DigitalCdPlayPlaysTheGrowingTemporaryFile) {
  Drives({{75, 150}});
  const std::string temp = State().paths.tempFile;
  Post(Job(22, {{"command", "play"}, {"analog", "0"}, {"quality", "1"}, {"file000", "D:/Track02.cda"}}));
  Ticks(1);
  EXPECT_TRUE(State().digitalCdPlaying);
  EXPECT_EQ(State().currentJob.quality, 0);
  EXPECT_EQ(grab_->Device()->CopyMode(), 1);
  EXPECT_EQ(kom_.Count("SoundPlay " + temp + "," + std::to_string(2000 * 176) + ",cdplay"), 1);
  EXPECT_TRUE(ReadAll(temp) == TrackWav(1, 75, 150));
  EXPECT_EQ(Status().word, "play");
}

TEST_F(GrabTest, DigitalCdPlayOfAMissingTrackEndsTheSong) {
  Drives({{75}});
  Post(Job(23, {{"command", "play"}, {"analog", "0"}, {"file000", "D:/Track04.cda"}}));
  Ticks(1);
  EXPECT_EQ(kom_.Count("SoundPlay"), 0);
  EXPECT_EQ(Status().progress, 1000);
}

// Without a sound output the track is not blamed.
TEST_F(GrabTest, DigitalCdPlayWithoutSoundOutputStopsTheRead) {
  Drives({{75, 150}});
  kom_.soundPlayResult = kSoundNoOutput;
  Post(Job(24, {{"command", "play"}, {"analog", "0"}, {"file000", "D:/Track02.cda"}}));
  Ticks(1);
  EXPECT_EQ(kom_.Count("SoundPlay"), 1);
  EXPECT_EQ(Status().progress, 1000);
  EXPECT_EQ(Status().error, kErrorNoOutput);
}

TEST_F(GrabTest, EndUnloadsTheGrabDevice) {
  Drives({{75}});
  Start(1, folder_ + "/t.wav");
  ASSERT_NE(grab_->Device(), nullptr);
  Post(Job(9, {{"command", "end"}}));
  Ticks(1);
  EXPECT_EQ(host_.endCode, 0);
  EXPECT_EQ(grab_->Device(), nullptr);
  EXPECT_EQ(State().device.grabFormLoaded, 0);
}

TEST(DeviceForm, ThreeTriesTheLastAfterAPause) {
  const struct { int succeedAt, result, tries; platform::Millis slept; } cases[] = {
      {1, 1, 1, 0}, {2, 1, 2, 0}, {3, 1, 3, 100}, {0, -1, 3, 100}};
  for (const auto& c : cases) {
    platform::ManualClock clock;
    platform::FormLoop loop(clock);
    int tries = 0;
    EXPECT_EQ(LoadDeviceForm(loop, [&] { return ++tries == c.succeedAt; }), c.result);
    EXPECT_EQ(tries, c.tries);
    EXPECT_EQ(clock.Now(), c.slept);
  }
}

TEST(DeviceForm, TheEncoderFormIsLoadedOnce) {
  int loaded = 0, loads = 0;
  LoadEncodeForm(loaded, [&] { ++loads; });
  LoadEncodeForm(loaded, [&] { ++loads; });
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(loaded, 1);
  loaded = 0;  // the end command unloads it
  LoadEncodeForm(loaded, [&] { ++loads; });
  EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace zazodur
