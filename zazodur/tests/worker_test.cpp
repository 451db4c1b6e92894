#include "zazodur/worker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "jobs/job_texts.h"
#include "zazodur/tests/fake_kom.h"
#include "zazodur/tests/worker_fixture.h"

namespace zazodur {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::FakeKom;
using testing::Job;

class WorkerTest : public testing::WorkerFixture {};

TEST_F(WorkerTest, BeforeTheFirstJobTheStatusIsEmpty) {
  Ticks(1);
  const std::string& text = kom_.slots[kStatusSlot];
  EXPECT_TRUE(text.starts_with("#Anfang#\rStatus\r\rFortschritt\r0\rSpielzeit\r0\rAuftragsnummer\r0\r"))
      << text;
  EXPECT_TRUE(text.ends_with("\rFehlercode\r0\rProcessID\r4242\r#Ende#")) << text;
  EXPECT_EQ(jobs::StatusLines(text).size() + 1, 16u);
}

TEST_F(WorkerTest, PlayJobPlaysTheFileAndReportsThePlayer) {
  PostPlay(0, "/music/a.mp3");
  Ticks(1);
  EXPECT_EQ(kom_.Count("SoundPlay /music/a.mp3,0,"), 1);
  EXPECT_EQ(State().device.playFile, "/music/a.mp3");

  kom_.position = 512;
  kom_.playTime = 61000;
  Ticks(1);
  jobs::StatusRecord s = Status();
  EXPECT_EQ(s.word, "play");
  EXPECT_EQ(s.progress, 512);
  EXPECT_EQ(s.playTime, 61000);
  EXPECT_EQ(s.jobNumber, 0);
  EXPECT_EQ(kom_.Count("SoundPlay"), 1);  // the running job is not started again

  kom_.position = 1000;
  Ticks(1);
  EXPECT_EQ(Status().progress, 1000);
}

TEST_F(WorkerTest, LoopModeIsHandedToThePlayer) {
  Post(Job(3, {{"command", "play"}, {"file000", "/m/loop.wav"}, {"loopmode", "1"}}));
  Ticks(1);
  EXPECT_EQ(kom_.Count("SoundPlay /m/loop.wav,1,"), 1);
}

TEST_F(WorkerTest, ANewPlayJobStopsTheFirst) {
  PostPlay(0, "/m/a.mp3");
  Ticks(1);
  kom_.ClearCalls();
  PostPlay(1, "/m/b.mp3");
  Ticks(1);
  ASSERT_GE(kom_.calls.size(), 2u);
  EXPECT_EQ(kom_.calls.front(), "SoundClose");
  EXPECT_EQ(kom_.calls.back(), "SoundPlay /m/b.mp3,0,");
  EXPECT_EQ(Status().jobNumber, 1);
}

TEST_F(WorkerTest, TheSameJobTextIsReadOnce) {
  PostPlay(0, "/m/a.mp3");
  Ticks(3);
  Post(Job(9, {{"command", "stop"}}));
  Ticks(1);
  EXPECT_EQ(Status().word, "stop");
  PostPlay(0, "/m/a.mp3");  // an old text again is a new slot content: read, and new by number
  Ticks(1);
  EXPECT_EQ(kom_.Count("SoundPlay"), 2);
  Ticks(5);
  EXPECT_EQ(kom_.Count("SoundPlay"), 2);
}

TEST_F(WorkerTest, UnknownCommandStopsAndStopTwiceDoesNothingMore) {
  PostPlay(0, "/m/a.mp3");
  Ticks(1);
  Post(Job(1, {{"command", "dance"}}));
  Ticks(1);
  EXPECT_EQ(Status().word, "stop");
  EXPECT_EQ(Status().progress, 0);
  EXPECT_EQ(kom_.position, 0);

  Post(Job(2, {{"command", "stop"}}));
  Ticks(1);
  int closes = kom_.Count("SoundClose");
  Post(Job(3, {{"command", "stop"}}));
  Ticks(1);
  // Each new job stops once (player closed twice within one stop); the stop command adds none.
  EXPECT_EQ(kom_.Count("SoundClose") - closes, 2);
  EXPECT_EQ(Status().jobNumber, 3);
}

TEST_F(WorkerTest, BlankOrUnframedSlotIsNotAJob) {
  const std::string play = Job(0, {{"command", "play"}, {"file000", "/m/a.mp3"}});
  const std::string cases[] = {
      std::string(29000, ' '),
      " " + play.substr(1),
      play + "\r",
      play.substr(0, play.size() - 3),
      "#anfang#" + play.substr(8),
  };
  for (const std::string& text : cases) {
    Post(text);
    Ticks(1);
    EXPECT_EQ(kom_.Count("SoundPlay"), 0) << text.substr(0, 40);
    EXPECT_EQ(State().currentJob.command, "");
  }
}

TEST_F(WorkerTest, ASlotThatNeverSettlesIsGivenUpAfterTwentyReReads) {
  int serial = 0;
  kom_.beforeJobSlotRead = [&] {
    kom_.slots[kJobSlot] = Job(serial++, {{"command", "play"}, {"file000", "/m/a.mp3"}});
  };
  kom_.jobSlotReads = 0;  // the start's look at the slot does not count
  Ticks(1);
  kom_.beforeJobSlotRead = nullptr;
  EXPECT_EQ(kom_.jobSlotReads, 1 + 20);  // the cycle's read and 20 re-reads
  EXPECT_EQ(kom_.Count("SoundPlay"), 0);
}

TEST_F(WorkerTest, ASlotThatSettlesIsTakenOnTheNextRead) {
  int reads = 0;
  const std::string final = Job(4, {{"command", "play"}, {"file000", "/m/done.mp3"}});
  kom_.beforeJobSlotRead = [&] {
    if (++reads < 4) kom_.slots[kJobSlot] = final.substr(0, 10 * reads);
    else kom_.slots[kJobSlot] = final;
  };
  Ticks(1);
  EXPECT_EQ(kom_.Count("SoundPlay /m/done.mp3"), 1);
}

TEST_F(WorkerTest, LiveControlsTable) {
  PostPlay(0, "/m/a.mp3");
  Ticks(1);

  struct Step {
    const char* name;
    int jog, pitch, seek, position;
    std::vector<std::string> calls;
  };
  const Step steps[] = {
      {"pitch while jog is off", kJogOff, 40000, 0, 0, {"SoundPitch 40000"}},
      {"unchanged values do nothing", kJogOff, 40000, 0, 0, {}},
      {"seek in per mille goes to the player in percent, halves to even", kJogOff, 40000, 125, 0,
       {"ASeek 12"}},
      {"jog backwards restarts the file from the mirrored place", -30000, 40000, 125, 300,
       {"SoundClose", "AJog 1", "ASeek 70", "SoundPlay /m/a.mp3,0,", "SoundPitch 30000"}},
      {"a faster backward jog only changes the rate", -50000, 40000, 125, 300,
       {"SoundPitch 50000"}},
      {"jog forwards again restarts forwards", 20000, 40000, 125, 655,
       {"SoundClose", "AJog 0", "ASeek 66", "SoundPlay /m/a.mp3,0,", "SoundPitch 20000"}},
      {"while jog is on, pitch is not applied", 20000, 30000, 125, 0, {}},
      {"jog released: the pitch variable rules again", kJogOff, 30000, 125, 0,
       {"SoundPitch 88888", "SoundPitch 30000"}},
      {"from jog off to a forward jog only the rate changes", 50000, 30000, 125, 400,
       {"SoundPitch 50000"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    kom_.ClearCalls();
    kom_.vars[kVarJog] = step.jog;
    kom_.vars[kVarPitch] = step.pitch;
    kom_.vars[kVarSeek] = step.seek;
    kom_.position = step.position;
    Ticks(1);
    EXPECT_EQ(kom_.calls, step.calls);
  }
}

TEST_F(WorkerTest, AnalogCdTrackPlaysThroughTheDriveAndIgnoresJog) {
  kom_.cdTrackSeconds = 180;
  Post(Job(5, {{"command", "play"}, {"analog", "1"}, {"file000", "D:/Track03.cda"}, {"loopmode", "0"}}));
  Ticks(1);
  EXPECT_EQ(kom_.Count("cdplay 3"), 1);
  EXPECT_EQ(kom_.Count("SoundPlay"), 0);
  EXPECT_TRUE(State().analogCdPlaying);
  EXPECT_EQ(State().cdTrackLength, 180);

  kom_.cdPositionPm = 400;
  kom_.cdPositionMs = 72000;
  kom_.ClearCalls();
  kom_.vars[kVarJog] = -44100;
  kom_.vars[kVarSeek] = 500;
  Ticks(1);
  EXPECT_EQ(Status().progress, 400);
  EXPECT_EQ(Status().playTime, 72000);
  EXPECT_EQ(kom_.Count("AJog"), 0);
  EXPECT_EQ(kom_.Count("cdsetposition 500"), 1);

  kom_.cdPositionPm = 1004;  // runs past its end
  kom_.cdPositionMs = 180700;
  Ticks(1);
  EXPECT_EQ(Status().progress, 1000);
  EXPECT_EQ(Status().playTime, 180000);
}

TEST_F(WorkerTest, CdTrackNamesAndTheirTrackNumbers) {
  const struct { const char* file; const char* call; } cases[] = {
      {"D:/Track07.cda", "cdplay 7"},
      {"D:/Track12.cda", "cdplay 12"},
      {"D:/TrackXY.cda", "cdplay 0"},
      {"a.cda", "cdplay 0"},
      {"D:/Track07.CDA", "SoundPlay D:/Track07.CDA,0,"},  // capitals: a file for the player
      // A song whose name only holds ".cda" is the user's file, played as it is named.
      {"/m/Live.cda.mp3", "SoundPlay /m/Live.cda.mp3,0,"},
      {"/m/Track01.cda/a.wav", "SoundPlay /m/Track01.cda/a.wav,0,"},
  };
  int number = 10;
  for (const auto& c : cases) {
    kom_.ClearCalls();
    Post(Job(number++, {{"command", "play"}, {"analog", "1"}, {"file000", c.file}}));
    Ticks(1);
    EXPECT_EQ(kom_.Count(c.call), 1) << c.file;
    // No drive answers here: the track length reads as the library's error value.
    if (State().analogCdPlaying) {
      EXPECT_EQ(State().cdTrackLength, -1) << c.file;
    }
  }
}

TEST_F(WorkerTest, RouterComparesDeviceAndSubCommandWithoutLetterCase) {
  std::vector<std::string> grabbed;
  worker_->devices().grab = [&](const DeviceCommand& c) { grabbed.push_back(c.command + "|" + c.arg5); };
  const struct { const char* device; const char* command; const char* call; } cases[] = {
      {"play", "start", "SoundPlay /m/a.mp3,0,"},
      {"PLAY", "Start", "SoundPlay /m/a.mp3,0,"},
      {"Play", "CLOSE", "SoundClose"},
      {"play", "pause", ""},  // a sub-command the player does not know
      {"speaker", "start", ""},  // a device nobody drives
      {"GRAB", "Start", ""},
  };
  for (const auto& c : cases) {
    kom_.ClearCalls();
    worker_->CommandRouter(c.device, c.command, "/m/a.mp3", "/t/x.wav", "3");
    std::vector<std::string> expected;
    if (*c.call) expected.push_back(c.call);
    EXPECT_EQ(kom_.calls, expected) << c.device << " " << c.command;
  }
  // The grab controller gets the sub-command and the arguments unchanged.
  EXPECT_EQ(grabbed, std::vector<std::string>{"Start|3"});
}

TEST_F(WorkerTest, ErrorCodeStaysUntilTheNextJob) {
  PostPlay(0, "/m/a.mp3");
  Ticks(1);
  kom_.errorCell = 10;  // a write has failed
  Ticks(3);
  EXPECT_EQ(Status().error, 10);
  PostPlay(1, "/m/b.mp3");
  Ticks(1);
  EXPECT_EQ(Status().error, 0);
}

TEST_F(WorkerTest, DigitalCdPlayWithoutGrabDeviceEndsTheSongAtOnce) {
  Post(Job(22, {{"command", "play"}, {"analog", "0"}, {"file000", "track03.cda"}}));
  Ticks(1);
  EXPECT_EQ(Status().word, "play");
  EXPECT_EQ(Status().progress, 1000);
  EXPECT_TRUE(State().digitalCdPlaying);
}

TEST_F(WorkerTest, EndAndEndeEmptyBothSlotsAndEndTheProcess) {
  for (const char* word : {"end", "ende"}) {
    SCOPED_TRACE(word);
    platform::ManualClock clock;
    platform::FormLoop loop(clock);
    FakeKom kom;
    FakeHost host;
    std::string temp = MakeTempFileName(folder_ + "/" + word, 0);
    fs::create_directories(fs::path(temp).parent_path());
    std::ofstream(temp) << "pcm";
    Worker worker(kom, loop, host, WorkerPaths{temp, "", ""});
    worker.Start();
    kom.slots[kJobSlot] = Job(7, {{"command", word}});
    worker.Tick();
    EXPECT_EQ(host.endCode, 0);
    EXPECT_EQ(kom.slots[kJobSlot], "");
    EXPECT_EQ(kom.slots[kStatusSlot], "");
    EXPECT_EQ(kom.Count("KomClose"), 1);
    EXPECT_FALSE(fs::exists(fs::path(temp).parent_path()));  // private temp folder gone
    worker.Tick();  // an ended worker does nothing more
    EXPECT_EQ(kom.slots[kStatusSlot], "");
  }
}

// The end removes the journal of written files once it lists nothing, and never one that does.
TEST_F(WorkerTest, TheEndRemovesAnEmptyWritingJournal) {
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed);
    platform::ManualClock clock;
    platform::FormLoop loop(clock);
    FakeKom kom;
    FakeHost host;
    const std::string state = folder_ + (listed ? "/listed/" : "/empty/");
    fs::create_directories(state + "writing");
    if (listed) std::ofstream(state + "writing/entry") << "x";
    Worker worker(kom, loop, host, WorkerPaths{"", state, ""});
    worker.Start();
    kom.slots[kJobSlot] = Job(7, {{"command", "ende"}});
    worker.Tick();
    EXPECT_EQ(host.endCode, 0);
    EXPECT_EQ(fs::exists(state + "writing"), listed);
    EXPECT_TRUE(fs::exists(state));
  }
}

TEST_F(WorkerTest, DecoderFaultEndsTheWorkerWithQuestionMarkStatus) {
  kom_.soundPlayResult = 2000;
  PostPlay(0, "/m/broken.mp3");
  Ticks(1);
  EXPECT_EQ(host_.endCode, Worker::kFatalExitCode);
  EXPECT_EQ(kom_.slots[kJobSlot], "");
  EXPECT_EQ(kom_.slots[kStatusSlot], "?");
  EXPECT_FALSE(fs::exists(folder_ + "/zrt_mp00.tmp"));
}

TEST_F(WorkerTest, UnplayableFileEndsTheSongButKeepsThePlayFile) {
  kom_.soundPlayResult = 0;
  PostPlay(0, "/m/missing.mp3");
  Ticks(1);
  EXPECT_EQ(Status().progress, 1000);
  EXPECT_EQ(State().device.playFile, "/m/missing.mp3");
  EXPECT_LT(host_.endCode, 0);
}

// The error code tells a song that cannot be played from a sound output that cannot be opened.
TEST_F(WorkerTest, PlayFailuresReportWhoIsAtFault) {
  const struct {
    int soundPlay;
    int error;
  } cases[] = {{1, 0}, {0, kErrorNoSource}, {kSoundNoOutput, kErrorNoOutput}};
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soundPlay);
    kom_.soundPlayResult = c.soundPlay;
    PostPlay(number++, "/m/a.mp3");
    Ticks(1);
    EXPECT_EQ(Status().error, c.error);
    EXPECT_EQ(Status().progress, c.soundPlay == 1 ? 0 : 1000);
  }
}

