// The real worker program against a channel of its own, with SDL's dummy audio: it plays
// generated WAV and MP3 files, encodes and decodes them, grabs disc images, follows the channel variables, stops, ends and watches the main
// program's presence.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include "jobs/job_texts.h"
#include "kom/tests/cd_image_fixture.h"
#include "platform/fakes/temporary_places.h"
#include "platform/part_file.h"
#include "platform/places.h"
#include "platform/presence_lock.h"
#include "zazodur/kom_library.h"

extern char** environ;

namespace zazodur {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The worker and this test share places, channel name and a private TMPDIR.
const std::string& Root() {
  static const std::string& root = [] () -> const std::string& {
    const std::string& r = platform::fakes::UseTemporaryPlaces();
    fs::create_directories(r + "/tmp");
    ::setenv("TMPDIR", (r + "/tmp").c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card here; a chosen driver stays
    fs::create_directories(r + "/media");
    return r;
  }();
  return root;
}
const bool kPlacesReady = (Root(), true);

KomLibrary& Kom() {
  static KomLibrary kom(std::string(TG_STAGE_DIR) + "/libzrt_kom.so");
  return kom;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

std::string ReadSlot(int slot) {
  std::string buffer(kSlotBufferSize, '\0');
  Kom().KomGetString(buffer.data(), slot);
  return buffer.c_str();
}

jobs::StatusRecord Status() { return jobs::ParseStatusText(ReadSlot(kStatusSlot)); }

// Posted as the main program posts: blanks first, then the text.
void PostJob(const std::string& text) {
  Kom().KomSetString(std::string(29000, ' ').c_str(), kJobSlot);
  Kom().KomSetString(text.c_str(), kJobSlot);
}

void PostPlay(int number, const std::string& file) {
  jobs::JobTextBuilder job(number);
  job.Add("command", "play");
  job.Add("analog", "0");
  job.AddFile(0, file);
  job.Add("loopmode", "0");
  PostJob(job.Close());
}

void PostCommand(int number, const char* command) {
  jobs::JobTextBuilder job(number);
  job.Add("command", command);
  PostJob(job.Close());
}

std::vector<int16_t> Sine(double seconds) {
  const int frames = static_cast<int>(seconds * 44100);
  std::vector<int16_t> pcm(frames * 2);
  for (int i = 0; i < frames; ++i)
    pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / 44100));
  return pcm;
}

std::string MakeWav(const std::string& name, double seconds) {
  std::vector<int16_t> pcm = Sine(seconds);
  const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  std::string header = "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(2) +
                       u32(44100) + u32(176400) + u16(4) + u16(16) + "data" + u32(data);
  std::string path = Root() + "/media/" + name;
  std::ofstream out(path, std::ios::binary);
  out << header;
  out.write(reinterpret_cast<const char*>(pcm.data()), data);
  return path;
}

std::string MakeMp3(const std::string& path, double seconds) {
  std::vector<int16_t> pcm = Sine(seconds);
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, 44100);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 128);
  lame_init_params(lame);
  std::vector<unsigned char> mp3(pcm.size() * 2 + 7200);
  int n = lame_encode_buffer_interleaved(lame, pcm.data(), static_cast<int>(pcm.size() / 2),
                                         mp3.data(), static_cast<int>(mp3.size()));
  n += lame_encode_flush(lame, mp3.data() + n, static_cast<int>(mp3.size()) - n);
  lame_close(lame);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()), n);
  return path;
}

// The staged worker as a child process; killed and reaped when the object goes.
class WorkerProcess {
 public:
  // With fileSizeLimit the worker's files may grow only so far, as on a nearly full disk.
  explicit WorkerProcess(std::vector<std::string> args = {}, bool withPipes = false,
                         rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::vector<std::string> argv{std::string(TG_STAGE_DIR) + "/runtime/zazodur"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int in[2], out[2];
    if (withPipes) {
      EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
      EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    }
    // The child inherits the limit and the ignored SIGXFSZ: a write past it fails (EFBIG).
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    if (fileSizeLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limited = saved;
      limited.rlim_cur = fileSizeLimit;
      ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    EXPECT_EQ(posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), environ), 0);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    posix_spawn_file_actions_destroy(&actions);
    if (withPipes) {
      ::close(in[0]);
      ::close(out[1]);
      stdin_ = in[1];
      stdout_ = out[0];
    }
  }
  ~WorkerProcess() {
    if (running_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdin_ >= 0) ::close(stdin_);
    if (stdout_ >= 0) ::close(stdout_);
  }

