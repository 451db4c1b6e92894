// The result codes of the starts and the progress, and the stop rules.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "encoder/job_record.h"
#include "encoder/tests/test_support.h"
#include "encoder/zrtmp3enc.h"
#include "platform/fakes/eventually.h"

namespace {

using namespace zrtmp3enc;
using enctest::GogoFile;

enum class Input { kMissing, kNotWave, kEightBit, kGood };
enum class Output { kFolderExists, kFolderMissing };
enum class Kind { kGogo, kBlade };

// One refused start: the encoder to load, the kind of start (kModeFile or kModeStream), the state
// of its two paths and the code it must answer.
struct StartCase {
  const char* name;
  Kind kind;
  int32_t mode;
  Input input;
  Output output;
  int32_t code;
};

// Helpers shared by the tests below: Load picks the encoder, MakeInput writes the source WAV and
// Start calls the export for the mode. A test normally calls them in that order.
class EncoderCodes : public enctest::EncoderTest {
 protected:
  // A failed ASSERT inside LoadFresh only leaves LoadFresh, so the wrapper is needed to leave Load
  // as well. The kind is checked afterwards because a test run on the other encoder would prove
  // nothing about this one.
  void Load(Kind kind) {
    ASSERT_NO_FATAL_FAILURE(LoadFresh(kind == Kind::kGogo ? GogoFile::kOurs : GogoFile::kNone));
    ASSERT_EQ(Record().encoder_kind.load(), kind == Kind::kGogo ? kKindGogo : kKindBlade);
  }

  // Writes in.wav in the test's folder and returns its path. The default half second gives 22050
  // frames, and 0 seconds gives a WAV with a header and no samples. Each call reuses the same
  // name, so a later input replaces the earlier one.
  std::string MakeInput(Input input, double seconds = 0.5) {
    std::string path = dir_ / "in.wav";
    enctest::WavSpec spec;
    spec.frames = static_cast<size_t>(44100 * seconds);
    if (input == Input::kEightBit) spec.bits = 8;
    std::vector<uint8_t> bytes = enctest::MakeWav(spec);
    // Bytes 8 to 11 of a RIFF file hold the form type "WAVE"; changing the last letter spoils the
    // format and leaves the rest of the file intact.
    if (input == Input::kNotWave) std::copy_n("WAVX", 4, bytes.begin() + 8);
    // For a missing input the path is returned without a file being written, so a file left there
    // by an earlier call would defeat the case.
    if (input != Input::kMissing) enctest::WriteBytes(path, bytes);
    return path;
  }

  int32_t Start(int32_t mode, const std::string& in, const std::string& out) {
    return mode == kModeStream ? mp3encStartStream(in.c_str(), out.c_str(), 128)
                               : mp3encStartFile(in.c_str(), out.c_str(), 128);
  }

  // Runs `child` once per encoder kind in a process of its own, which must exit with 0.
  template <class Child>
  void InAChildForEachKind(Child child) {
    // In this style googletest starts the test program again for the child instead of going on in
    // a fork, so no threads of the parent are involved. The code of the test ahead of the
    // EXPECT_EXIT runs again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (Kind kind : {Kind::kGogo, Kind::kBlade}) {
      SCOPED_TRACE(kind == Kind::kGogo ? "gogo" : "blade");
      // The child has to end the process itself; returning from it counts as a failure, whatever
      // it did before.
      EXPECT_EXIT(child(kind), ::testing::ExitedWithCode(0), "");
    }
  }
};

// Neither path needs to exist: the missing encoder is answered as -1 ahead of the -3 that a
// missing input would give.
TEST_F(EncoderCodes, NothingLoadedAnswersMinusOne) {
  enctest::UseAdapterFolder(dir_.Path(), GogoFile::kNone, false);
  EXPECT_EQ(mp3encGetProgress(), kNoEncoder);
  EXPECT_EQ(mp3encStartFile("a.wav", "a.mp3", 128), kNoEncoder);
  EXPECT_EQ(mp3encStartStream("a.wav", "a.mp3", 128), kNoEncoder);
  EXPECT_EQ(mp3encStop(), 0);  // no thread was ever started
  EXPECT_EQ(mp3encGetEncoder(7, 9), 0);
}