TEST_F(WorkerTest, StopDeletesTheTemporaryFile) {
  std::ofstream(folder_ + "/zrt_mp00.tmp") << "x";
  Post(Job(1, {{"command", "stop"}}));
  Ticks(1);
  EXPECT_FALSE(fs::exists(folder_ + "/zrt_mp00.tmp"));
  EXPECT_TRUE(fs::exists(folder_));
}

TEST_F(WorkerTest, UnloadStopsLeavesTheChannelAndRemovesTheTempFolder) {
  PostPlay(0, "/m/a.mp3");
  Ticks(1);
  std::ofstream(folder_ + "/zrt_mp00.tmp") << "x";
  kom_.ClearCalls();
  worker_->Unload();
  EXPECT_EQ(kom_.Count("SoundClose"), 2);
  EXPECT_EQ(kom_.Count("KomClose"), 1);
  EXPECT_FALSE(fs::exists(folder_));
}

// The watch on the main program: a check every fifth working tick, 100 ms per miss.
TEST_F(WorkerTest, WatchdogNeverSeeingTheMainProgramEndsAtTheSixtyFirstMiss) {
  host_.present = false;
  int checks = 0, stopJobs = 0;
  while (host_.endCode < 0 && checks < 100) {
    Ticks(5);
    ++checks;
    if (State().currentJob.number == 2232213 && State().currentJob.command == "stop") ++stopJobs;
  }
  EXPECT_EQ(host_.endCode, 0);
  EXPECT_EQ(State().watchdogMisses, 61);
  EXPECT_EQ(State().currentJob.number, 9123129);
  EXPECT_EQ(State().currentJob.command, "end");
  EXPECT_GT(stopJobs, 0);
}