  pid_t Pid() const { return pid_; }
  // The exit code once the process has ended within timeoutMs; -1 otherwise.
  int WaitExit(int timeoutMs) {
    int code = -1;
    WaitUntil([&] {
      int status = 0;
      if (running_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        running_ = false;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      return !running_;
    }, timeoutMs);
    return code;
  }
  void Type(const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(::write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Reads standard output until it holds needle; false after timeoutMs.
  bool ReadUntil(const std::string& needle, int timeoutMs) {
    return WaitUntil([&] {
      pollfd p{stdout_, POLLIN, 0};
      while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        char buffer[4096];
        ssize_t n = ::read(stdout_, buffer, sizeof buffer);
        if (n <= 0) break;
        output_.append(buffer, n);
      }
      return output_.find(needle) != std::string::npos;
    }, timeoutMs);
  }
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = -1;
  bool running_ = true;
  int stdin_ = -1, stdout_ = -1;
  std::string output_;
};

class WorkerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kPlacesReady);
    ASSERT_TRUE(fs::exists(std::string(TG_STAGE_DIR) + "/libzrt_kom.so"));
    mainProgram_ = platform::PresenceLock::TryAcquire("Wubo Tunegarden");
    ASSERT_TRUE(mainProgram_);
    ASSERT_EQ(Kom().KomInit(), 0);
    Kom().KomSetString("", kJobSlot);
    Kom().KomSetString("", kStatusSlot);
    Kom().KomSetVar(kVarPitch, 44100);  // as the main program's player does at its start
    Kom().KomSetVar(kVarSeek, 0);
    Kom().KomSetVar(kVarJog, kJogOff);
    for (const auto& entry : fs::directory_iterator(Root() + "/tmp"))
      earlierTempFolders_.insert(entry.path().string());
  }

  // Waits for the status of job number with the word, then follows its progress to 1000.
  std::vector<int> PlayToTheEnd(int number, int timeoutMs) {
    std::vector<int> progress;
    bool ended = WaitUntil([&] {
      jobs::StatusRecord s = Status();
      if (s.jobNumber != number || s.word != "play") return false;
      if (progress.empty() || progress.back() != s.progress) progress.push_back(s.progress);
      return s.progress == 1000;
    }, timeoutMs);
    EXPECT_TRUE(ended) << "last status: " << ReadSlot(kStatusSlot);
    return progress;
  }

  // Folders of workers that earlier tests killed outright do not count.
  bool TempFoldersLeft() const {
    for (const auto& entry : fs::directory_iterator(Root() + "/tmp"))
      if (!earlierTempFolders_.contains(entry.path().string())) return true;
    return false;
  }
  std::set<std::string> earlierTempFolders_;

  std::unique_ptr<platform::PresenceLock> mainProgram_;
};

void ExpectRisingToTheEnd(const std::vector<int>& progress) {
  ASSERT_GE(progress.size(), 3u);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_EQ(progress.back(), 1000);
  EXPECT_LT(progress.front(), 500);
}

TEST_F(WorkerProcessTest, PlaysAWavAndAnMp3ToTheEnd) {
  const std::string wav = MakeWav("one.wav", 1.0);
  const std::string mp3 = MakeMp3(Root() + "/media/one.mp3", 1.0);
  WorkerProcess worker;

  PostPlay(0, wav);
  ExpectRisingToTheEnd(PlayToTheEnd(0, 8000));
  const std::string text = ReadSlot(kStatusSlot);
  EXPECT_EQ(jobs::StatusLines(text).size(), 15u);
  EXPECT_TRUE(text.ends_with("\r#Ende#"));
  EXPECT_EQ(Status().processId, std::to_string(worker.Pid()));
  EXPECT_EQ(Status().error, 0);

  PostPlay(1, mp3);
  ExpectRisingToTheEnd(PlayToTheEnd(1, 8000));
}