// Each row spoils one thing and expects the code for it. The last row has good paths and fails
// only because stream mode needs gogo, which answers kBusy although no job runs.
TEST_F(EncoderCodes, StartFailuresAnswerTheirCodeAndLeaveNoOutput) {
  const StartCase cases[] = {
      {"gogo file, missing input", Kind::kGogo, kModeFile, Input::kMissing, Output::kFolderExists, kInputError},
      {"blade file, missing input", Kind::kBlade, kModeFile, Input::kMissing, Output::kFolderExists, kInputError},
      {"stream, missing input", Kind::kGogo, kModeStream, Input::kMissing, Output::kFolderExists, kInputError},
      {"gogo file, no output folder", Kind::kGogo, kModeFile, Input::kGood, Output::kFolderMissing, kOutputError},
      {"blade file, no output folder", Kind::kBlade, kModeFile, Input::kGood, Output::kFolderMissing, kOutputError},
      {"gogo file, not WAVE", Kind::kGogo, kModeFile, Input::kNotWave, Output::kFolderExists, kNotWave},
      {"blade file, not WAVE", Kind::kBlade, kModeFile, Input::kNotWave, Output::kFolderExists, kNotWave},
      {"stream, not WAVE", Kind::kGogo, kModeStream, Input::kNotWave, Output::kFolderExists, kNotWave},
      {"gogo file, 8-bit", Kind::kGogo, kModeFile, Input::kEightBit, Output::kFolderExists, kNotWave},
      {"blade file, 8-bit", Kind::kBlade, kModeFile, Input::kEightBit, Output::kFolderExists, kNotWave},
      {"stream, 8-bit", Kind::kGogo, kModeStream, Input::kEightBit, Output::kFolderExists, kNotWave},
      {"blade stream", Kind::kBlade, kModeStream, Input::kGood, Output::kFolderExists, kBusy},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.kind);
    std::string in = MakeInput(c.input);
    std::string out = c.output == Output::kFolderExists ? dir_ / "out.mp3" : dir_ / "missing/out.mp3";
    EXPECT_EQ(Start(c.mode, in, out), c.code);
    // A file that is not there has the system's reason behind it; a wrong format has none.
    const bool missing = c.input == Input::kMissing || c.output == Output::kFolderMissing;
    // Starts at -1, a value that neither expectation accepts, so the check below also proves that
    // the call wrote the number.
    int32_t errorNumber = -1;
    // A start refused with kBusy leaves no failure in the record, so 0 is read back; the other
    // codes are read back unchanged.
    EXPECT_EQ(mp3encGetFailure(0, &errorNumber), c.code == kBusy ? 0 : c.code);
    EXPECT_EQ(errorNumber, missing && c.code != kBusy ? ENOENT : 0);
    // A failed start shows in the progress as -10 whatever its own code was: Progress maps every
    // state but starting, encoding and finished to kNotEncoding.
    EXPECT_EQ(mp3encGetProgress(), kNotEncoding);
    EXPECT_FALSE(enctest::Exists(out));
    EXPECT_EQ(mp3encStop(), 0);
    EXPECT_EQ(Record().busy.load(), 0);
    // The next round uses the same name, and a case with a missing input needs it to be free.
    std::remove(in.c_str());
    mp3encUnloadEncoder();
  }
}

// The finished state stays readable until mp3encStop resets the record to idle, which turns 1000
// into -10. A second stop finds nothing to do and still answers 0, and the finished MP3 survives
// both.
TEST_F(EncoderCodes, FinishedJobReadsThousandUntilStopped) {
  for (Kind kind : {Kind::kGogo, Kind::kBlade}) {
    Load(kind);
    std::string out = dir_ / "out.mp3";
    ASSERT_EQ(mp3encStartFile(MakeInput(Input::kGood).c_str(), out.c_str(), 128), 0);
    EXPECT_EQ(enctest::WaitForJobEnd(), 1000);
    EXPECT_EQ(mp3encGetProgress(), 1000);
    EXPECT_EQ(Record().busy.load(), 0);  // the thread cleared it
    EXPECT_EQ(mp3encStop(), 0);
    EXPECT_EQ(mp3encGetProgress(), kNotEncoding);
    EXPECT_EQ(mp3encStop(), 0);
    EXPECT_EQ(Record().state.load(), kIdle);
    EXPECT_TRUE(Record().input_path.empty());
    EXPECT_TRUE(enctest::Exists(out));
    mp3encUnloadEncoder();
  }
}