TEST_F(WorkerTest, WatchdogAfterTheMainProgramWasSeenEndsAtTheThirteenthMiss) {
  Ticks(6);  // the first check finds the main program
  EXPECT_EQ(State().watchdogLimit, 12);
  PostPlay(0, "/m/a.mp3");
  Ticks(5);
  host_.present = false;
  Ticks(5 * 3);  // three misses: the stop job halts the song
  EXPECT_EQ(State().watchdogMisses, 3);
  EXPECT_EQ(Status().word, "stop");
  host_.present = true;  // back in time: the count starts again
  Ticks(5);
  EXPECT_EQ(State().watchdogMisses, 0);
  host_.present = false;
  Ticks(5 * 12);
  EXPECT_LT(host_.endCode, 0);
  Ticks(5);
  EXPECT_EQ(host_.endCode, 0);
  EXPECT_EQ(State().watchdogMisses, 13);
}

TEST_F(WorkerTest, StopWhileWritingAbortsAnUnstartedWriteAndEndWaitsForIt) {
  int aborts = 0;
  worker_->devices().abortWriter = [&] {
    ++aborts;
    Post(Job(8, {{"command", "ende"}}));  // the main program quits during the wait
  };
  BurnState& burn = State().burn;
  burn.burning = true;
  burn.awaitingPercent = true;
  bool endedDuringWait = false;
  int passes = 0;
  loop_.AddTimer(10, [&] {  // runs once in each pass of the wait
    if (!burn.burning) return;
    ++passes;
    if (host_.endCode >= 0) endedDuringWait = true;
  });
  platform::Millis before = clock_.Now();
  Post(Job(7, {{"command", "stop"}}));
  Ticks(1);
  EXPECT_EQ(aborts, 1);
  EXPECT_EQ(passes, 20);  // a write without progress gets 20 passes
  EXPECT_FALSE(endedDuringWait);
  EXPECT_EQ(host_.endCode, 0);  // carried out by the dispatch after the wait
  EXPECT_GE(clock_.Now() - before, 20 * 10 + 100);
}