// A song whose file has gone, is empty or holds no sound ends at once, reporting that its source
// could not be read; the next song plays as before.
TEST_F(WorkerProcessTest, ASongThatCannotBeReadEndsAtOnceWithError11) {
  const std::string empty = Root() + "/media/empty-song.mp3", garbage = Root() + "/media/garbage-song.mp3";
  std::ofstream(empty).flush();
  std::ofstream(garbage) << "no sound here\n";
  WorkerProcess worker;
  int number = 50;
  for (const std::string& song : {Root() + "/media/renamed-away.mp3", empty, garbage}) {
    PostPlay(number, song);
    ASSERT_TRUE(WaitUntil([&] { return Status().jobNumber == number && Status().word == "play"; }, 3000));
    EXPECT_EQ(Status().progress, 1000) << song;
    EXPECT_EQ(Status().error, 11) << song;
    ++number;
  }
  PostPlay(number, MakeWav("after.wav", 0.5));
  ExpectRisingToTheEnd(PlayToTheEnd(number, 8000));
  EXPECT_EQ(Status().error, 0);
}

TEST_F(WorkerProcessTest, SeekPitchAndJogThroughTheChannelVariables) {
  const std::string wav = MakeWav("long.wav", 6.0);
  WorkerProcess worker;
  PostPlay(0, wav);
  ASSERT_TRUE(WaitUntil([] { return Status().word == "play" && Status().progress > 0; }, 5000));

  Kom().KomSetVar(kVarSeek, 500);
  ASSERT_TRUE(WaitUntil([] { return Status().progress >= 480; }, 3000)) << ReadSlot(kStatusSlot);

  auto advance = [](int ms) {
    int before = Status().playTime;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return Status().playTime - before;
  };
  const int normal = advance(600);
  Kom().KomSetVar(kVarPitch, 88200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int fast = advance(600);
  EXPECT_GT(fast, normal * 3 / 2) << "normal " << normal << " ms, fast " << fast << " ms";
  Kom().KomSetVar(kVarPitch, 44100);

  // A backward jog plays the file again from the same place towards its start.
  const int forward = Status().progress;
  Kom().KomSetVar(kVarJog, -44100);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const int first = Status().progress;
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const int later = Status().progress;
  EXPECT_LT(later, first) << "forward " << forward;
  EXPECT_NEAR(first, forward, 250);
}

TEST_F(WorkerProcessTest, StopHaltsAndEndeEmptiesTheChannelAndEnds) {
  const std::string wav = MakeWav("stop.wav", 6.0);
  WorkerProcess worker;
  PostPlay(0, wav);
  ASSERT_TRUE(WaitUntil([] { return Status().progress > 0; }, 5000));

  PostCommand(1, "stop");
  ASSERT_TRUE(WaitUntil([] { return Status().word == "stop" && Status().jobNumber == 1; }, 2000));
  EXPECT_EQ(Status().progress, 0);
  ASSERT_TRUE(TempFoldersLeft());
  // The worker's temporary files live in a folder of its own that nobody else may enter.
  for (const auto& folder : fs::directory_iterator(Root() + "/tmp")) {
    if (earlierTempFolders_.contains(folder.path().string())) continue;
    EXPECT_TRUE(folder.is_directory()) << folder.path();
    EXPECT_EQ(folder.status().permissions() & fs::perms::all, fs::perms::owner_all) << folder.path();
  }

  PostCommand(2, "ende");
  EXPECT_EQ(worker.WaitExit(3000), 0);
  EXPECT_EQ(ReadSlot(kJobSlot), "");
  EXPECT_EQ(ReadSlot(kStatusSlot), "");
  EXPECT_FALSE(TempFoldersLeft());
}

TEST_F(WorkerProcessTest, ASecondWorkerEndsAtOnceAndLeavesTheFirstAlone) {
  WorkerProcess first;
  ASSERT_TRUE(WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }, 3000));
  WorkerProcess second;
  EXPECT_EQ(second.WaitExit(2000), 0);
  const int number = Status().statusNumber;
  EXPECT_TRUE(WaitUntil([&] { return Status().statusNumber != number; }, 2000));
  EXPECT_EQ(Status().processId, std::to_string(first.Pid()));
}

TEST_F(WorkerProcessTest, SigtermRunsTheUnloadSteps) {
  WorkerProcess worker;
  ASSERT_TRUE(WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }, 3000));
  ::kill(worker.Pid(), SIGTERM);
  EXPECT_EQ(worker.WaitExit(3000), 0);
  EXPECT_FALSE(TempFoldersLeft());
}