TEST_F(EncoderCodes, FileProgressRisesButStaysBelowThousandWhileEncoding) {
  for (Kind kind : {Kind::kGogo, Kind::kBlade}) {
    Load(kind);
    // Twenty seconds are 882000 frames, enough work for the loop to see values between 0 and 1000.
    ASSERT_EQ(mp3encStartFile(MakeInput(Input::kGood, 20).c_str(), (dir_ / "out.mp3").c_str(), 128), 0);
    int32_t last = 0, progress, samples = 0;
    // Polls without sleeping to catch as many steps as it can. A negative code ends the loop too,
    // so a failed job shows up in the check for 1000 instead of hanging the test.
    while ((progress = mp3encGetProgress()) >= 0 && progress < 1000) {
      EXPECT_GE(progress, last);
      EXPECT_LE(progress, 999);
      last = progress;
      ++samples;
    }
    EXPECT_EQ(progress, 1000);
    // Rules out a job that stood at 0 and then jumped straight to 1000.
    EXPECT_GT(last, 0);
    EXPECT_GT(samples, 1);
    mp3encStop();
    mp3encUnloadEncoder();
  }
}

// An open stream is a handy busy job: its reader waits for more data after the half second is used
// up, so it cannot finish before mp3encStopStream is called.
TEST_F(EncoderCodes, StartWhileBusyAnswersMinusTwoAndLeavesTheJob) {
  Load(Kind::kGogo);
  std::string in = MakeInput(Input::kGood), out = dir_ / "stream.mp3";
  ASSERT_EQ(mp3encStartStream(in.c_str(), out.c_str(), 128), 0);  // runs until the stream ends
  EXPECT_EQ(mp3encStartFile(in.c_str(), (dir_ / "other.mp3").c_str(), 128), kBusy);
  EXPECT_EQ(mp3encStartStream(in.c_str(), (dir_ / "other.mp3").c_str(), 128), kBusy);
  // The refused starts must not have stored their own paths in the record of the running job.
  EXPECT_EQ(Record().output_path, out);
  EXPECT_EQ(mp3encGetProgress(), 500);
  EXPECT_FALSE(enctest::Exists(dir_ / "other.mp3"));
  EXPECT_EQ(mp3encLoadEncoder(), 1);  // must not reinitialise the encoder under the job
  // Lets the reader take the file size and end, which shows that the job came through the refused
  // starts and the repeated load unharmed.
  mp3encStopStream();
  EXPECT_EQ(enctest::WaitForJobEnd(), 1000);
  EXPECT_GT(enctest::DecodeMp3(out).frames, 0);
}

// A stop ends the job within one frame or chunk; the partial MP3 is removed.
TEST_F(EncoderCodes, StopEndsTheJobPromptlyAndRemovesThePartialFile) {
  struct StopCase {
    const char* name;
    Kind kind;
    int32_t mode;
  } cases[] = {{"gogo file", Kind::kGogo, kModeFile},
               {"blade file", Kind::kBlade, kModeFile},
               {"stream waiting for its writer", Kind::kGogo, kModeStream}};
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.kind);
    std::string out = dir_ / "out.mp3";
    // Two minutes of sound, 5292000 frames, keep the file encodings from finishing before the stop
    // arrives. The stream would wait for its writer in any case.
    ASSERT_EQ(Start(c.mode, MakeInput(Input::kGood, 120), out), 0);
    EXPECT_LT(mp3encGetProgress(), 1000);
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(mp3encStop(), 0);
    // Within a frame or a chunk, far below the stop's own 4 s wait: this time is the behaviour.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
    EXPECT_EQ(Record().state.load(), kIdle);
    EXPECT_EQ(mp3encGetProgress(), kNotEncoding);
    // The partial file is already gone when mp3encStop returns, so no wait is needed here.
    EXPECT_FALSE(enctest::Exists(out));
    mp3encUnloadEncoder();
  }
}