TEST_F(WorkerTest, StopWhileAWriteRunsWaitsForTheWriterWithoutAborting) {
  int aborts = 0, passes = 0;
  worker_->devices().abortWriter = [&] { ++aborts; };
  worker_->devices().write = [&](const DeviceCommand&) {};
  BurnState& burn = State().burn;
  burn.burning = true;
  burn.awaitingPercent = false;
  loop_.AddTimer(10, [&] {  // runs once in each pass of the wait
    if (burn.burning && ++passes == 30) burn.writerResult = 1;  // the writer finishes the disc
  });
  Post(Job(7, {{"command", "stop"}}));
  Ticks(1);
  EXPECT_EQ(aborts, 0);
  EXPECT_EQ(passes, 30);
  EXPECT_EQ(Status().word, "stop");
}

TEST_F(WorkerTest, StatusCyclesNestAtMostFourDeep) {
  int deepest = 0;
  worker_->devices().write = [&](const DeviceCommand&) {
    deepest = std::max(deepest, State().statusDepth);
    worker_->WriteStatus();  // a job loop that reports from inside a device call
  };
  Post(Job(1, {{"command", "stop"}}));
  Ticks(1);
  EXPECT_EQ(deepest, Worker::kMaxStatusDepth);
}

TEST_F(WorkerTest, EncodingTicksOnlyEverySecondTick) {
  Ticks(1);
  State().statusWord = "encode";
  int before = kom_.statusWrites;
  Ticks(10);
  EXPECT_EQ(kom_.statusWrites - before, 5);
}