TEST_F(WorkerProcessTest, WatchdogEndsTheWorkerWhenTheMainProgramHasGone) {
  const std::string wav = MakeWav("watched.wav", 30.0);
  WorkerProcess worker;
  PostPlay(0, wav);
  ASSERT_TRUE(WaitUntil([] { return Status().word == "play"; }, 3000));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first check has seen it
  mainProgram_.reset();
  // The third missed check stops the song, the thirteenth ends the worker.
  EXPECT_TRUE(WaitUntil([] { return Status().word == "stop"; }, 6000)) << ReadSlot(kStatusSlot);
  EXPECT_EQ(worker.WaitExit(20000), 0);
  EXPECT_EQ(ReadSlot(kStatusSlot), "");
}

TEST_F(WorkerProcessTest, OnlyTheExactWordTestShowsThePanel) {
  WorkerProcess worker({"TEST"}, true);
  ASSERT_TRUE(WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }, 3000));
  EXPECT_FALSE(worker.ReadUntil("test panel", 1500)) << worker.Output();
  worker.Type("End");  // nobody reads standard input: the worker runs on
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(worker.WaitExit(0), -1);
}

TEST_F(WorkerProcessTest, TestPanelPostsSampleJobsTypedOnStandardInput) {
  const std::string samples = Root() + "/samples";
  fs::create_directories(samples);
  MakeMp3(samples + "/test.mp3", 1.0);
  WorkerProcess worker({"test", samples}, true);
  ASSERT_TRUE(worker.ReadUntil("Play1", 3000));
  worker.Type("Play1");
  EXPECT_TRUE(worker.ReadUntil("Status play Fortschritt", 5000)) << worker.Output();
  EXPECT_NE(worker.Output().find(samples + "/test.mp3"), std::string::npos);
  EXPECT_TRUE(WaitUntil([] { return Status().jobNumber == 111; }, 2000));
  worker.Type("Stop");
  EXPECT_TRUE(WaitUntil([] { return Status().jobNumber == 23 && Status().word == "stop"; }, 2000))
      << ReadSlot(kStatusSlot);
  worker.Type("nonsense");
  EXPECT_TRUE(worker.ReadUntil("No button \"nonsense\"", 3000));
  worker.Type("End");
  EXPECT_EQ(worker.WaitExit(3000), 0) << worker.Output();
}

void PostJobWithFiles(int number, const char* command, const std::vector<std::string>& files) {
  jobs::JobTextBuilder job(number);
  job.Add("command", command);
  for (size_t i = 0; i < files.size(); ++i) job.AddFile(static_cast<int>(i), files[i]);
  PostJob(job.Close());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits for job number to report word with progress 1000.
bool JobEnds(int number, const char* word, int timeoutMs) {
  return WaitUntil([&] {
    jobs::StatusRecord s = Status();
    return s.jobNumber == number && s.word == word && s.progress == 1000;
  }, timeoutMs);
}

// A disc image that the worker sees as drive D: tracks of 1 s and 2 s.
std::string UseCdImage() {
  const std::string cue = fixtures::WriteCdImage(Root() + "/media", "disc", {75, 150});
  ::setenv("TUNEGARDEN_CD_IMAGES", cue.c_str(), 1);
  return cue.substr(0, cue.size() - 4) + ".bin";
}

TEST_F(WorkerProcessTest, DecodeJobTurnsAnMp3IntoACdWav) {
  const std::string mp3 = MakeMp3(Root() + "/media/dec.mp3", 2.0);
  const std::string wav = Root() + "/media/dec.wav";
  WorkerProcess worker;
  PostJobWithFiles(3, "decode", {mp3, wav});
  ASSERT_TRUE(JobEnds(3, "decode", 8000)) << ReadSlot(kStatusSlot);
  const std::string bytes = ReadFile(wav);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  uint32_t dataSize = 0;
  std::memcpy(&dataSize, bytes.data() + 40, 4);
  EXPECT_EQ(dataSize, bytes.size() - 44);
  // Two seconds of sound, plus the encoder's padding, in blocks of 28224 bytes.
  EXPECT_GE(dataSize, 2 * 176400u * 95 / 100);
  EXPECT_LE(dataSize, 2 * 176400u + 2 * 28224u);
}

TEST_F(WorkerProcessTest, GrabWavJobReadsTracksOfADiscImage) {
  const std::string bin = ReadFile(UseCdImage());
  const std::string one = Root() + "/media/g1.wav", two = Root() + "/media/g2.wav";
  WorkerProcess worker;
  PostJobWithFiles(4, "grabwav", {"D:/Track02.cda", two, "D:/Track01.cda", one});
  ASSERT_TRUE(JobEnds(4, "grab", 8000)) << ReadSlot(kStatusSlot);
  const std::string wav2 = ReadFile(two);
  ASSERT_EQ(wav2.size(), 44u + 150 * fixtures::kSectorBytes);
  EXPECT_TRUE(wav2.substr(44) == bin.substr(75 * fixtures::kSectorBytes));
  EXPECT_TRUE(ReadFile(one).substr(44) == bin.substr(0, 75 * fixtures::kSectorBytes));
}

TEST_F(WorkerProcessTest, DigitalCdPlayPlaysATrackOfADiscImage) {
  UseCdImage();
  WorkerProcess worker;
  jobs::JobTextBuilder job(5);
  job.Add("command", "play");
  job.Add("analog", "0");
  job.AddFile(0, "D:/Track02.cda");
  PostJob(job.Close());
  ExpectRisingToTheEnd(PlayToTheEnd(5, 10000));
}

// The playing time of an MP3 file in ms as libmpg123 decodes it; -1 when it cannot.
long Mp3LengthMs(const std::string& path) {
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  if (!mh) return -1;
  long ms = -1, rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_open(mh, path.c_str()) == MPG123_OK && mpg123_scan(mh) == MPG123_OK &&
      mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK && rate > 0) {
    const off_t samples = mpg123_length(mh);
    if (samples > 0) ms = static_cast<long>(samples * 1000 / rate);
  }
  mpg123_close(mh);
  mpg123_delete(mh);
  return ms;
}