// Sets the stop request by hand, because mp3encStop would reset the record before the thread's own
// result could be read. The reader sees the request through StopRequested and ends the stream. If
// the thread is still starting, EnterEncoding refuses instead, since the state is no longer
// kStarting.
TEST_F(EncoderCodes, StoppedThreadReportsMinusEightUntilTheRecordIsReset) {
  Load(Kind::kGogo);
  ASSERT_EQ(mp3encStartStream(MakeInput(Input::kGood).c_str(), (dir_ / "out.mp3").c_str(), 128), 0);
  Record().state = kStopRequested;  // what mp3encStop asks, observed before it resets the record
  while (Record().busy.load() == 1) std::this_thread::yield();
  // Waiting for busy is enough to read these fields, because FinishJob writes the error and the
  // state before it clears busy.
  EXPECT_EQ(Record().state.load(), kFailed);
  EXPECT_EQ(Record().error.load(), kStopped);
  EXPECT_EQ(mp3encGetProgress(), kNotEncoding);
  EXPECT_EQ(mp3encStop(), 0);
}

// A thread that does not answer a stop in time is not killed: the stop answers -8 and
// idles the record, the thread's late end changes nothing, and no new job starts until
// it has ended.
TEST_F(EncoderCodes, TimedOutStopLeavesTheLateThreadHarmless) {
  std::filesystem::create_directory(dir_ / "slow");
  enctest::UseAdapterFolder(dir_ / "slow", GogoFile::kSlow, false);
  ASSERT_EQ(mp3encLoadEncoder(), 1);
  std::string in = MakeInput(Input::kGood);
  ASSERT_EQ(mp3encStartFile(in.c_str(), (dir_ / "a.mp3").c_str(), 128), 0);
  EXPECT_EQ(mp3encStop(), kStopped);
  EXPECT_EQ(Record().state.load(), kIdle);
  EXPECT_EQ(mp3encGetProgress(), kNotEncoding);
  // The state is idle again, yet the start is refused, because the old thread is still running in
  // the encoder.
  EXPECT_EQ(mp3encStartFile(in.c_str(), (dir_ / "b.mp3").c_str(), 128), kBusy);
  // thread_ended is the flag to wait for: state and busy were already reset by the stop and say
  // nothing about the late thread.
  ASSERT_TRUE(platform::fakes::Eventually([] { return Record().thread_ended.load(); }));
  // FinishJob found a serial other than the one its thread was started with and returned before
  // writing anything.
  EXPECT_EQ(Record().state.load(), kIdle);  // the late thread's end was not recorded
  EXPECT_EQ(Record().busy.load(), 0);
  EXPECT_EQ(mp3encStartFile(in.c_str(), (dir_ / "b.mp3").c_str(), 128), 0);
  EXPECT_EQ(enctest::WaitForJobEnd(), 1000);
}

// With no samples there is no byte count to reach, so 1000 comes from the finished state alone.
// The output is still made, and it takes the place of the file already there.
TEST_F(EncoderCodes, HeaderOnlyWavFinishesAndReplacesAnExistingFile) {
  for (Kind kind : {Kind::kGogo, Kind::kBlade}) {
    SCOPED_TRACE(kind == Kind::kGogo ? "gogo" : "blade");
    Load(kind);
    std::string in = MakeInput(Input::kGood, 0), out = dir_ / "out.mp3";
    const std::vector<uint8_t> old(100000, 'x');
    enctest::WriteBytes(out, old);
    ASSERT_EQ(mp3encStartFile(in.c_str(), out.c_str(), 128), 0);
    EXPECT_EQ(enctest::WaitForJobEnd(), 1000);
    EXPECT_EQ(mp3encStop(), 0);
    ASSERT_TRUE(enctest::Exists(out));
    // A new file is far smaller than the 100000 old bytes; writing over the front of the old file
    // would have left its size unchanged.
    EXPECT_LT(std::filesystem::file_size(out), old.size());
    mp3encUnloadEncoder();
  }
}