class RestingWorkerTest : public testing::WorkerFixture {
 protected:
  // Runs the loop for ms as the program's loop does, 10 ms at a time; the status texts written.
  int RunFor(platform::Millis ms) {
    const int before = kom_.statusWrites;
    for (const platform::Millis end = clock_.Now() + ms; clock_.Now() < end && host_.endCode < 0;) {
      clock_.Advance(10);
      loop_.PumpOnce();
    }
    return kom_.statusWrites - before;
  }
};

// With the job bell heard, a worker with nothing to do writes its status once per rest tick;
// a job or a live control (the bell's wake) is taken at once, and a playing song keeps the pace
// until it ends.
TEST_F(RestingWorkerTest, WhileNothingRunsTheTickRestsAndAJobOrAControlWakesItAtOnce) {
  Post(std::string(29000, ' '));  // as the main program leaves the slot before the first job
  worker_->AllowRest(true);
  RunFor(Worker::kRestAfter + 500);
  ASSERT_TRUE(worker_->Resting());
  EXPECT_EQ(RunFor(10000), 10000 / Worker::kRestInterval);

  PostPlay(3, "/m/a.mp3");
  worker_->Wake();
  loop_.PumpOnce();  // no time passes
  EXPECT_EQ(Status().word, "play");
  EXPECT_EQ(Status().jobNumber, 3);
  kom_.position = 500;
  EXPECT_EQ(RunFor(10000), 10000 / Worker::kTickInterval);
  EXPECT_FALSE(worker_->Resting());

  kom_.position = 1000;  // the song has ended
  RunFor(Worker::kRestAfter + 500);
  ASSERT_TRUE(worker_->Resting());
  kom_.vars[kVarSeek] = 400;
  worker_->Wake();
  loop_.PumpOnce();
  EXPECT_EQ(kom_.Count("ASeek 40"), 1);
  EXPECT_FALSE(worker_->Resting());
}