void PostJobWithSpeed(int number, const char* command, const std::vector<std::string>& files) {
  jobs::JobTextBuilder job(number);
  job.Add("command", command);
  job.Add("speed", "128");
  for (size_t i = 0; i < files.size(); ++i) job.AddFile(static_cast<int>(i), files[i]);
  PostJob(job.Close());
}

TEST_F(WorkerProcessTest, EncodeJobTurnsWavFilesIntoMp3FilesOfTheirLength) {
  const std::string a = MakeWav("enc-a.wav", 2.0), b = MakeWav("enc-b.wav", 1.0);
  const std::string aMp3 = Root() + "/media/enc-a.mp3", bMp3 = Root() + "/media/enc-b.mp3";
  std::ofstream(bMp3) << "an older file";
  WorkerProcess worker;
  PostJobWithSpeed(6, "encode", {a, aMp3, b, bMp3});
  std::vector<int> progress;
  ASSERT_TRUE(WaitUntil([&] {
    jobs::StatusRecord s = Status();
    if (s.jobNumber == 6 && s.word == "encode" && (progress.empty() || progress.back() != s.progress))
      progress.push_back(s.progress);
    return s.jobNumber == 6 && s.word == "encode" && s.progress == 1000;
  }, 15000)) << ReadSlot(kStatusSlot);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_NEAR(Mp3LengthMs(aMp3), 2000, 100);
  EXPECT_NEAR(Mp3LengthMs(bMp3), 1000, 100);
}

TEST_F(WorkerProcessTest, GrabMp3JobStreamsATrackOfADiscImageIntoAnMp3) {
  UseCdImage();
  const std::string mp3 = Root() + "/media/g2.mp3";
  WorkerProcess worker;
  PostJobWithSpeed(7, "grabmp3", {"D:/Track02.cda", mp3});
  ASSERT_TRUE(JobEnds(7, "grab", 15000)) << ReadSlot(kStatusSlot);
  EXPECT_NEAR(Mp3LengthMs(mp3), 2000, 100);  // 150 sectors
}


// The names in the media folder that are parts of job outputs.
std::vector<std::string> PartsIn(const std::string& folder) {
  std::vector<std::string> parts;
  for (const auto& e : fs::directory_iterator(folder))
    if (platform::IsPartName(e.path().filename())) parts.push_back(e.path().filename());
  return parts;
}

// Follows job number to its end; every status of it that reports an error must be its last
// (the progress dialog closes at the first). Gives the error the job ended with.
int JobError(int number, const char* word, int timeoutMs) {
  bool early = false;
  const bool ended = WaitUntil([&] {
    const jobs::StatusRecord s = Status();
    if (s.jobNumber != number) return false;
    if (s.error != 0 && s.progress < 1000) early = true;
    return s.word == word && s.progress == 1000;
  }, timeoutMs);
  EXPECT_TRUE(ended) << ReadSlot(kStatusSlot);
  EXPECT_FALSE(early) << "an error was reported while the job still ran";
  return Status().error;
}