// An output name that is a link or a device is never opened: the start answers -4, nothing is
// written through the name and it stays as it was. (A failed write, -7, is shown below.)
TEST_F(EncoderCodes, AnOutputNameThatIsALinkOrADeviceIsNeverWrittenThrough) {
  const std::string victim = dir_ / "precious.txt", link = dir_ / "link.mp3", dangling = dir_ / "dangling.mp3";
  enctest::WriteBytes(victim, {'n', 'o', 't', 'e', 's'});
  std::filesystem::create_symlink(victim, link);
  std::filesystem::create_symlink(dir_ / "nothing-yet.mp3", dangling);
  const struct {
    const char* name;
    Kind kind;
    int32_t mode;
  } encoders[] = {{"gogo file", Kind::kGogo, kModeFile}, {"blade file", Kind::kBlade, kModeFile},
                  {"stream", Kind::kGogo, kModeStream}};
  for (const auto& e : encoders) {
    // Writes to /dev/full fail with a full-disk error, so an encoder that opened it would end in a
    // write error; kOutputError shows that it was refused earlier.
    for (const std::string& out : {link, dangling, std::string("/dev/full")}) {
      SCOPED_TRACE(std::string(e.name) + " into " + out);
      Load(e.kind);
      EXPECT_EQ(Start(e.mode, MakeInput(Input::kGood), out), kOutputError);
      EXPECT_EQ(mp3encStop(), 0);
      mp3encUnloadEncoder();
      // Checked in every round, because replacing a link by a regular file would also leave its
      // target untouched and go unnoticed below.
      EXPECT_TRUE(std::filesystem::is_symlink(link) && std::filesystem::is_symlink(dangling));
      EXPECT_FALSE(enctest::Exists(dir_ / "nothing-yet.mp3"));
      EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
  }
  // Read once at the end, so it covers all the encoders and names tried above.
  std::ifstream in(victim, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "notes");
}

// A write that fails in a regular file (here: past the process's file size limit) fails
// the job, and the partial MP3 is removed so that nothing looks finished.
TEST_F(EncoderCodes, FailedWriteRemovesThePartialFile) {
  InAChildForEachKind([this](Kind kind) {
    Load(kind);
    std::string in = MakeInput(Input::kGood, 3), out = dir_ / "out.mp3";
    // The default action of this signal ends the process; ignored, it lets the write fail with
    // EFBIG, which the job can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Three seconds at 128 kbit/s come to about 48000 bytes, well past 16384. The limit is set
    // after MakeInput, since the source WAV of about 529000 bytes would not fit under it either.
    const rlimit limit{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
    int32_t started = mp3encStartFile(in.c_str(), out.c_str(), 128);
    // The write may fail during the start or later in the thread, so both are accepted as long as
    // the record ends with kWriteError.
    bool failed = (started == 0 || started == kWriteError) && enctest::WaitForJobEnd() == kNotEncoding &&
                  Record().error.load() == kWriteError;
    int32_t errorNumber = 0;
    failed = failed && mp3encGetFailure(0, &errorNumber) == kWriteError && errorNumber == EFBIG;
    // The exit status is what the parent checks, so the findings are gathered in one flag and not
    // in expectations.
    std::exit(failed && !enctest::Exists(out) ? 0 : 1);
  });
}

// Once progress reads 1000 the thread has cleared busy, so a start right away is accepted.
TEST_F(EncoderCodes, StartRightAfterAFinishedJobIsAccepted) {
  for (Kind kind : {Kind::kGogo, Kind::kBlade}) {
    SCOPED_TRACE(kind == Kind::kGogo ? "gogo" : "blade");
    Load(kind);
    std::string in = MakeInput(Input::kGood, 0.05);
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(mp3encStartFile(in.c_str(), (dir_ / "out.mp3").c_str(), 128), 0) << "job " << i;
      int32_t progress;
      // The empty body is intended: a sleep here would put time between the end of one job and the
      // next start, the very moment under test.
      while ((progress = mp3encGetProgress()) >= 0 && progress < 1000) {
      }
      ASSERT_EQ(progress, 1000) << "job " << i;
    }
    EXPECT_EQ(mp3encStop(), 0);
    mp3encUnloadEncoder();
  }
}

// The host may end (the worker's end command) while a job runs: the job is stopped at
// exit and nothing of the encoder is torn down under the running thread.
TEST_F(EncoderCodes, ProcessExitDuringAJobEndsCleanly) {
  InAChildForEachKind([this](Kind kind) {
    Load(kind);
    std::string in = MakeInput(Input::kGood, 20);
    // _Exit skips the exit handlers, so a failed setup ends at once, and the codes 3 and 4 tell
    // the two setup failures apart.
    if (mp3encStartFile(in.c_str(), (dir_ / "out.mp3").c_str(), 128) != 0) std::_Exit(3);
    // Under way: the first frames are encoded (a minute's guard), the last are far off.
    platform::fakes::Eventually([] { return mp3encGetProgress() != 0; },
                                std::chrono::milliseconds(enctest::kGuardMs));
    // The wait above also ends on a negative code or when its time is up, so this makes sure the
    // job is really between its start and its end.
    if (mp3encGetProgress() <= 0 || mp3encGetProgress() >= 1000) std::_Exit(4);
    // Unlike _Exit, this runs the exit handlers and static destructors while the encoder thread is
    // at work, which is the situation under test.
    std::exit(0);
  });
}

// Reads a whole file as bytes; one that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Numbered encodings run beside each other and beside the one of the nine exports, each on
// its own record, and each writes the very bytes its file gives when encoded alone.
TEST_F(EncoderCodes, NumberedEncodingsRunAtOnceAndWriteWhatEachWritesAlone) {
  for (Kind kind : {Kind::kGogo, Kind::kBlade}) {
    SCOPED_TRACE(kind == Kind::kGogo ? "gogo" : "blade");
    Load(kind);
    std::vector<std::string> ins, alone, together;
    for (int i = 0; i < 4; ++i) {
      ins.push_back(dir_ / ("in" + std::to_string(i) + ".wav"));
      together.push_back(dir_ / ("together" + std::to_string(i) + ".mp3"));
      enctest::WavSpec spec;
      // The lengths differ, from 1323000 frames for file 0 to 1457031 for file 3, so that output
      // landing under the wrong name would be noticed.
      spec.frames = 44100 * (30 + i) + 577 * i;  // no whole number of frames
      enctest::WriteBytes(ins[i], enctest::MakeWav(spec));
      const std::string out = dir_ / "alone.mp3";
      ASSERT_EQ(mp3encStartFile(ins[i].c_str(), out.c_str(), 128), 0);
      ASSERT_EQ(enctest::WaitForJobEnd(), 1000);
      ASSERT_EQ(mp3encStop(), 0);
      // Read before the next round, which replaces alone.mp3.
      alone.push_back(ReadAll(out));
    }
    ASSERT_EQ(mp3encStartFile(ins[0].c_str(), together[0].c_str(), 128), 0);
    for (int job = 1; job <= 3; ++job)
      ASSERT_EQ(mp3encStartFileJob(job, ins[job].c_str(), together[job].c_str(), 128), 0);
    EXPECT_EQ(mp3encStartFileJob(1, ins[1].c_str(), (dir_ / "x.mp3").c_str(), 128), kBusy);
    // Sampled right after the starts; half a minute of sound or more per file keeps the first from
    // finishing while the others are being started.
    int running = mp3encGetProgress() < 1000;
    for (int job = 1; job <= 3; ++job) running += mp3encGetProgressJob(job) < 1000;
    EXPECT_EQ(running, 4) << "the four encodings run at once";
    EXPECT_EQ(enctest::WaitForJobEnd(), 1000);
    for (int job = 1; job <= 3; ++job) {
      int32_t progress = 0;
      // The value is kept outside the lambda so that the check below sees the last one polled; a
      // negative code ends the wait early.
      platform::fakes::Eventually([&] {
        progress = mp3encGetProgressJob(job);
        return progress < 0 || progress >= 1000;
      });
      EXPECT_EQ(progress, 1000) << job;
      EXPECT_EQ(mp3encStopJob(job), 0);
      EXPECT_EQ(mp3encGetProgressJob(job), kNotEncoding);
    }
    EXPECT_EQ(mp3encStop(), 0);
    // Compared inside EXPECT_TRUE so that a difference does not print two whole MP3 files.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ReadAll(together[i]) == alone[i]) << i;
    mp3encUnloadEncoder();
  }
}

// Tries the numbers just outside the range of 1 to 16. Record 0 belongs to the plain exports, and
// 17 would lie past the end of the record array, which has 17 entries counted from 0.
TEST_F(EncoderCodes, NumberedEncodingsNeedALoadedEncoderAndANumberFromOneToSixteen) {
  enctest::UseAdapterFolder(dir_.Path(), GogoFile::kNone, false);
  EXPECT_EQ(mp3encStartFileJob(1, "a.wav", "a.mp3", 128), kNoEncoder);
  Load(Kind::kGogo);
  const std::string in = MakeInput(Input::kGood), out = dir_ / "out.mp3";
  for (int32_t job : {0, 17, -1}) {
    EXPECT_EQ(mp3encStartFileJob(job, in.c_str(), out.c_str(), 128), kNoThread) << job;
    EXPECT_EQ(mp3encGetProgressJob(job), kNotEncoding) << job;
    EXPECT_EQ(mp3encStopJob(job), 0) << job;
  }
  EXPECT_FALSE(enctest::Exists(out));
  EXPECT_EQ(mp3encGetProgress(), kNotEncoding);  // record 0 untouched
  // The highest valid number has to run a whole job, not merely be accepted.
  ASSERT_EQ(mp3encStartFileJob(16, in.c_str(), out.c_str(), 128), 0);
  int32_t progress = 0;
  platform::fakes::Eventually([&] {
    progress = mp3encGetProgressJob(16);
    return progress < 0 || progress >= 1000;
  });
  EXPECT_EQ(progress, 1000);
  EXPECT_EQ(mp3encStopJob(16), 0);
  EXPECT_TRUE(enctest::Exists(out));
}

// Setting the quality takes 0 or 1; a 2 is answered with 0 as well but leaves the flag as it was.
// A load overwrites whatever was set, according to whether the file encoqual is there.
TEST_F(EncoderCodes, QualityFlagFollowsLoadAndSetQuality) {
  Load(Kind::kGogo);
  EXPECT_EQ(Record().quality.load(), 0);
  EXPECT_EQ(mp3encSetQuality(1), 0);
  EXPECT_EQ(Record().quality.load(), 1);
  EXPECT_EQ(mp3encSetQuality(2), 0);
  EXPECT_EQ(Record().quality.load(), 1);
  ASSERT_EQ(mp3encLoadEncoder(), 1);
  EXPECT_EQ(Record().quality.load(), 0);  // every load starts from the file's verdict
  // The file is empty, so its presence alone turns the flag on. The name has no folder, which
  // places it in the current directory and not in the test's own.
  enctest::WriteBytes("encoqual", {});
  ASSERT_EQ(mp3encLoadEncoder(), 1);
  EXPECT_EQ(Record().quality.load(), 1);
  // Left behind, it would switch later loads from this directory to high quality.
  std::remove("encoqual");
  std::string out = dir_ / "hq.mp3";
  ASSERT_EQ(mp3encSetQuality(1), 0);
  ASSERT_EQ(mp3encStartFile(MakeInput(Input::kGood).c_str(), out.c_str(), 128), 0);
  EXPECT_EQ(enctest::WaitForJobEnd(), 1000);
}

// The stream is still open, so the job could not have ended by itself: busy at 0 and the missing
// output both come from the unload. Progress reads -1 rather than -10 because it looks for a
// loaded encoder before it looks at the state.
TEST_F(EncoderCodes, UnloadStopsTheJobAndForgetsTheEncoder) {
  Load(Kind::kGogo);
  std::string out = dir_ / "out.mp3";
  ASSERT_EQ(mp3encStartStream(MakeInput(Input::kGood).c_str(), out.c_str(), 128), 0);
  EXPECT_EQ(mp3encUnloadEncoder(), 0);
  EXPECT_EQ(Record().encoder_kind.load(), kKindNone);
  EXPECT_EQ(Record().busy.load(), 0);
  EXPECT_EQ(mp3encGetProgress(), kNoEncoder);
  EXPECT_FALSE(enctest::Exists(out));
}

}  // namespace