TEST_F(RestingWorkerTest, WithoutTheJobBellTheTickNeverRests) {
  EXPECT_EQ(RunFor(10000), 10000 / Worker::kTickInterval);
  EXPECT_FALSE(worker_->Resting());
}

// Every rest tick looks for the main program; a miss brings the pace back, and the stop and
// end jobs come as they do for a worker that never rested.
TEST_F(RestingWorkerTest, ARestingWorkerStillEndsWhenTheMainProgramHasGone) {
  worker_->AllowRest(true);
  RunFor(Worker::kRestAfter + 500);
  ASSERT_TRUE(worker_->Resting());
  host_.present = false;
  RunFor(Worker::kRestInterval);
  EXPECT_EQ(State().watchdogMisses, 1);
  EXPECT_FALSE(worker_->Resting());
  RunFor(11 * 1000);
  EXPECT_LT(host_.endCode, 0);
  RunFor(5000);
  EXPECT_EQ(host_.endCode, 0);
  EXPECT_EQ(State().watchdogMisses, 13);
}

TEST_F(WorkerTest, ResetJobCountersFindsTheFirstEmptyEntry) {
  EXPECT_EQ(worker_->ResetJobCounters(), 0);
  State().currentJob.files[0] = "a";
  State().currentJob.files[1] = "b";
  State().workerProgress = 500;
  EXPECT_EQ(worker_->ResetJobCounters(), 2);
  EXPECT_EQ(State().workerProgress, 0);
  for (int i = 0; i <= 1000; ++i) State().currentJob.files[i] = "x";
  EXPECT_EQ(worker_->ResetJobCounters(), 996);
}

TEST(WorkerFiles, TempFileNameLiesInThePrivateFolder) {
  EXPECT_EQ(MakeTempFileName("/tmp/tunegarden-ab12", 0), "/tmp/tunegarden-ab12/zrt_mp00.tmp");
  EXPECT_EQ(MakeTempFileName("/t", 12), "/t/zrt_mp12.tmp");
  EXPECT_EQ(MakeTempFileName("", 0), "");
}

TEST(WorkerFiles, RoundDivSendsHalvesToEven) {
  const struct { int a, b, q; } cases[] = {{125, 10, 12}, {135, 10, 14}, {700, 10, 70},
                                           {-25, 10, -2}, {999, 10, 100}, {4, 10, 0}};
  for (const auto& c : cases) EXPECT_EQ(RoundDiv(c.a, c.b), c.q) << c.a << "/" << c.b;
}

}  // namespace
}  // namespace zazodur