// Is the WAV file whole: its header counts every byte after it, and there are at least ms of it?
bool WholeWav(const std::string& path, int ms) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() < 44) return false;
  uint32_t dataSize = 0;
  std::memcpy(&dataSize, bytes.data() + 40, 4);
  return dataSize == bytes.size() - 44 && dataSize >= uint64_t(ms) * 176 * 98 / 100;
}

// Killed at several moments of an encode and a decode, the worker never leaves a file under the
// target's name that is not whole; the next worker removes the part it was writing.
TEST_F(WorkerProcessTest, AKilledJobLeavesNoHalfFileAndTheNextWorkerRemovesItsPart) {
  const std::string wav = MakeWav("kill-src.wav", 60.0);
  const std::string mp3 = MakeMp3(Root() + "/media/kill-src.mp3", 60.0);
  const std::string folder = Root() + "/media/kill";
  ::setenv("TUNEGARDEN_CD_IMAGES", fixtures::WriteCdImage(Root() + "/media", "long", {4500}).c_str(), 1);
  struct Kind {
    const char* command;
    std::string source, target;
    std::function<bool(const std::string&)> whole;
  };
  const Kind kinds[] = {
      {"encode", wav, folder + "/song.mp3",
       [](const std::string& p) { return std::abs(Mp3LengthMs(p) - 60000) < 200; }},
      {"decode", mp3, folder + "/song.wav", [](const std::string& p) { return WholeWav(p, 60000); }},
      {"grabwav", "D:/Track01.cda", folder + "/track.wav",
       [](const std::string& p) { return WholeWav(p, 60000); }},
  };
  int killedMidway = 0;
  for (const Kind& kind : kinds) {
    for (int delayMs : {0, 150, 400}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
      auto worker = std::make_unique<WorkerProcess>();
      jobs::JobTextBuilder job(30 + delayMs);
      job.Add("command", kind.command);
      job.Add("speed", "128");
      job.AddFile(0, kind.source);
      job.AddFile(1, kind.target);
      PostJob(job.Close());
      // Killed once the output has begun, and a moment later.
      ASSERT_TRUE(WaitUntil([&] {
        std::error_code error;
        for (const auto& e : fs::directory_iterator(folder, error))
          if (fs::file_size(e.path(), error) > 0 && !error) return true;
        return false;
      }, 10000)) << kind.command;
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ::kill(worker->Pid(), SIGKILL);
      worker->WaitExit(3000);
      if (!fs::exists(kind.target)) ++killedMidway;
      if (fs::exists(kind.target)) EXPECT_TRUE(kind.whole(kind.target)) << kind.command << " " << delayMs;

      // The main program takes the job back when its worker is lost (the slot is blank).
      Kom().KomSetString("", kJobSlot);
      Kom().KomSetString("", kStatusSlot);
      WorkerProcess next;
      ASSERT_TRUE(WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }, 3000));
      EXPECT_TRUE(PartsIn(folder).empty()) << kind.command << " " << delayMs;
      next.WaitExit(0);
    }
  }
  EXPECT_GE(killedMidway, 3);  // most kills met the job under way
}

// Onto a disk that fills up, a decode, an encode and grabs to WAV and to MP3 report a write
// failure and leave no file.
TEST_F(WorkerProcessTest, AFullDiskFailsTheJobWithError10AndLeavesNoFile) {
  UseCdImage();  // its second track: 2 s, 352 kB of WAV
  const std::string wav = MakeWav("full-src.wav", 20.0);
  const std::string mp3 = MakeMp3(Root() + "/media/full-src.mp3", 20.0);
  const std::string folder = Root() + "/media/full";
  fs::remove_all(folder);
  fs::create_directories(folder);
  WorkerProcess worker({}, false, 200 * 1024);  // a decoded second is 176 kB, an encoded one 16
  PostJobWithFiles(40, "decode", {mp3, folder + "/d.wav"});
  EXPECT_EQ(JobError(40, "decode", 10000), 10);
  PostJobWithSpeed(41, "encode", {wav, folder + "/e.mp3"});
  EXPECT_EQ(JobError(41, "encode", 15000), 10);
  PostJobWithSpeed(44, "grabwav", {"D:/Track02.cda", folder + "/g.wav"});
  EXPECT_EQ(JobError(44, "grab", 15000), 10);
  PostJobWithSpeed(45, "grabmp3", {"D:/Track02.cda", folder + "/g.mp3"});
  EXPECT_EQ(JobError(45, "grab", 15000), 10);
  EXPECT_TRUE(fs::is_empty(folder));
}

// Of four pairs, the two whose sources are empty or garbage are reported; the others are made.
TEST_F(WorkerProcessTest, EmptyAndGarbageSourcesAreReportedAndTheOtherPairsMade) {
  const std::string folder = Root() + "/media/bad";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder + "/empty.wav");
  std::ofstream(folder + "/empty.mp3");
  std::ofstream(folder + "/garbage.wav") << std::string(50000, 'g');
  std::ofstream(folder + "/garbage.mp3") << "this is no sound at all\n";
  const std::string a = MakeWav("bad-a.wav", 1.0), b = MakeWav("bad-b.wav", 1.0);
  const std::string am = MakeMp3(folder + "/a.mp3", 1.0), bm = MakeMp3(folder + "/b.mp3", 1.0);
  WorkerProcess worker;
  PostJobWithSpeed(42, "encode", {a, folder + "/a-out.mp3", folder + "/empty.wav", folder + "/e.mp3",
                                  folder + "/garbage.wav", folder + "/g.mp3", b, folder + "/b-out.mp3"});
  EXPECT_EQ(JobError(42, "encode", 15000), 11);
  EXPECT_NEAR(Mp3LengthMs(folder + "/a-out.mp3"), 1000, 100);
  EXPECT_NEAR(Mp3LengthMs(folder + "/b-out.mp3"), 1000, 100);
  PostJobWithFiles(43, "decode", {am, folder + "/a-out.wav", folder + "/empty.mp3", folder + "/e.wav",
                                  folder + "/garbage.mp3", folder + "/g.wav", bm, folder + "/b-out.wav"});
  EXPECT_EQ(JobError(43, "decode", 15000), 11);
  EXPECT_TRUE(WholeWav(folder + "/a-out.wav", 1000));
  EXPECT_TRUE(WholeWav(folder + "/b-out.wav", 1000));
  for (const char* none : {"e.mp3", "g.mp3", "e.wav", "g.wav"})
    EXPECT_FALSE(fs::exists(folder + "/" + none)) << none;
  EXPECT_TRUE(PartsIn(folder).empty());
}

// Runs a program with an argument vector and gives what it wrote to standard output.
std::string ProgramOutput(std::vector<std::string> argv) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return "";
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = -1;
  const bool started = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; started && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(out[0]);
  if (started) ::waitpid(pid, nullptr, 0);
  return text;
}

// The writers and drives of a burn test, named in the environment the worker inherits.
class BurnProcessTest : public WorkerProcessTest {
 protected:
  void TearDown() override {
    for (const char* name : {"TUNEGARDEN_BURN_DRIVE", "TUNEGARDEN_CD_WRITER_IMAGE", "TUNEGARDEN_CD_IMAGES"})
      ::unsetenv(name);
  }
  std::string Media(const std::string& name) {
    fs::remove(Root() + "/media/" + name);
    return Root() + "/media/" + name;
  }
  // Waits for the job's end and gives its error code.
  int BurnEnds(int number, const char* word) {
    EXPECT_TRUE(JobEnds(number, word, 60000)) << ReadSlot(kStatusSlot);
    return Status().error;
  }
  // The files of an ISO image with their sizes, as xorriso finds them.
  static std::string Tree(const std::string& image) {
    return ProgramOutput({"xorriso", "-indev", image, "-find", "/", "-exec", "lsdl"});
  }
};

// A data CD of the staging folder, through the ISO server onto a libburn file pseudo-drive; then
// that disc, as a disc image in drive D, copied onto another.
TEST_F(BurnProcessTest, DataCdThroughTheIsoServerAndItsCopy) {
  const std::string image = Media("data.iso");
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + image).c_str(), 1);
  const std::string staging = Root() + "/media/staging";
  fs::remove_all(staging);
  fs::create_directories(staging + "/Rock");
  const std::string song = MakeWav("data-song.wav", 0.5);
  std::ofstream(platform::Places::Get().StateFolder() + "/burnfertig.tmp", std::ios::binary)
      << song << "\r\n" << staging << "/Rock/song.wav\r\n";
  auto worker = std::make_unique<WorkerProcess>();
  jobs::JobTextBuilder job(20);
  for (auto [key, value] : {std::pair{"command", "write"}, {"speed", "0"}, {"iso", "1"},
                            {"dir", "1"}, {"volume", "MP3 CDROM"}})
    job.Add(key, value);
  job.AddFile(0, staging);
  PostJob(job.Close());
  EXPECT_EQ(BurnEnds(20, "write"), 0);
  EXPECT_EQ(ReadFile(staging + "/Rock/song.wav"), ReadFile(song));
  EXPECT_FALSE(fs::exists(platform::Places::Get().StateFolder() + "/burnfertig.tmp"));
  const std::string tree = Tree(image);
  EXPECT_NE(tree.find("/Rock/song.wav"), std::string::npos) << tree;
  EXPECT_NE(ProgramOutput({"xorriso", "-indev", image, "-pvd_info"}).find("Volume Id    : MP3 CDROM\n"),
            std::string::npos);

  const std::string copy = Media("copy.iso");
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + copy).c_str(), 1);
  ::setenv("TUNEGARDEN_CD_IMAGES",
           fixtures::WriteDataCdImage(Root() + "/media", "datadisc", ReadFile(image)).c_str(), 1);
  worker.reset();
  WorkerProcess copier;  // a worker started after the change of drives, as after a restart
  jobs::JobTextBuilder copyJob(21);
  for (auto [key, value] : {std::pair{"speed", "0"}, {"quality", "0"}, {"iso", "0"}, {"command", "cdcopy"}})
    copyJob.Add(key, value);
  PostJob(copyJob.Close());
  EXPECT_EQ(BurnEnds(21, "cdcopy"), 0);
  EXPECT_EQ(Tree(copy), Tree(image));
}

// An audio CD of a WAV and an MP3 through the image writer: the WAV's samples exactly, the
// MP3's as the worker decodes it.
TEST_F(BurnProcessTest, AudioCdOfAWavAndAnMp3ReadsBackEqual) {
  const std::string cue = Media("audio.cue");
  ::setenv("TUNEGARDEN_CD_WRITER_IMAGE", cue.c_str(), 1);
  const std::string wav = MakeWav("burn.wav", 1.0);
  const std::string mp3 = MakeMp3(Root() + "/media/burn.mp3", 1.0);
  const std::string decoded = Media("burn-decoded.wav");
  WorkerProcess worker;
  PostJobWithFiles(22, "decode", {mp3, decoded});
  ASSERT_TRUE(JobEnds(22, "decode", 8000));
  jobs::JobTextBuilder job(23);
  for (auto [key, value] : {std::pair{"command", "write"}, {"speed", "99"}, {"iso", "0"}})
    job.Add(key, value);
  job.AddFile(0, wav);
  job.AddFile(1, mp3);
  PostJob(job.Close());
  EXPECT_EQ(BurnEnds(23, "write"), 0);
  const std::string bin = ReadFile(Root() + "/media/audio.bin");
  const std::string one = ReadFile(wav).substr(44), two = ReadFile(decoded).substr(44);
  const std::size_t firstSectors = (one.size() + fixtures::kSectorBytes - 1) / fixtures::kSectorBytes;
  ASSERT_EQ(bin.size(), firstSectors * fixtures::kSectorBytes + two.size());
  EXPECT_TRUE(bin.substr(0, one.size()) == one);
  EXPECT_TRUE(bin.substr(firstSectors * fixtures::kSectorBytes) == two);
  EXPECT_NE(ReadFile(cue).find("TRACK 02 AUDIO"), std::string::npos);
}

// libburn's file pseudo-drive refuses audio: the audio CD fails with error 10, and the
// readiness test fails for a disc that is there already.
TEST_F(BurnProcessTest, WriterFailuresEndTheJobWithError10) {
  const std::string image = Media("refuses.iso");
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + image).c_str(), 1);
  auto worker = std::make_unique<WorkerProcess>();
  PostJobWithFiles(24, "write", {MakeWav("refused.wav", 0.5)});
  EXPECT_EQ(BurnEnds(24, "write"), 10);
  const std::string cue = Media("taken.cue");
  std::ofstream(cue) << "a disc already";
  ::setenv("TUNEGARDEN_CD_WRITER_IMAGE", cue.c_str(), 1);
  worker.reset();
  WorkerProcess second;
  PostJobWithFiles(25, "write", {MakeWav("refused.wav", 0.5)});
  EXPECT_EQ(BurnEnds(25, "write"), 10);
  EXPECT_EQ(ReadFile(cue), "a disc already");
}

}  // namespace
}  // namespace zazodur
