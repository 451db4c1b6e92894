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
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "isoburn/rpc_socket.h"
#include "isoburn/rpc_wire.h"
#include "jobs/job_texts.h"
#include "jobs/write_failures.h"
#include "kom/tests/cd_image_fixture.h"
#include "kom/tests/sound_fixtures.h"
#include "platform/cd/grab.h"
#include "platform/fakes/eventually.h"
#include "platform/fakes/temporary_places.h"
#include "platform/fakes/test_fs_mount.h"
#include "platform/files/output_file.h"
#include "platform/files/unique_fd.h"
#include "platform/places/places.h"
#include "platform/process/presence_lock.h"
#include "zazodur/iso_server_link.h"
#include "zazodur/kom_library.h"
#include "zazodur/tests/fifo_drain.h"
#include "zazodur/worker.h"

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

// Only keeps a test from hanging: on a starved machine a worker's step can take many seconds.
constexpr int kGuardMs = 60000;

// The one wait of the tests, looking every 20 ms: the worker's status changes on its ticks.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kGuardMs) {
  return platform::fakes::Eventually(condition, std::chrono::milliseconds(timeoutMs),
                                     std::chrono::milliseconds(20));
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
  // A launcher (a program and its arguments) runs the worker in its stead.
  explicit WorkerProcess(std::vector<std::string> args = {}, bool withPipes = false,
                         rlim_t fileSizeLimit = RLIM_INFINITY, std::vector<std::string> launcher = {}) {
    std::vector<std::string> argv = launcher;
    argv.push_back(std::string(TG_STAGE_DIR) + "/runtime/zazodur");
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    platform::UniqueFd childIn, childOut;  // the child's ends, dropped here once it has them
    if (withPipes) {
      int in[2] = {-1, -1}, out[2] = {-1, -1};
      EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
      EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
      childIn.Reset(in[0]);
      stdin_.Reset(in[1]);
      childOut.Reset(out[1]);
      stdout_.Reset(out[0]);
      posix_spawn_file_actions_adddup2(&actions, childIn.Get(), 0);
      posix_spawn_file_actions_adddup2(&actions, childOut.Get(), 1);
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
    childIn.Reset();
    childOut.Reset();
  }
  ~WorkerProcess() {
    if (running_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t Pid() const { return pid_; }
  // The exit code once the process has ended within timeoutMs; -1 otherwise.
  int WaitExit(int timeoutMs = kGuardMs) {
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
    ASSERT_EQ(::write(stdin_.Get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Reads standard output until it holds needle; false after timeoutMs.
  bool ReadUntil(const std::string& needle, int timeoutMs = kGuardMs) {
    return WaitUntil([&] {
      pollfd p{stdout_.Get(), POLLIN, 0};
      while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        char buffer[4096];
        ssize_t n = ::read(stdout_.Get(), buffer, sizeof buffer);
        if (n <= 0) break;
        output_.append(buffer, n);
      }
      return output_.find(needle) != std::string::npos;
    }, timeoutMs);
  }
  const std::string& Output() const { return output_; }
  // Bytes typed that nobody has read yet.
  int UnreadInput() const {
    int bytes = -1;
    ::ioctl(stdin_.Get(), FIONREAD, &bytes);
    return bytes;
  }

 private:
  pid_t pid_ = -1;
  bool running_ = true;
  platform::UniqueFd stdin_, stdout_;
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
  // The channel as the case found it: a job text left in the slot, with the worker's mark that
  // it was taken, would make the next case's identical job count as taken already.
  void TearDown() override {
    Kom().KomSetString("", kJobSlot);
    Kom().KomSetString("", kStatusSlot);
    Kom().KomSetVar(kVarTakenJob, 0);
  }

  // Waits for the status of job number with the word, then follows its progress to 1000.
  std::vector<int> PlayToTheEnd(int number, int timeoutMs = kGuardMs) {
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
  ExpectRisingToTheEnd(PlayToTheEnd(0));
  const std::string text = ReadSlot(kStatusSlot);
  EXPECT_EQ(jobs::StatusLines(text).size(), 15u);
  EXPECT_TRUE(text.ends_with("\r#Ende#"));
  EXPECT_EQ(Status().processId, std::to_string(worker.Pid()));
  EXPECT_EQ(Status().error, 0);

  PostPlay(1, mp3);
  ExpectRisingToTheEnd(PlayToTheEnd(1));
}

// A pipe named as a song is refused as unplayable, at once: the song ends and the next plays.
TEST_F(WorkerProcessTest, APipeInThePlaylistEndsAtOnceAndTheNextSongPlays) {
  const std::string fifo = Root() + "/media/pipe.wav";
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string wav = MakeWav("after-pipe.wav", 1.0);
  WorkerProcess worker;

  PostPlay(0, fifo);
  EXPECT_TRUE(WaitUntil([] {
    const jobs::StatusRecord s = Status();
    return s.jobNumber == 0 && s.word == "play" && s.progress == 1000;
  })) << ReadSlot(kStatusSlot);
  PostPlay(1, wav);
  ExpectRisingToTheEnd(PlayToTheEnd(1));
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
    ASSERT_TRUE(WaitUntil([&] { return Status().jobNumber == number && Status().word == "play"; }));
    EXPECT_EQ(Status().progress, 1000) << song;
    EXPECT_EQ(Status().error, 11) << song;
    ++number;
  }
  PostPlay(number, MakeWav("after.wav", 0.5));
  ExpectRisingToTheEnd(PlayToTheEnd(number));
  EXPECT_EQ(Status().error, 0);
}

std::string ReadFile(const std::string& path);

// The worker with SDL's disk driver: what its device sounds lands in <folder>/zazodur.raw.
class SoundingWorker {
 public:
  explicit SoundingWorker(const std::string& folder) : raw_(folder + "/zazodur.raw") {
    fs::create_directories(folder);
    fs::remove(raw_);
    const std::string driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("TUNEGARDEN_DISK_AUDIO", folder.c_str(), 1);
    worker_ = std::make_unique<WorkerProcess>();
    ::setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    ::unsetenv("TUNEGARDEN_DISK_AUDIO");
  }
  std::uintmax_t Sounded() const {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(raw_, error);
    return error ? 0 : size;
  }
  // The tone sounded from byte `from` on, over `ms` of device time once it has been sounded
  // (a minute's guard): its frequency by the sign changes of the left channel, leaving out
  // the silence a device sounds while the player falls behind. 0 when it was not sounded.
  double ToneHz(std::uintmax_t from, int ms) const {
    from -= from % 4;
    const std::uintmax_t bytes = std::uintmax_t(ms) * 44100 / 1000 * 4;
    if (!WaitUntil([&] { return Sounded() >= from + bytes; })) return 0;
    const std::string sound = ReadFile(raw_).substr(from, bytes);
    int changes = 0, sounding = 0, last = 0;
    for (size_t at = 0; at + 4 <= sound.size(); at += 4) {
      int16_t left;
      std::memcpy(&left, sound.data() + at, 2);
      if (left == 0) continue;
      ++sounding;
      if (last != 0 && (left > 0) != (last > 0)) ++changes;
      last = left;
    }
    return sounding == 0 ? 0 : changes / 2.0 * 44100 / sounding;
  }

 private:
  std::string raw_;
  std::unique_ptr<WorkerProcess> worker_;
};

TEST_F(WorkerProcessTest, SeekPitchAndJogThroughTheChannelVariables) {
  const std::string wav = MakeWav("long.wav", 12.0);
  SoundingWorker worker(Root() + "/media/sounded");
  PostPlay(0, wav);
  ASSERT_TRUE(WaitUntil([] { return Status().word == "play" && Status().progress > 0; }));

  Kom().KomSetVar(kVarSeek, 500);
  ASSERT_TRUE(WaitUntil([] { return Status().progress >= 480; })) << ReadSlot(kStatusSlot);

  // Twice the rate sounds the 440 Hz tone an octave up: what was already rendered at the old
  // rate is sounded first, so the fast tone is taken a second of sound later.
  const double normal = worker.ToneHz(worker.Sounded(), 300);
  Kom().KomSetVar(kVarPitch, 88200);
  const double fast = worker.ToneHz(worker.Sounded() + 176400, 300);
  EXPECT_NEAR(normal, 440, 20);
  EXPECT_NEAR(fast, 880, 40);
  Kom().KomSetVar(kVarPitch, 44100);

  // A backward jog plays the file again from the same place towards its start: the first
  // position it shows lies near the last forward one, and a later one before it.
  const int forward = Status().progress;
  Kom().KomSetVar(kVarJog, -44100);
  int first = -1, later = -1;
  const bool backwards = WaitUntil([&] {
    const int now = Status().progress;
    if (first <= 0) first = now;
    else if (now > 0 && now < first) later = now;
    return later >= 0;
  });
  EXPECT_TRUE(backwards) << "forward " << forward << ", first " << first << ": " << ReadSlot(kStatusSlot);
  EXPECT_NEAR(first, forward, 250);
}

TEST_F(WorkerProcessTest, StopHaltsAndEndeEmptiesTheChannelAndEnds) {
  const std::string wav = MakeWav("stop.wav", 6.0);
  WorkerProcess worker;
  PostPlay(0, wav);
  ASSERT_TRUE(WaitUntil([] { return Status().progress > 0; }));

  PostCommand(1, "stop");
  ASSERT_TRUE(WaitUntil([] { return Status().word == "stop" && Status().jobNumber == 1; }));
  EXPECT_EQ(Status().progress, 0);
  ASSERT_TRUE(TempFoldersLeft());
  // The worker's temporary files live in a folder of its own that nobody else may enter.
  for (const auto& folder : fs::directory_iterator(Root() + "/tmp")) {
    if (earlierTempFolders_.contains(folder.path().string())) continue;
    EXPECT_TRUE(folder.is_directory()) << folder.path();
    EXPECT_EQ(folder.status().permissions() & fs::perms::all, fs::perms::owner_all) << folder.path();
  }

  PostCommand(2, "ende");
  EXPECT_EQ(worker.WaitExit(), 0);
  EXPECT_EQ(ReadSlot(kJobSlot), "");
  EXPECT_EQ(ReadSlot(kStatusSlot), "");
  EXPECT_FALSE(TempFoldersLeft());
  // The worker's presence goes with it, lock file and all.
  EXPECT_FALSE(fs::exists(
      platform::PresenceLock::LockPath(platform::Places::Get().RuntimeFolder(), "Wubo_Kom")));
}

TEST_F(WorkerProcessTest, ASecondWorkerEndsAtOnceAndLeavesTheFirstAlone) {
  WorkerProcess first;
  ASSERT_TRUE(WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }));
  WorkerProcess second;
  EXPECT_EQ(second.WaitExit(), 0);
  const int number = Status().statusNumber;
  // Its next status comes at the latest with its next resting tick.
  EXPECT_TRUE(WaitUntil([&] { return Status().statusNumber != number; }));
  EXPECT_EQ(Status().processId, std::to_string(first.Pid()));
}

// The times of the next `count` status writes, told apart by their Statusnummer; the guard only
// keeps a test from hanging. Fewer times when the guard ran out.
std::vector<Clock::time_point> NextStatusWrites(int count) {
  std::vector<Clock::time_point> times;
  std::string last = ReadSlot(kStatusSlot);
  WaitUntil([&] {
    const std::string now = ReadSlot(kStatusSlot);
    if (now != last) times.push_back(Clock::now()), last = now;
    return static_cast<int>(times.size()) >= count;
  });
  return times;
}

std::chrono::milliseconds Between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
}

// True once the worker rests: two status writes most of a resting interval apart show that
// nothing of an earlier job is under way any more. False when it did not rest within a minute.
bool WorkerRests() {
  std::vector<Clock::time_point> last = NextStatusWrites(1);
  bool lost = last.empty();
  const bool rests = !lost && WaitUntil([&] {
    const std::vector<Clock::time_point> next = NextStatusWrites(1);
    if ((lost = next.empty())) return true;
    const bool apart = Between(last[0], next[0]).count() >= Worker::kRestInterval * 3 / 4;
    last = next;
    return apart;
  });
  return rests && !lost;
}

// Idle, the worker writes its status only once per resting tick rather than five times a
// second; a job posted just after such a tick is taken at once all the same, through the
// channel's bell, and a playing song is followed at the full pace. Each check is made between
// events the worker gives, never against a sleep of the test's own.
TEST_F(WorkerProcessTest, AnIdleWorkerRestsYetTakesAJobAtOnce) {
  const std::string wav = MakeWav("rested.wav", 8.0);
  PostJob(std::string(29000, ' '));  // as the main program leaves the slot when it starts one
  WorkerProcess worker;
  ASSERT_TRUE(WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }));
  // Resting: three writes in a row at least a resting interval apart (a machine under load
  // only stretches them). Once the worker rests, it keeps resting.
  std::vector<Clock::time_point> idle;
  ASSERT_TRUE(WaitUntil([&] {
    const auto next = NextStatusWrites(1);
    if (next.empty()) return false;
    idle.push_back(next[0]);
    const size_t n = idle.size();
    return n >= 3 && Between(idle[n - 3], idle[n - 2]) >= std::chrono::milliseconds(Worker::kRestInterval - 100) &&
           Between(idle[n - 2], idle[n - 1]) >= std::chrono::milliseconds(Worker::kRestInterval - 100);
  })) << "the idle worker never rests";

  // Measured against the worker's own resting interval as this machine stretches it, never
  // against the clock on the wall: a loaded machine slows both alike.
  const size_t n = idle.size();
  const auto rested = std::min(Between(idle[n - 3], idle[n - 2]), Between(idle[n - 2], idle[n - 1]));
  // Posted just after a resting tick: taken long before the next one would come.
  PostPlay(7, wav);
  ASSERT_TRUE(WaitUntil([] { return Status().jobNumber == 7 && Status().word == "play"; }));
  EXPECT_LT(Between(idle.back(), Clock::now()), rested * 3 / 4);
  // Playing, the status is written at the tick's pace, not the resting one's.
  const auto playing = NextStatusWrites(10);
  ASSERT_EQ(playing.size(), 10u);
  EXPECT_LT(Between(playing.front(), playing.back()) / 9, rested / 2);
}

TEST_F(WorkerProcessTest, SigtermRunsTheUnloadSteps) {
  WorkerProcess worker;
  ASSERT_TRUE(WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }));
  ::kill(worker.Pid(), SIGTERM);
  EXPECT_EQ(worker.WaitExit(), 0);
  EXPECT_FALSE(TempFoldersLeft());
}

TEST_F(WorkerProcessTest, WatchdogEndsTheWorkerWhenTheMainProgramHasGone) {
  const std::string wav = MakeWav("watched.wav", 30.0);
  WorkerProcess worker;
  // An idle worker rests only once a check of its has seen the main program.
  ASSERT_TRUE(WorkerRests()) << ReadSlot(kStatusSlot);
  PostPlay(0, wav);
  ASSERT_TRUE(WaitUntil([] { return Status().word == "play"; }));
  mainProgram_.reset();
  // The third missed check stops the song, the thirteenth ends the worker. A check comes every
  // fifth tick and a tick writes the status once: the end comes some fifty writes after the
  // stop, where a worker that had never seen the program would write nearly three hundred.
  EXPECT_TRUE(WaitUntil([] { return Status().word == "stop"; })) << ReadSlot(kStatusSlot);
  int code = -1, writes = 0;
  std::string last = ReadSlot(kStatusSlot);
  WaitUntil([&] {
    const std::string now = ReadSlot(kStatusSlot);
    if (now != last) ++writes, last = now;
    return (code = worker.WaitExit(0)) != -1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_LT(writes, 150) << "status writes from the stop to the end";
  EXPECT_EQ(ReadSlot(kStatusSlot), "");
}

TEST_F(WorkerProcessTest, OnlyTheExactWordTestShowsThePanel) {
  WorkerProcess worker({"TEST"}, true);
  // The status is written by the worker's loop, which runs only once a panel would be up.
  ASSERT_EQ(NextStatusWrites(2).size(), 2u);
  EXPECT_FALSE(worker.ReadUntil("test panel", 0)) << worker.Output();
  worker.Type("End");
  // Nobody reads standard input: two status writes later the line lies in the pipe unread, and
  // the worker runs on.
  ASSERT_EQ(NextStatusWrites(2).size(), 2u);
  EXPECT_EQ(worker.UnreadInput(), 4);
  EXPECT_EQ(worker.WaitExit(0), -1);
}

TEST_F(WorkerProcessTest, TestPanelPostsSampleJobsTypedOnStandardInput) {
  const std::string samples = Root() + "/samples";
  fs::create_directories(samples);
  MakeMp3(samples + "/test.mp3", 1.0);
  WorkerProcess worker({"test", samples}, true);
  ASSERT_TRUE(worker.ReadUntil("Play1"));
  worker.Type("Play1");
  EXPECT_TRUE(worker.ReadUntil("Status play Fortschritt")) << worker.Output();
  EXPECT_NE(worker.Output().find(samples + "/test.mp3"), std::string::npos);
  EXPECT_TRUE(WaitUntil([] { return Status().jobNumber == 111; }));
  worker.Type("Stop");
  EXPECT_TRUE(WaitUntil([] { return Status().jobNumber == 23 && Status().word == "stop"; }))
      << ReadSlot(kStatusSlot);
  worker.Type("nonsense");
  EXPECT_TRUE(worker.ReadUntil("No button \"nonsense\""));
  worker.Type("End");
  EXPECT_EQ(worker.WaitExit(), 0) << worker.Output();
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
bool JobEnds(int number, const char* word, int timeoutMs = kGuardMs) {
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
  ASSERT_TRUE(JobEnds(3, "decode")) << ReadSlot(kStatusSlot);
  const std::string bytes = ReadFile(wav);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  uint32_t dataSize = 0;
  std::memcpy(&dataSize, bytes.data() + 40, 4);
  EXPECT_EQ(dataSize, bytes.size() - 44);
  // Two seconds of sound, give or take the encoder's delay and padding.
  EXPECT_GE(dataSize, 2 * 176400u * 95 / 100);
  EXPECT_LE(dataSize, 2 * 176400u + 2 * 28224u);
}

// Odd but legal names, as the main program carries them whole: the worker decodes exactly the
// named file into exactly the named target, and no other file changes.
TEST_F(WorkerProcessTest, DecodeActsOnTheNamedFilesWhateverTheirNames) {
  const std::string folder = Root() + "/media/names";
  fs::remove_all(folder);
  fs::create_directories(folder + "/Evil\n");
  const std::string decoy = Root() + "/media/up/x.wav";
  fs::create_directories(Root() + "/media/up");
  std::ofstream(decoy) << "decoy";
  auto tree = [] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Root() + "/media"))
      if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
    return files;
  };
  const std::string names[] = {" a  b ", "it's \"q\"", "..\\up\\x", "-rf", "Evil\n/song",
                               "\xff\xfe\xc3", std::string(251, 'n')};
  WorkerProcess worker;
  int number = 60;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string mp3 = MakeMp3(folder + "/" + name + ".mp3", 0.3);
    const std::string wav = folder + "/" + name + ".wav";
    auto expected = tree();
    PostJobWithFiles(number, "decode", {mp3, wav});
    ASSERT_TRUE(JobEnds(number++, "decode")) << ReadSlot(kStatusSlot);
    auto after = tree();
    ASSERT_TRUE(after.contains(wav)) << "the named target is written";
    EXPECT_EQ(after[wav].substr(0, 4), "RIFF");
    after.erase(wav);
    EXPECT_TRUE(after == expected) << "no other file changes";
  }
}

TEST_F(WorkerProcessTest, GrabWavJobReadsTracksOfADiscImage) {
  const std::string bin = ReadFile(UseCdImage());
  const std::string one = Root() + "/media/g1.wav", two = Root() + "/media/g2.wav";
  WorkerProcess worker;
  PostJobWithFiles(4, "grabwav", {"D:/Track02.cda", two, "D:/Track01.cda", one});
  ASSERT_TRUE(JobEnds(4, "grab")) << ReadSlot(kStatusSlot);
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
  ExpectRisingToTheEnd(PlayToTheEnd(5));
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
  })) << ReadSlot(kStatusSlot);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_NEAR(Mp3LengthMs(aMp3), 2000, 100);
  EXPECT_NEAR(Mp3LengthMs(bMp3), 1000, 100);
}


// A file's bytes and modification time, to see whether anything wrote it again.
struct FileState {
  std::string bytes;
  fs::file_time_type written;
  bool operator==(const FileState&) const = default;
};
FileState StateOf(const std::string& path) {
  std::error_code error;
  return {ReadFile(path), fs::last_write_time(path, error)};
}

// Waits until the worker of pid writes its status and then rests: it has had every chance to
// take the job in the slot, and a job it took shows in its status.
bool SettledUnder(pid_t pid) {
  return WaitUntil([pid] { return Status().processId == std::to_string(pid); }) && WorkerRests();
}

// A worker killed after it took a job (finished or midway) leaves that job in the slot: the
// worker started next must not run it again, since that would redo (and undo) its files.
TEST_F(WorkerProcessTest, AJobTakenByAKilledWorkerIsNotRunAgainByTheNext) {
  const std::string mp3 = MakeMp3(Root() + "/media/once.mp3", 2.0);
  const std::string wav = Root() + "/media/once.wav";
  const std::string song = MakeWav("once-song.wav", 30.0);
  const struct {
    const char* moment;
    std::function<void()> post;
    std::function<bool()> reached;
    const char* word;
  } cases[] = {
      {"a decode that has finished", [&] { PostJobWithFiles(30, "decode", {mp3, wav}); },
       [] { return JobEnds(30, "decode"); }, "decode"},
      {"a song midway", [&] { PostPlay(31, song); },
       [] { return WaitUntil([] { return Status().jobNumber == 31 && Status().progress > 50; }); },
       "play"},
      {"a decode just taken", [&] { PostJobWithFiles(32, "decode", {mp3, wav}); },
       [] { return WaitUntil([] { return Status().jobNumber == 32; }); }, "decode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    fs::remove(wav);
    auto first = std::make_unique<WorkerProcess>();
    c.post();
    ASSERT_TRUE(c.reached()) << ReadSlot(kStatusSlot);
    ::kill(first->Pid(), SIGKILL);
    first->WaitExit();
    first.reset();
    const FileState left = StateOf(wav);

    WorkerProcess next;
    ASSERT_TRUE(SettledUnder(next.Pid()));
    EXPECT_NE(Status().word, c.word) << ReadSlot(kStatusSlot);
    EXPECT_EQ(Status().jobNumber, 0);
    EXPECT_TRUE(StateOf(wav) == left);
  }
}

// A job posted while no worker ran was never taken: the worker that starts then runs it.
TEST_F(WorkerProcessTest, AJobPostedWhileNoWorkerRanIsRunByTheNext) {
  const std::string mp3 = MakeMp3(Root() + "/media/waiting.mp3", 1.0);
  const std::string wav = Root() + "/media/waiting.wav";
  fs::remove(wav);
  {
    WorkerProcess earlier;  // takes one job, then is killed
    PostPlay(33, MakeWav("earlier.wav", 10.0));
    ASSERT_TRUE(WaitUntil([] { return Status().jobNumber == 33; }));
    ::kill(earlier.Pid(), SIGKILL);
    earlier.WaitExit();
  }
  PostJobWithFiles(34, "decode", {mp3, wav});
  WorkerProcess next;
  EXPECT_TRUE(JobEnds(34, "decode")) << ReadSlot(kStatusSlot);
  EXPECT_GT(ReadFile(wav).size(), 44u);
}

// The worker's private temp folder: the one folder under TMPDIR that was not there before.
std::string NewTempFolder(const std::set<std::string>& before) {
  for (const auto& entry : fs::directory_iterator(Root() + "/tmp"))
    if (!before.contains(entry.path().string())) return entry.path().string();
  return {};
}

// Workers killed at several moments leave their temp folder (with a grabbed track in it), a
// killed burn server its socket and a killed last member its channel: the next worker removes
// them, and leaves alone what a living process holds or what it cannot judge.
TEST_F(WorkerProcessTest, WhatKilledProcessesLeftIsRemovedByTheNextWorker) {
  UseCdImage();
  const std::string held = platform::Places::Get().PrivateTempFolder();  // this process lives
  ASSERT_FALSE(held.empty());
  const std::string unjudged = Root() + "/tmp/tunegarden-byhand";  // has no owner lock
  fs::create_directories(unjudged);

  const struct {
    const char* moment;
    std::function<bool()> reach;
  } moments[] = {
      {"idle", [] { return WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }); }},
      {"playing a CD track", [] {
         jobs::JobTextBuilder job(40);
         job.Add("command", "play");
         job.Add("analog", "0");
         job.AddFile(0, "D:/Track02.cda");
         PostJob(job.Close());
         return WaitUntil([] { return Status().jobNumber == 40 && Status().progress > 0; });
       }},
  };
  std::vector<std::string> left;
  for (const auto& m : moments) {
    SCOPED_TRACE(m.moment);
    std::set<std::string> before;
    for (const auto& entry : fs::directory_iterator(Root() + "/tmp")) before.insert(entry.path().string());
    Kom().KomSetString("", kStatusSlot);
    WorkerProcess worker;
    ASSERT_TRUE(m.reach()) << ReadSlot(kStatusSlot);
    const std::string folder = NewTempFolder(before);
    ASSERT_FALSE(folder.empty());
    ::kill(worker.Pid(), SIGKILL);
    worker.WaitExit();
    ASSERT_TRUE(fs::exists(folder));
    left.push_back(folder);
  }

  const std::string channel = "tg-left-" + std::to_string(::getpid());
  const std::string shared = std::getenv("TUNEGARDEN_KOM_NAME");
  ::setenv("TUNEGARDEN_KOM_NAME", channel.c_str(), 1);
  auto alone = std::make_unique<WorkerProcess>();  // the only member of its channel
  ::setenv("TUNEGARDEN_KOM_NAME", shared.c_str(), 1);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists("/dev/shm/" + channel); }));
  ::kill(alone->Pid(), SIGKILL);
  alone->WaitExit();
  alone.reset();
  ASSERT_TRUE(fs::exists("/dev/shm/" + channel));

  const std::string socket = platform::Places::Get().RuntimeFolder() + "/ZRT_AX_Burn.Iso_Burn";
  fs::remove(socket);
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  ASSERT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fd.Reset();  // as a killed server leaves it: nobody listens

  WorkerProcess next;
  ASSERT_TRUE(SettledUnder(next.Pid()));
  for (const std::string& folder : left) EXPECT_FALSE(fs::exists(folder)) << folder;
  EXPECT_FALSE(fs::exists("/dev/shm/" + channel));
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(unjudged));
}

// The names in the media folder that are working files of job outputs.
std::vector<std::string> WorkingFilesIn(const std::string& folder) {
  std::vector<std::string> working;
  for (const auto& e : fs::directory_iterator(folder))
    if (platform::IsWorkingName(e.path().filename())) working.push_back(e.path().filename());
  return working;
}

// Follows job number to its end; every status of it that reports an error must be its last
// (the progress dialog closes at the first). Gives the error the job ended with.
int JobError(int number, const char* word, int timeoutMs = kGuardMs) {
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

// What the worker listed for job number's box: each output not written and each source not
// read, with the system's reason.
using Failures = std::vector<jobs::WriteFailure>;
Failures FailuresOf(int number) {
  const std::string list = platform::Places::Get().StateFolder() + "/" + jobs::kWriteFailuresName;
  return jobs::ReadWriteFailures(ReadFile(list), number);
}

// Is the WAV file whole: its header counts every byte after it, and there are at least ms of it?
bool WholeWav(const std::string& path, int ms) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() < 44) return false;
  uint32_t dataSize = 0;
  std::memcpy(&dataSize, bytes.data() + 40, 4);
  return dataSize == bytes.size() - 44 && dataSize >= uint64_t(ms) * 176 * 98 / 100;
}

// Killed at several moments of an encode, a decode and grabs, the worker never leaves a file under
// the target's name that is not whole; the next worker removes the working file it was writing.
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
      {"grabmp3", "D:/Track01.cda", folder + "/track.mp3",
       [](const std::string& p) { return std::abs(Mp3LengthMs(p) - 60000) < 200; }},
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
      })) << kind.command;
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ::kill(worker->Pid(), SIGKILL);
      worker->WaitExit();
      if (!fs::exists(kind.target)) ++killedMidway;
      if (fs::exists(kind.target)) EXPECT_TRUE(kind.whole(kind.target)) << kind.command << " " << delayMs;

      // The main program takes the job back when its worker is lost (the slot is blank).
      Kom().KomSetString("", kJobSlot);
      Kom().KomSetString("", kStatusSlot);
      WorkerProcess next;
      ASSERT_TRUE(WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }));
      EXPECT_TRUE(WorkingFilesIn(folder).empty()) << kind.command << " " << delayMs;
      next.WaitExit(0);
    }
  }
  EXPECT_GE(killedMidway, 4);  // most kills met the job under way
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
  // Each box names the output with the system's reason; a grab to MP3 reads its tracks into
  // the worker's temporary folder first, which is then what is full.
  const std::string tooLarge = std::strerror(EFBIG);
  PostJobWithFiles(40, "decode", {mp3, folder + "/d.wav"});
  EXPECT_EQ(JobError(40, "decode"), 10);
  EXPECT_EQ(FailuresOf(40), (Failures{{folder + "/d.wav", tooLarge}}));
  PostJobWithSpeed(41, "encode", {wav, folder + "/e.mp3"});
  EXPECT_EQ(JobError(41, "encode"), 10);
  EXPECT_EQ(FailuresOf(41), (Failures{{folder + "/e.mp3", tooLarge}}));
  // A WAV not in CD format is decoded into the temporary folder first, which is then full.
  const std::string mono = Root() + "/media/full-mono.wav";
  fixtures::WriteFile(mono, fixtures::WavBytes(fixtures::Tone(22050 * 4, 1, 22050), 22050, 1, 16));
  PostJobWithSpeed(42, "encode", {mono, folder + "/m.mp3"});
  EXPECT_EQ(JobError(42, "encode"), 10);
  const Failures decoded = FailuresOf(42);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].path, folder + "/m.mp3");
  EXPECT_TRUE(std::regex_match(decoded[0].reason,
                               std::regex("the temporary folder " + Root() + "/tmp/.+: " + tooLarge)))
      << decoded[0].reason;
  PostJobWithSpeed(44, "grabwav", {"D:/Track02.cda", folder + "/g.wav"});
  EXPECT_EQ(JobError(44, "grab"), 10);
  EXPECT_EQ(FailuresOf(44), (Failures{{folder + "/g.wav", tooLarge}}));
  PostJobWithSpeed(45, "grabmp3", {"D:/Track02.cda", folder + "/g.mp3"});
  EXPECT_EQ(JobError(45, "grab"), 10);
  const Failures grabbed = FailuresOf(45);
  ASSERT_EQ(grabbed.size(), 1u);
  EXPECT_EQ(grabbed[0].path, folder + "/g.mp3");
  EXPECT_TRUE(std::regex_match(grabbed[0].reason,
                               std::regex("the temporary folder " + Root() + "/tmp/.+: " + tooLarge)))
      << grabbed[0].reason;
  EXPECT_TRUE(fs::is_empty(folder));
}

// Songs and a disc image on a disk with a bad spot (a stick or share that fails a read): the
// song or track is reported as not read, with the disk's reason, never made short; the older
// file under its target stays; the worker lives on, and the other pairs are made whole.
TEST_F(WorkerProcessTest, ASourceThatFailsToBeReadIsReportedAndNeverMadeShort) {
  constexpr long long kBadSpot = 200000;
  platform::fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, Root() + "/media", {.readFailsAt = kBadSpot});
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const std::string folder = Root() + "/media/unread";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The sources on the disk, made past it; their good twins off it.
  const std::string badMp3 = disk.Path() + "/bad.mp3", badWav = disk.Path() + "/bad.wav";
  fs::copy_file(MakeMp3(Root() + "/media/unread-src.mp3", 20.0), disk.Backing() + "/bad.mp3");
  fs::copy_file(MakeWav("unread-src.wav", 20.0), disk.Backing() + "/bad.wav");
  const std::string goodMp3 = MakeMp3(Root() + "/media/unread-good.mp3", 1.0);
  const std::string goodWav = MakeWav("unread-good.wav", 1.0);
  // Track 1 holds the bad spot; track 2 lies past it.
  const int64_t spotSector = kBadSpot / fixtures::kSectorBytes;
  fixtures::WriteCdImage(disk.Backing(), "spotted", {spotSector + 75, 150});
  ::setenv("TUNEGARDEN_CD_IMAGES", (disk.Path() + "/spotted.cue").c_str(), 1);
  const std::string track2 = ReadFile(disk.Backing() + "/spotted.bin").substr(size_t(spotSector + 75) * fixtures::kSectorBytes);
  for (const char* older : {"bad.wav", "bad.mp3", "t1.wav"})
    std::ofstream(folder + "/" + older) << "an older file";

  WorkerProcess worker;
  const std::string unread = std::strerror(EIO);
  PostJobWithFiles(80, "decode", {badMp3, folder + "/bad.wav", goodMp3, folder + "/good.wav"});
  EXPECT_EQ(JobError(80, "decode"), 11);
  EXPECT_EQ(FailuresOf(80), (Failures{{badMp3, unread}}));
  EXPECT_TRUE(WholeWav(folder + "/good.wav", 900));
  PostJobWithSpeed(81, "encode", {badWav, folder + "/bad.mp3", goodWav, folder + "/good.mp3"});
  EXPECT_EQ(JobError(81, "encode"), 11);
  EXPECT_EQ(FailuresOf(81), (Failures{{badWav, unread}}));
  EXPECT_NEAR(Mp3LengthMs(folder + "/good.mp3"), 1000, 100);
  PostJobWithSpeed(82, "grabwav", {"D:/Track01.cda", folder + "/t1.wav", "D:/Track02.cda", folder + "/t2.wav"});
  EXPECT_EQ(JobError(82, "grab"), 11);
  EXPECT_EQ(FailuresOf(82), (Failures{{"D:/Track01.cda", unread}}));
  EXPECT_TRUE(ReadFile(folder + "/t2.wav").substr(44) == track2);
  for (const char* older : {"bad.wav", "bad.mp3", "t1.wav"})
    EXPECT_EQ(ReadFile(folder + "/" + older), "an older file") << older;
  EXPECT_TRUE(WorkingFilesIn(folder).empty());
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
  EXPECT_EQ(JobError(42, "encode"), 11);
  EXPECT_NEAR(Mp3LengthMs(folder + "/a-out.mp3"), 1000, 100);
  EXPECT_NEAR(Mp3LengthMs(folder + "/b-out.mp3"), 1000, 100);
  PostJobWithFiles(43, "decode", {am, folder + "/a-out.wav", folder + "/empty.mp3", folder + "/e.wav",
                                  folder + "/garbage.mp3", folder + "/g.wav", bm, folder + "/b-out.wav"});
  EXPECT_EQ(JobError(43, "decode"), 11);
  EXPECT_TRUE(WholeWav(folder + "/a-out.wav", 1000));
  EXPECT_TRUE(WholeWav(folder + "/b-out.wav", 1000));
  for (const char* none : {"e.mp3", "g.mp3", "e.wav", "g.wav"})
    EXPECT_FALSE(fs::exists(folder + "/" + none)) << none;
  EXPECT_TRUE(WorkingFilesIn(folder).empty());
}

// Runs a program with an argument vector and gives what it wrote to standard output.
std::string ProgramOutput(std::vector<std::string> argv) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return "";
  platform::UniqueFd readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 1);
  pid_t pid = -1;
  const bool started = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  writeEnd.Reset();  // the child's copy alone keeps the pipe open, so its end ends the read
  std::string text;
  char buffer[4096];
  for (ssize_t n; started && (n = ::read(readEnd.Get(), buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  if (started) ::waitpid(pid, nullptr, 0);
  return text;
}

// A decode gives the very file `mpg123 -w` gives, header and samples, for an MP3 with an ID3v2
// tag and an encoder-delay header (the delay dropped) and for a bare one (the delay kept); the
// song is no whole number of 160 ms decode steps long.
TEST_F(WorkerProcessTest, DecodeJobWritesExactlyTheSamplesMpg123Writes) {
  const std::string source = MakeWav("odd.wav", 1.5);
  const std::string tagged = Root() + "/media/tagged.mp3", bare = Root() + "/media/bare.mp3";
  ProgramOutput({"lame", "--quiet", "--add-id3v2", "--tt", "Odd", source, tagged});
  ProgramOutput({"lame", "--quiet", "-t", source, bare});
  ASSERT_EQ(ReadFile(tagged).substr(0, 3), "ID3");
  ASSERT_NE(ReadFile(bare).substr(0, 3), "ID3");
  WorkerProcess worker;
  const std::string taggedWav = Root() + "/media/tagged.wav", bareWav = Root() + "/media/bare.wav";
  PostJobWithFiles(30, "decode", {tagged, taggedWav, bare, bareWav});
  ASSERT_TRUE(JobEnds(30, "decode")) << ReadSlot(kStatusSlot);
  for (const auto& [mp3, wav] : {std::pair{tagged, taggedWav}, {bare, bareWav}}) {
    const std::string reference = Root() + "/media/reference.wav";
    fs::remove(reference);
    ProgramOutput({"mpg123", "-q", "-w", reference, mp3});
    const std::string expected = ReadFile(reference), decoded = ReadFile(wav);
    ASSERT_GT(expected.size(), 44u) << mp3;
    EXPECT_NE((expected.size() - 44) % 28224, 0u) << "a song of whole steps shows nothing";
    EXPECT_EQ(decoded.size(), expected.size()) << mp3;
    EXPECT_TRUE(decoded == expected) << mp3;
  }
  EXPECT_EQ(ReadFile(taggedWav).size(), 44u + 66150 * 4) << "the encoder's delay and padding dropped";
}

// A disc image of tracks of these lengths in sectors as drive D:; for each track its WAV file as
// a drive reads it (header and samples).
std::vector<std::string> UseDisc(const std::string& name, const std::vector<int64_t>& sectors) {
  const std::string cue = fixtures::WriteCdImage(Root() + "/media", name, sectors);
  ::setenv("TUNEGARDEN_CD_IMAGES", cue.c_str(), 1);
  const std::string bin = ReadFile(cue.substr(0, cue.size() - 4) + ".bin");
  std::vector<std::string> wavs;
  int64_t first = 0;
  for (int64_t count : sectors) {
    const size_t bytes = size_t(count) * fixtures::kSectorBytes;
    wavs.push_back(platform::CdWavHeader(uint32_t(bytes)) +
                   bin.substr(size_t(first) * fixtures::kSectorBytes, bytes));
    first += count;
  }
  return wavs;
}

// A grab to MP3 of tracks 1 to count into folder (emptied first) as job number.
std::vector<std::string> PostGrabMp3(int number, const std::string& folder, int count) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> files, mp3s;
  for (int t = 1; t <= count; ++t) {
    mp3s.push_back(folder + "/" + std::to_string(t) + ".mp3");
    files.insert(files.end(), {"D:/Track0" + std::to_string(t) + ".cda", mp3s.back()});
  }
  PostJobWithSpeed(number, "grabmp3", files);
  return mp3s;
}

// The tracks a grab to MP3 keeps for its encoder, left in the worker's temporary folder.
std::vector<std::string> TracksKeptIn(const std::string& tempFolder) {
  std::vector<std::string> kept;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(tempFolder, error))
    if (e.path().filename().string().starts_with("zrt_track")) kept.push_back(e.path().filename());
  return kept;
}

// Five tracks encoded side by side: each MP3 is byte for byte what lame alone writes for the
// track with the worker's settings, and the job says 1000 only once every MP3 has its name.
TEST_F(WorkerProcessTest, GrabMp3MakesEachTrackAsLameAloneAndEndsOnceAllAreNamed) {
  const std::vector<std::string> tracks = UseDisc("five", {750, 600, 900, 451, 750});
  const std::string folder = Root() + "/media/five";
  const std::set<std::string> before = earlierTempFolders_;
  WorkerProcess worker;
  const std::vector<std::string> mp3s = PostGrabMp3(50, folder, 5);
  bool namedWhileRunning = false, endedEarly = false;
  ASSERT_TRUE(WaitUntil([&] {
    const jobs::StatusRecord s = Status();
    if (s.jobNumber != 50 || s.word != "grab") return false;
    const auto named = std::count_if(mp3s.begin(), mp3s.end(), [](const auto& m) { return fs::exists(m); });
    if (s.progress == 1000 && named < 5) endedEarly = true;
    if (s.progress < 1000 && named > 0) namedWhileRunning = true;
    return s.progress == 1000;
  })) << ReadSlot(kStatusSlot);
  EXPECT_FALSE(endedEarly);
  EXPECT_TRUE(namedWhileRunning) << "the job's last status should come after the first MP3";
  EXPECT_EQ(Status().error, 0);
  for (size_t t = 0; t < tracks.size(); ++t) {
    const std::string wav = folder + "/reference.wav", mp3 = folder + "/reference.mp3";
    std::ofstream(wav, std::ios::binary) << tracks[t];
    fs::remove(mp3);
    ProgramOutput({"lame", "--quiet", "--noreplaygain", "-b", "128", wav, mp3});
    ASSERT_GT(ReadFile(mp3).size(), 1000u);
    EXPECT_TRUE(ReadFile(mp3s[t]) == ReadFile(mp3)) << mp3s[t];
  }
  EXPECT_TRUE(WorkingFilesIn(folder).empty());
  EXPECT_EQ(TracksKeptIn(NewTempFolder(before)), std::vector<std::string>{});
}

// A stop or a new job while tracks are read and encoded stops every encoding: no MP3, no working file
// and no kept track stays, and the new job runs.
TEST_F(WorkerProcessTest, AGrabToMp3StoppedOrReplacedMidwayLeavesNoMp3PartOrTrack) {
  UseDisc("long3", {9000, 9000, 9000});  // two minutes each
  const std::string folder = Root() + "/media/cancel", other = Root() + "/media/cancel-new.wav";
  const struct {
    const char* name;
    std::function<void()> post;
    int number;
    const char* word;
  } cases[] = {
      {"stop", [] { PostCommand(52, "stop"); }, 52, "stop"},
      {"a new job", [&] { PostJobWithSpeed(54, "grabwav", {"D:/Track02.cda", other}); }, 54, "grab"},
  };
  int number = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> before;
    for (const auto& entry : fs::directory_iterator(Root() + "/tmp")) before.insert(entry.path().string());
    WorkerProcess worker;
    PostGrabMp3(number++, folder, 3);
    // Midway: an encoding is writing its working file.
    ASSERT_TRUE(WaitUntil([&] { return !WorkingFilesIn(folder).empty(); })) << ReadSlot(kStatusSlot);
    c.post();
    ASSERT_TRUE(WaitUntil([&] { return Status().jobNumber == c.number && Status().word == c.word; }))
        << ReadSlot(kStatusSlot);
    if (c.number == 54) {
      ASSERT_TRUE(JobEnds(54, "grab")) << ReadSlot(kStatusSlot);
      EXPECT_TRUE(WholeWav(other, 120000));
    }
    // Nothing may come back, however long the worker took to let go of the job.
    ASSERT_TRUE(WorkerRests()) << ReadSlot(kStatusSlot);
    EXPECT_TRUE(fs::is_empty(folder)) << WorkingFilesIn(folder).size();
    EXPECT_EQ(TracksKeptIn(NewTempFolder(before)), std::vector<std::string>{});
  }
}

// A track that cannot be read, or whose MP3 cannot be written, is reported when the job ends;
// the other tracks are made.
TEST_F(WorkerProcessTest, AGrabToMp3ReportsAFailedTrackAndMakesTheOthers) {
  UseDisc("three", {300, 300, 300});
  const std::string folder = Root() + "/media/fails";
  const struct {
    const char* name;
    std::string source, target;
    int error;
  } cases[] = {
      {"a track the disc lacks", "D:/Track09.cda", folder + "/9.mp3", 11},
      {"an MP3 in a folder that is not there", "D:/Track02.cda", folder + "/none/2.mp3", 10},
  };
  WorkerProcess worker;
  int number = 70;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    PostJobWithSpeed(number, "grabmp3", {"D:/Track01.cda", folder + "/1.mp3", c.source, c.target,
                                         "D:/Track03.cda", folder + "/3.mp3"});
    EXPECT_EQ(JobError(number++, "grab"), c.error);
    EXPECT_NEAR(Mp3LengthMs(folder + "/1.mp3"), 4000, 100);
    EXPECT_NEAR(Mp3LengthMs(folder + "/3.mp3"), 4000, 100);
    EXPECT_FALSE(fs::exists(c.target));
    EXPECT_TRUE(WorkingFilesIn(folder).empty());
  }
}

// An MP3 of a grab that its disk fails to store (a write that fails with EIO): the box gives
// the disk's reason, not a guess, and the other track's MP3 is made.
TEST_F(WorkerProcessTest, AGrabToMp3NamesTheReasonItsDiskGave) {
  UseDisc("stored", {10 * 75, 75});
  platform::fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, Root() + "/media", {.writeFailsAt = 100000});
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const std::string big = disk.Path() + "/big.mp3", small = disk.Path() + "/small.mp3";
  WorkerProcess worker;
  PostJobWithSpeed(90, "grabmp3", {"D:/Track01.cda", big, "D:/Track02.cda", small});
  EXPECT_EQ(JobError(90, "grab"), 10);
  EXPECT_EQ(FailuresOf(90), (Failures{{big, std::strerror(EIO)}}));
  EXPECT_FALSE(fs::exists(big));
  EXPECT_NEAR(Mp3LengthMs(small), 1000, 100);
}

// A tmpfs of a fixed size, mounted while the object lives; Mounted() is false where mounting is
// not allowed.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, long bytes) : folder_(folder) {
    fs::create_directories(folder_);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tunegarden-test", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// A worker whose temporary folder lies in tempParent.
std::unique_ptr<WorkerProcess> WorkerWithTempIn(const std::string& tempParent) {
  const std::string saved = std::getenv("TMPDIR");
  ::setenv("TMPDIR", tempParent.c_str(), 1);
  auto worker = std::make_unique<WorkerProcess>();
  ::setenv("TMPDIR", saved.c_str(), 1);
  return worker;
}

// The MP3s of a grab onto a disk that fills up, with the tracks read into the worker's temporary
// folder on the same disk: four 30 s tracks fit one after another, a 60 s one cannot even be
// read, and a 10 s one fits beside the four. What grabbing one track at a time keeps is kept;
// the track that did not fit is reported, and no working file or track file stays.
TEST_F(WorkerProcessTest, AGrabToMp3OntoAFillingDiskKeepsWhatOneTrackAtATimeWould) {
  const int64_t s30 = 30 * 75, s60 = 60 * 75, s10 = 10 * 75;
  UseDisc("filling", {s30, s30, s30, s30, s60, s10});
  const std::string disk = Root() + "/media/small";
  // One 30 s track's WAV is 5.29 MB and its MP3 0.48 MB: the fourth needs 7.22 MB, a fifth
  // would need 7.70 MB.
  SmallDisk small(disk, 7450000);
  if (!small.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root (CAP_SYS_ADMIN) here";
  fs::create_directories(disk + "/tmp");
  const auto worker = WorkerWithTempIn(disk + "/tmp");
  const std::string folder = disk + "/out";
  const std::vector<std::string> mp3s = PostGrabMp3(80, folder, 6);
  EXPECT_EQ(JobError(80, "grab"), kErrorWriteFailed);
  const long lengths[] = {30000, 30000, 30000, 30000, -1, 10000};
  for (size_t t = 0; t < mp3s.size(); ++t) {
    if (lengths[t] < 0) EXPECT_FALSE(fs::exists(mp3s[t])) << mp3s[t];
    else EXPECT_NEAR(Mp3LengthMs(mp3s[t]), lengths[t], 100) << mp3s[t];
  }
  EXPECT_TRUE(WorkingFilesIn(folder).empty());
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(disk + "/tmp"))
    if (e.is_regular_file() && fs::file_size(e.path()) > 0) left.push_back(e.path());
  EXPECT_EQ(left, std::vector<std::string>{});
}

// The worker's nice value (that of its main thread).
int NiceOf(pid_t pid) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid)); }

// An encode and a grab to MP3 run at a lower nice value than the worker's own and return to it
// at their end; a worker without the right to it (no CAP_SYS_NICE, RLIMIT_NICE 0) makes the
// same MP3 at its own.
TEST_F(WorkerProcessTest, EncodeAndGrabToMp3RunAtAHigherPriorityWhereAllowed) {
  UseDisc("priority", {1500});
  const std::string wav = MakeWav("priority.wav", 20.0);
  const std::string folder = Root() + "/media/priority";
  const struct {
    const char* name;
    std::vector<std::string> launcher;
    bool raised;
  } runs[] = {
      {"allowed", {}, true},
      {"refused", {"/usr/bin/setpriv", "--inh-caps=-sys_nice", "--bounding-set=-sys_nice", "--"}, false},
  };
  if (::geteuid() != 0) GTEST_SKIP() << "lowering a nice value needs root (CAP_SYS_NICE) here";
  std::map<std::string, std::string> made;  // each job's MP3 in the allowed run
  int number = 90;
  for (const auto& run : runs) {
    WorkerProcess worker({}, false, RLIM_INFINITY, run.launcher);
    ASSERT_TRUE(WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }));
    const int normal = NiceOf(worker.Pid());
    for (const char* command : {"encode", "grabmp3"}) {
      SCOPED_TRACE(std::string(run.name) + " " + command);
      fs::remove_all(folder);
      fs::create_directories(folder);
      const std::string mp3 = folder + "/out.mp3";
      const bool encode = std::string(command) == "encode";
      PostJobWithSpeed(number, command, {encode ? wav : "D:/Track01.cda", mp3});
      const char* word = encode ? "encode" : "grab";
      int lowest = normal;
      ASSERT_TRUE(WaitUntil([&] {
        const jobs::StatusRecord s = Status();
        if (s.jobNumber == number && s.word == word && s.progress < 1000)
          lowest = std::min(lowest, NiceOf(worker.Pid()));
        return s.jobNumber == number && s.word == word && s.progress == 1000;
      })) << ReadSlot(kStatusSlot);
      EXPECT_EQ(lowest, run.raised ? std::max(-20, normal - 10) : normal);
      EXPECT_EQ(NiceOf(worker.Pid()), normal) << "back at the job's end";
      EXPECT_EQ(Status().error, 0);
      if (run.raised) made[command] = ReadFile(mp3);
      else EXPECT_TRUE(ReadFile(mp3) == made[command]) << "the same MP3";
      EXPECT_GT(ReadFile(mp3).size(), 1000u);
      ++number;
    }
  }
}

// The writers and drives of a burn test, named in the environment the worker inherits.
class BurnProcessTest : public WorkerProcessTest {
 protected:
  void TearDown() override {
    for (const char* name : {"TUNEGARDEN_BURN_DRIVE", "TUNEGARDEN_CD_WRITER_IMAGE", "TUNEGARDEN_CD_IMAGES"})
      ::unsetenv(name);
    WorkerProcessTest::TearDown();
  }
  std::string Media(const std::string& name) {
    fs::remove(Root() + "/media/" + name);
    return Root() + "/media/" + name;
  }
  // Waits for the job's end and gives its error code.
  int BurnEnds(int number, const char* word) {
    EXPECT_TRUE(JobEnds(number, word)) << ReadSlot(kStatusSlot);
    return Status().error;
  }

 public:
  // The main program's job for an audio CD of these files.
  static void PostAudioCd(int number, const std::vector<std::string>& files) {
    jobs::JobTextBuilder job(number);
    for (auto [key, value] : {std::pair{"command", "write"}, {"speed", "99"}, {"iso", "0"}})
      job.Add(key, value);
    for (size_t i = 0; i < files.size(); ++i) job.AddFile(static_cast<int>(i), files[i]);
    PostJob(job.Close());
  }
  // As the main program prepares a data CD: staging emptied, and a burn list that copies one
  // new song (of name) there as Rock/song.wav.
  static void ListOneSong(const std::string& staging, const std::string& name) {
    fs::remove_all(staging);
    fs::create_directories(staging + "/Rock");
    const std::string song = MakeWav(name, 0.5);
    std::ofstream(platform::Places::Get().StateFolder() + "/burnfertig.tmp", std::ios::binary)
        << song << "\r\n" << staging << "/Rock/song.wav\r\n";
  }
  // The main program's job for a data CD of the staging folder.
  static void PostDataCd(int number, const std::string& staging, const char* speed = "0") {
    jobs::JobTextBuilder job(number);
    for (auto [key, value] : {std::pair{"command", "write"}, {"speed", speed}, {"iso", "1"},
                              {"dir", "1"}, {"volume", "MP3 CDROM"}})
      job.Add(key, value);
    job.AddFile(0, staging);
    PostJob(job.Close());
  }
  // The files of an ISO image with their sizes, as xorriso finds them; without their times,
  // which a disc written a minute later shows otherwise.
  static std::string Tree(const std::string& image) {
    static const std::regex time(R"([A-Z][a-z]{2} +[0-9]{1,2} +([0-9]{2}:[0-9]{2}|[0-9]{4}) ')");
    return std::regex_replace(
        ProgramOutput({"xorriso", "-indev", image, "-find", "/", "-exec", "lsdl"}), time, "'");
  }
};

// A data CD of the staging folder, through the ISO server onto a libburn file pseudo-drive; then
// that disc, as a disc image in drive D, copied onto another.
TEST_F(BurnProcessTest, DataCdThroughTheIsoServerAndItsCopy) {
  const std::string image = Media("data.iso");
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + image).c_str(), 1);
  const std::string staging = Root() + "/media/staging";
  ListOneSong(staging, "data-song.wav");
  const std::string song = Root() + "/media/data-song.wav";
  auto worker = std::make_unique<WorkerProcess>();
  PostDataCd(20, staging);
  EXPECT_EQ(BurnEnds(20, "write"), 0);
  // The server the worker ended leaves neither its socket nor its lock file behind.
  const std::string runtime = platform::Places::Get().RuntimeFolder();
  EXPECT_TRUE(WaitUntil([&] {
    return !fs::exists(isoburn::ClassSocketPath(runtime, kIsoServerProgId)) &&
           !fs::exists(platform::PresenceLock::LockPath(runtime, kIsoServerProgId));
  })) << "the ISO server's socket or lock file stayed";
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
  ASSERT_TRUE(JobEnds(22, "decode"));
  jobs::JobTextBuilder job(23);
  for (auto [key, value] : {std::pair{"command", "write"}, {"speed", "99"}, {"iso", "0"}})
    job.Add(key, value);
  job.AddFile(0, wav);
  job.AddFile(1, mp3);
  PostJob(job.Close());
  EXPECT_EQ(BurnEnds(23, "write"), 0);
  const std::string bin = ReadFile(Root() + "/media/audio.bin");
  const std::string one = ReadFile(wav).substr(44), two = ReadFile(decoded).substr(44);
  auto sectors = [](std::size_t bytes) { return (bytes + fixtures::kSectorBytes - 1) / fixtures::kSectorBytes; };
  const std::size_t firstSectors = sectors(one.size());
  ASSERT_EQ(bin.size(), (firstSectors + sectors(two.size())) * fixtures::kSectorBytes);
  EXPECT_TRUE(bin.substr(0, one.size()) == one);
  EXPECT_TRUE(bin.substr(firstSectors * fixtures::kSectorBytes, two.size()) == two);
  EXPECT_NE(ReadFile(cue).find("TRACK 02 AUDIO"), std::string::npos);
}

// A link put at the image's working BIN name while the disc is written (here: while its second
// track is decoded) is never written through: the burn fails with error 10, the file the link
// points at stays as it was and no disc takes its names.
TEST_F(BurnProcessTest, ALinkAtTheImagesWorkingNameFailsTheBurnAndLeavesItsTargetAlone) {
  const std::string cue = Media("linked.cue");
  ::setenv("TUNEGARDEN_CD_WRITER_IMAGE", cue.c_str(), 1);
  const std::string victim = Media("victim.txt");
  std::ofstream(victim) << "someone's";
  const std::string wav = MakeWav("linked1.wav", 1.0);
  const std::string mp3 = MakeMp3(Root() + "/media/linked2.mp3", 20.0);
  WorkerProcess worker;
  PostJobWithFiles(46, "write", {wav, mp3});
  const std::uintmax_t firstTrack = fs::file_size(wav) - 44;
  // The BIN's working file, once it holds the first track.
  const auto workingBin = [&]() -> std::string {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Root() + "/media", error))
      if (entry.path().filename().string().starts_with(".linked.bin.") &&
          fs::file_size(entry.path(), error) >= firstTrack && !error)
        return entry.path();
    return "";
  };
  platform::fakes::Eventually([&] { return !workingBin().empty(); });
  const std::string working = workingBin();
  ASSERT_FALSE(working.empty());
  ASSERT_FALSE(fs::exists(cue)) << "the disc was finished already";
  fs::remove(working);
  fs::create_symlink(victim, working);
  EXPECT_EQ(BurnEnds(46, "write"), 10);
  EXPECT_EQ(ReadFile(victim), "someone's");
  EXPECT_FALSE(fs::exists(cue));
  EXPECT_FALSE(fs::exists(Root() + "/media/linked.bin"));
  EXPECT_TRUE(fs::is_symlink(working)) << "what another user put there stays";
  fs::remove(working);
}

// A worker killed at several moments of an audio CD leaves nothing that looks like a disc, and
// the next worker writes the whole disc over what the killed one left. (The writer's own tests
// recreate what a kill between its finishing steps leaves.)
TEST_F(BurnProcessTest, AnAudioCdKilledMidwayIsWrittenWholeByTheNextWorker) {
  const std::string cue = Media("killed.cue"), bin = Media("killed.bin");
  ::setenv("TUNEGARDEN_CD_WRITER_IMAGE", cue.c_str(), 1);
  const std::vector<std::string> tracks = {MakeWav("k1.wav", 2.0), MakeWav("k2.wav", 2.0),
                                           MakeWav("k3.wav", 2.0)};
  std::string samples;  // 2 s are 150 whole sectors: the image is the samples one after another
  for (const std::string& track : tracks) samples += ReadFile(track).substr(44);
  const std::uintmax_t trackBytes = samples.size() / 3;
  // The image written so far, under whatever name the writer gives it while it writes.
  auto imageBytes = [&] {
    std::uintmax_t most = 0;
    for (const auto& entry : fs::directory_iterator(Root() + "/media"))
      if (entry.path().filename().string().find("killed.bin") != std::string::npos)
        most = std::max(most, entry.file_size());
    return most;
  };
  int number = 40;
  const std::pair<const char*, std::function<bool()>> moments[] = {
      {"as soon as the job shows", [&] { return Status().jobNumber == number && Status().word == "write"; }},
      {"with one track on the image", [&] { return imageBytes() >= trackBytes; }},
      {"with two tracks on the image", [&] { return imageBytes() >= 2 * trackBytes; }},
  };
  for (const auto& [moment, reached] : moments) {
    {
      WorkerProcess worker;
      PostJobWithFiles(number, "write", tracks);
      // Looked at every millisecond, so that the kill comes before the worker goes much further.
      platform::fakes::Eventually(reached);
      ::kill(worker.Pid(), SIGKILL);
      ASSERT_TRUE(reached()) << moment << ": " << ReadSlot(kStatusSlot);
      ASSERT_NE(worker.WaitExit(), -1);
    }
    ASSERT_FALSE(fs::exists(cue)) << moment << ": the disc was finished before the kill";
    EXPECT_FALSE(fs::exists(bin)) << moment << ": a BIN without its CUE looks like a disc";
    WorkerProcess next;
    PostJobWithFiles(++number, "write", tracks);
    EXPECT_EQ(BurnEnds(number, "write"), 0) << moment;
    EXPECT_TRUE(ReadFile(bin) == samples) << moment;
    EXPECT_NE(ReadFile(cue).find("TRACK 03 AUDIO"), std::string::npos) << moment;
    fs::remove(cue);
    fs::remove(bin);
    ++number;
  }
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

// Every kind of burn job, one after another in one worker: each writes its disc as it would as
// the first job of the session. Audio CDs go to the image writer, data CDs and copies to the
// libburn drive; each job has a blank disc put into its own writer, while the other writer
// keeps the disc it wrote last.
TEST_F(BurnProcessTest, BurnJobsOfEveryKindInAnyOrderInOneSession) {
  const std::string iso = Media("session.iso"), cue = Media("session.cue");
  const std::string bin = Media("session.bin");
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + iso).c_str(), 1);
  ::setenv("TUNEGARDEN_CD_WRITER_IMAGE", cue.c_str(), 1);
  const std::string source = Root() + "/media/session-source";
  fs::remove_all(source);
  fs::create_directories(source + "/Jazz");
  std::ofstream(source + "/Jazz/tune.mp3", std::ios::binary) << std::string(5000, 't');
  const std::string sourceIso = Media("session-source.iso");
  ProgramOutput({"xorriso", "-outdev", "stdio:" + sourceIso, "-map", source, "/"});
  ASSERT_TRUE(fs::exists(sourceIso));
  const std::string disc =
      fixtures::WriteDataCdImage(Root() + "/media", "session-disc", ReadFile(sourceIso));
  ::setenv("TUNEGARDEN_CD_IMAGES", disc.c_str(), 1);
  const std::string staging = Root() + "/media/session-staging";
  const std::string song = MakeWav("session-song.wav", 0.5);
  const std::vector<std::string> tracks = {MakeWav("session-1.wav", 1.0),
                                           MakeWav("session-2.wav", 1.0)};
  std::string samples;  // 1 s is 75 whole sectors: the image is the samples one after another
  for (const std::string& track : tracks) samples += ReadFile(track).substr(44);

  WorkerProcess worker;
  int number = 60;
  const auto data = [&] {
    fs::remove(iso);
    fs::remove_all(staging);
    fs::create_directories(staging + "/Rock");
    std::ofstream(platform::Places::Get().StateFolder() + "/burnfertig.tmp", std::ios::binary)
        << song << "\r\n" << staging << "/Rock/song.wav\r\n";
    PostDataCd(number, staging);
    EXPECT_EQ(BurnEnds(number, "write"), 0);
    EXPECT_NE(Tree(iso).find("/Rock/song.wav"), std::string::npos) << Tree(iso);
  };
  const auto audio = [&] {
    fs::remove(cue);
    fs::remove(bin);
    jobs::JobTextBuilder job(number);
    for (auto [key, value] : {std::pair{"command", "write"}, {"speed", "99"}, {"iso", "0"}})
      job.Add(key, value);
    for (std::size_t i = 0; i < tracks.size(); ++i) job.AddFile(static_cast<int>(i), tracks[i]);
    PostJob(job.Close());
    EXPECT_EQ(BurnEnds(number, "write"), 0);
    EXPECT_TRUE(ReadFile(bin) == samples);
    EXPECT_NE(ReadFile(cue).find("TRACK 02 AUDIO"), std::string::npos);
  };
  const auto copy = [&] {
    fs::remove(iso);
    jobs::JobTextBuilder job(number);
    for (auto [key, value] :
         {std::pair{"speed", "0"}, {"quality", "0"}, {"iso", "0"}, {"command", "cdcopy"}})
      job.Add(key, value);
    PostJob(job.Close());
    EXPECT_EQ(BurnEnds(number, "cdcopy"), 0);
    EXPECT_NE(Tree(iso).find("/Jazz/tune.mp3"), std::string::npos) << Tree(iso);
  };
  const std::pair<const char*, std::function<void()>> jobs[] = {
      {"data", data}, {"audio", audio}, {"data after audio", data}, {"copy", copy},
      {"audio after copy", audio}, {"copy after audio", copy}, {"data after copy", data},
      {"audio after data", audio}};
  for (const auto& [label, run] : jobs) {
    SCOPED_TRACE(label);
    run();
    ++number;
  }
}

// A child of parent whose program name is name; -1 when there is none.
pid_t ChildNamed(pid_t parent, const std::string& name) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(" + name + ")") == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
      return static_cast<pid_t>(std::stoi(pid));
  }
  return -1;
}

// True while the process runs (a zombie has ended).
bool Alive(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// A worker killed while its burn server writes a data CD (into a FIFO drained slowly, so that
// the burn lasts): the server stops the burn and ends at once and leaves no verdict; the next
// worker's burn gets the writer and writes its disc whole.
TEST_F(BurnProcessTest, AWorkerKilledMidBurnTakesItsBurnWithIt) {
  const std::string fifo = Media("slow-writer.pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + fifo).c_str(), 1);
  ::setenv("TUNEGARDEN_CD_WRITER_IMAGE", Media("killed-burn.cue").c_str(), 1);  // the ready test
  const std::string staging = Root() + "/media/killed-burn-staging";
  fs::remove_all(staging);
  fs::create_directories(staging + "/Big");
  for (int i = 0; i < 4; ++i)
    std::ofstream(staging + "/Big/part" + std::to_string(i) + ".wav", std::ios::binary)
        << std::string(4 << 20, char('a' + i));
  const std::string verdict = platform::Places::Get().StateFolder() + "/burnfertig.tmp";
  fs::remove(verdict);
  // At the writer's own speed: only the drain holds the burn back.
  const auto burn = [&](int number) { PostDataCd(number, staging, "99"); };

  const std::string first = Media("killed-burn-first.iso");
  pid_t server = -1;
  std::size_t atKill = 0, after = 0;
  {
    fixtures::FifoDrain drain(fifo, first, 2 << 20);
    auto worker = std::make_unique<WorkerProcess>();
    burn(70);
    ASSERT_TRUE(WaitUntil([&] { return drain.Bytes() >= (3u << 20); }))
        << ReadSlot(kStatusSlot);
    server = ChildNamed(worker->Pid(), "iso_zrt");
    ASSERT_GT(server, 0);
    ::kill(worker->Pid(), SIGKILL);
    ASSERT_NE(worker->WaitExit(), -1);
    atKill = drain.Bytes();
    EXPECT_TRUE(WaitUntil([&] { return !Alive(server); }))
        << "the burn server outlived its worker";
    EXPECT_TRUE(WaitUntil([&] { return !drain.WriterOpen(); })) << "the burn went on";
    after = drain.Bytes();
  }
  if (Alive(server)) ::kill(server, SIGKILL);
  EXPECT_LT(after - atKill, 2u << 20) << "the old burn went on writing";
  EXPECT_FALSE(fs::exists(verdict)) << "a verdict for a job nobody follows any more";

  const std::string second = Media("killed-burn-second.iso");
  {
    fixtures::FifoDrain drain(fifo, second, 0);
    WorkerProcess next;
    burn(71);
    EXPECT_EQ(BurnEnds(71, "write"), 0);
  }
  const std::string tree = Tree(second);
  EXPECT_NE(tree.find("/Big/part3.wav"), std::string::npos) << tree;
  EXPECT_LT(fs::file_size(first), fs::file_size(second)) << "the old disc was finished";
}

// A burn server of the test's own, holding the class's presence so that the server the worker
// starts ends at once: it answers the creation and the process id as the real one would (naming
// the worker's own started server), then leaves the next call unanswered for as long as it lives.
class HeldIsoServer {
 public:
  HeldIsoServer()
      : presence_(platform::PresenceLock::TryAcquire(kIsoServerProgId)),
        path_(isoburn::ClassSocketPath(platform::Places::Get().RuntimeFolder(), kIsoServerProgId)),
        listening_(presence_ ? isoburn::ListenAt(path_) : -1) {}
  ~HeldIsoServer() {
    held_.reset();
    listening_.Reset();
    if (presence_) ::unlink(path_.c_str());
  }
  bool Ready() const { return listening_.Ok(); }

  // Serves worker's connections until one is inside a call past the process id; that call's
  // member, or empty when none came within timeoutMs.
  std::string HoldNextCall(pid_t worker, int timeoutMs) {
    std::string member;
    // The poll itself waits for the next connection: the wait needs no pause of its own.
    WaitUntil([&] {
      pollfd p{listening_.Get(), POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) return false;
      const int fd = ::accept4(listening_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return false;
      auto socket = std::make_unique<isoburn::LineSocket>(fd);
      member = Serve(*socket, worker);
      if (member.empty()) return false;  // the worker gave up this connection and tries again
      held_ = std::move(socket);
      return true;
    }, timeoutMs);
    return member;
  }

 private:
  static constexpr int kLineMs = kGuardMs;
  std::optional<isoburn::RpcRequest> NextCall(isoburn::LineSocket& socket) {
    std::string line;
    if (socket.ReadLine(line, kLineMs) != isoburn::LineSocket::Read::Line) return std::nullopt;
    return isoburn::DecodeRequest(line);
  }
  bool Answer(isoburn::LineSocket& socket, isoburn::RpcValue result) {
    isoburn::RpcResponse response;
    response.ok = true;
    response.result = std::move(result);
    return socket.WriteLine(isoburn::EncodeResponse(response));
  }
  std::string Serve(isoburn::LineSocket& socket, pid_t worker) {
    std::string line;
    if (socket.ReadLine(line, kLineMs) != isoburn::LineSocket::Read::Line ||
        !isoburn::DecodeCreate(line) || !Answer(socket, {}))
      return {};
    const auto id = NextCall(socket);
    if (!id || id->member != "AX_Exe_ID") return {};
    // The server the worker started has ended by now, or will; its process stays until reaped.
    pid_t started = -1;
    WaitUntil([&] { return (started = ChildNamed(worker, "iso_zrt")) > 0; }, kLineMs);
    if (started <= 0 || !Answer(socket, std::int32_t(started))) return {};
    const auto held = NextCall(socket);
    return held ? held->member : std::string();
  }

  std::unique_ptr<platform::PresenceLock> presence_;
  std::string path_;
  platform::UniqueFd listening_;
  std::unique_ptr<isoburn::LineSocket> held_;
};

// A burn server that stops answering leaves the worker waiting in a call: no tick runs, so the
// tick's watch on the main program cannot end it. When the program is gone the worker must end
// all the same, so that its presence does not keep the next program's worker from starting.
TEST_F(BurnProcessTest, AWorkerStuckInAJobEndsWhenItsProgramHasGone) {
  constexpr int kOwnerGoneExitCode = 4;  // the worker's code for an end by its last watch
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + Media("stuck.iso")).c_str(), 1);
  const std::string staging = Root() + "/media/stuck-staging";
  fs::create_directories(staging);
  WorkerProcess worker;
  ASSERT_TRUE(WaitUntil([] { return !ReadSlot(kStatusSlot).empty(); }));
  HeldIsoServer server;
  ASSERT_TRUE(server.Ready());
  jobs::JobTextBuilder job(26);
  for (auto [key, value] : {std::pair{"command", "write"}, {"speed", "0"}, {"iso", "1"}})
    job.Add(key, value);
  job.AddFile(0, staging);
  PostJob(job.Close());
  // The call has reached the server and waits for its answer: the worker is stuck in it.
  ASSERT_EQ(server.HoldNextCall(worker.Pid(), 60000), "IsoBurn_Init") << ReadSlot(kStatusSlot);

  mainProgram_.reset();
  EXPECT_EQ(worker.WaitExit(), kOwnerGoneExitCode);
}

// Burn lists that reach outside the staging folder, as a crafted file name once made the main
// program write one: the worker copies nothing of such a list, ends the job with error 11 and
// leaves every file outside as it was. A name that stays inside is staged whole.
TEST_F(BurnProcessTest, ABurnListNeverReachesOutsideItsStagingFolder) {
  const std::string image = Media("guarded.iso");
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + image).c_str(), 1);
  const std::string staging = Root() + "/media/guarded-staging";
  const std::string outside = Root() + "/media/outside";
  const std::string victim = outside + "/keep.wav";
  fs::remove_all(staging);
  fs::create_directories(staging + "/Mix");
  fs::create_directories(outside);
  std::ofstream(victim) << "the user's own";
  fs::create_directory_symlink(outside, staging + "/Mix/link");
  const std::string song = MakeWav("guarded-song.wav", 0.2);
  const std::string list = platform::Places::Get().StateFolder() + "/burnfertig.tmp";
  const std::string evil = "/Mix/Evil\n" + victim;  // a folder whose name ends in a line feed
  const std::pair<const char*, std::string> cases[] = {
      {"above the staging folder", song + "\r\n" + staging + "/../outside/keep.wav\r\n"},
      {"elsewhere", song + "\r\n" + victim + "\r\n"},
      {"split by a line feed", Root() + "/media" + evil + "\r\n" + staging + evil + "\r\n"},
      {"through a link inside", song + "\r\n" + staging + "/Mix/link/keep.wav\r\n"},
      {"after a good pair", song + "\r\n" + staging + "/Mix/ok.wav\r\n" + song + "\r\n" + victim +
                                "\r\n"},
  };
  WorkerProcess worker;
  auto burn = [&](int number, const std::optional<std::string>& pairs) {
    if (pairs) std::ofstream(list, std::ios::binary) << *pairs;
    PostDataCd(number, staging);
    return BurnEnds(number, "write");
  };
  int number = 40;
  for (const auto& [label, pairs] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(burn(number++, pairs), 11);
    EXPECT_TRUE(ReadFile(victim) == "the user's own") << "the file outside is untouched";
    EXPECT_FALSE(fs::exists(staging + "/Mix/ok.wav")) << "nothing of such a list is copied";
    EXPECT_FALSE(fs::exists(image));
    EXPECT_FALSE(fs::exists(list));
  }
  ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
  EXPECT_EQ(burn(number++, std::nullopt), 11) << "a FIFO in the list's place is not waited on";
  fs::remove(list);
  EXPECT_EQ(burn(number, song + "\r\n" + staging + "/Mix/..\\keep.wav\r\n"), 0);
  EXPECT_TRUE(ReadFile(staging + "/Mix/..\\keep.wav") == ReadFile(song));
  EXPECT_TRUE(ReadFile(victim) == "the user's own");
  EXPECT_NE(Tree(image).find("/Mix/..\\keep.wav"), std::string::npos) << Tree(image);
}

}  // namespace
}  // namespace zazodur

namespace zazodur {
namespace {

// --- Slow media: a USB 2 stick, a share over a thin line ---

// Files below folder reach the disk at writeKbps and are read at readKbps (0: no limit) in every
// worker started while this lives: the slow-media stand-in is preloaded into it.
class SlowMedia {
 public:
  SlowMedia(const std::string& folder, int writeKbps, int readKbps) {
    fs::create_directories(folder);
    ::setenv("LD_PRELOAD", TG_SLOW_IO_SHIM, 1);
    ::setenv("TG_SLOW_DIR", folder.c_str(), 1);
    ::setenv("TG_SLOW_WRITE_KBPS", std::to_string(writeKbps).c_str(), 1);
    ::setenv("TG_SLOW_READ_KBPS", std::to_string(readKbps).c_str(), 1);
  }
  ~SlowMedia() {
    for (const char* name : {"LD_PRELOAD", "TG_SLOW_DIR", "TG_SLOW_WRITE_KBPS", "TG_SLOW_READ_KBPS",
                             "TG_SLOW_EIO_AT", "TG_SLOW_SYNC_SIGNAL"})
      ::unsetenv(name);
  }
  // The disk's writeback fails at that byte of every file: the first wait for it reports EIO.
  void FailWritebackAt(long byte) { ::setenv("TG_SLOW_EIO_AT", std::to_string(byte).c_str(), 1); }
  // signal is made when a sync first waits for owed bytes.
  void SignalSync(const std::string& signal) { ::setenv("TG_SLOW_SYNC_SIGNAL", signal.c_str(), 1); }
};

// How a job went as the main program's watch sees it from its posting on: whether it ended, and
// the longest time the status text stood still meanwhile (a working worker's status moves
// several times a second).
struct Followed {
  bool ended = false;
  int longestStandMs = 0;
  int error = 0;
};
Followed FollowJob(int number, const char* word, int timeoutMs) {
  Followed f;
  std::string last = ReadSlot(kStatusSlot);
  Clock::time_point since = Clock::now();
  auto stood = [&] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
    f.longestStandMs = std::max<int>(f.longestStandMs, static_cast<int>(ms.count()));
  };
  f.ended = WaitUntil([&] {
    const std::string text = ReadSlot(kStatusSlot);
    if (text != last) {
      stood();
      last = text;
      since = Clock::now();
    }
    const jobs::StatusRecord s = jobs::ParseStatusText(text);
    f.error = s.error;
    return s.jobNumber == number && s.word == word && s.progress == 1000;
  }, timeoutMs);
  stood();
  return f;
}

// The program replaces a worker whose status stands for 45 s; in these tests a job's last sync
// or a copy on the slow medium would take over five seconds in one call, and the status must
// still move at least every two.
constexpr int kLongestStandMs = 2000;
// Only keeps a test from hanging: on a starved machine a minute's encode can take minutes.
constexpr int kFollowGuardMs = 300000;
constexpr int kSlowKbps = 2000;  // a 60 s CD-format WAV (10.6 MB) takes 5.3 s at this pace

TEST_F(WorkerProcessTest, ADecodeOntoASlowDiskKeepsItsStatusMovingToTheEnd) {
  const std::string folder = Root() + "/media/stick";
  fs::remove_all(folder);
  const std::string mp3 = MakeMp3(Root() + "/media/hour.mp3", 60.0);
  SlowMedia stick(folder, kSlowKbps, 0);
  WorkerProcess worker;
  PostJobWithFiles(70, "decode", {mp3, folder + "/hour.wav"});
  const Followed f = FollowJob(70, "decode", kFollowGuardMs);
  EXPECT_TRUE(f.ended) << ReadSlot(kStatusSlot);
  EXPECT_LT(f.longestStandMs, kLongestStandMs);
  EXPECT_EQ(f.error, 0);
  EXPECT_TRUE(WholeWav(folder + "/hour.wav", 60000));
  EXPECT_TRUE(WorkingFilesIn(folder).empty());
}

TEST_F(WorkerProcessTest, AGrabToWavOntoASlowDiskKeepsItsStatusMovingToTheEnd) {
  ::setenv("TUNEGARDEN_CD_IMAGES", fixtures::WriteCdImage(Root() + "/media", "hour", {4500}).c_str(), 1);
  const std::string folder = Root() + "/media/stick";
  fs::remove_all(folder);
  SlowMedia stick(folder, kSlowKbps, 0);
  WorkerProcess worker;
  PostJobWithSpeed(71, "grabwav", {"D:/Track01.cda", folder + "/t1.wav"});
  const Followed f = FollowJob(71, "grab", kFollowGuardMs);
  ::unsetenv("TUNEGARDEN_CD_IMAGES");
  EXPECT_TRUE(f.ended) << ReadSlot(kStatusSlot);
  EXPECT_LT(f.longestStandMs, kLongestStandMs);
  EXPECT_EQ(f.error, 0);
  EXPECT_TRUE(WholeWav(folder + "/t1.wav", 60000));
}

// Another user of a group-writable music folder swaps the working file being decoded for a link to a
// file of the decoding user's: the decoder goes on writing only into the file it made, the file
// behind the link stays as it was, and the job fails with a true error and no target.
// A disk whose writeback fails in the first megabyte of every file, as a loop device whose
// backing store is full: the writer's wait for that megabyte alone hears of it (a later sync
// answers 0, as Linux's does). The decode and the grab to WAV end with the write error and
// leave nothing under the target's name.
TEST_F(WorkerProcessTest, AWriteErrorInTheDisksWritebackFailsTheJobWithError10) {
  ::setenv("TUNEGARDEN_CD_IMAGES",
           fixtures::WriteCdImage(Root() + "/media", "failing", {20 * 75}).c_str(), 1);
  const std::string folder = Root() + "/media/failing";
  fs::remove_all(folder);
  const std::string mp3 = MakeMp3(Root() + "/media/twenty.mp3", 20.0);  // 3.5 MB of WAV
  SlowMedia disk(folder, 0, 0);
  disk.FailWritebackAt(500000);
  WorkerProcess worker;
  PostJobWithFiles(73, "decode", {mp3, folder + "/d.wav"});
  EXPECT_EQ(JobError(73, "decode"), kErrorWriteFailed);
  PostJobWithSpeed(74, "grabwav", {"D:/Track01.cda", folder + "/g.wav"});
  EXPECT_EQ(JobError(74, "grab"), kErrorWriteFailed);
  ::unsetenv("TUNEGARDEN_CD_IMAGES");
  EXPECT_TRUE(fs::is_empty(folder));
}

// In a shared folder (group-writable, no sticky bit) another user swaps a link to a file of the
// user's in for the grab's working name while its last sync waits on a slow stick: the link is
// neither given the track's name nor written through, and the track, whose file is no longer
// named anywhere, fails with the write error.
TEST_F(WorkerProcessTest, ALinkSwappedInDuringAGrabsLastSyncIsNeverPublished) {
  ::setenv("TUNEGARDEN_CD_IMAGES", fixtures::WriteCdImage(Root() + "/media", "short", {4 * 75}).c_str(), 1);
  const std::string folder = Root() + "/media/shared", signal = Root() + "/media/syncing";
  fs::remove_all(folder);
  fs::remove(signal);
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                              fs::perms::others_exec);
  const std::string precious = Root() + "/media/precious-notes.txt";
  std::ofstream(precious) << "my notes";
  SlowMedia stick(folder, 100, 0);  // the track's 705 kB take seven seconds to reach the disk
  stick.SignalSync(signal);
  WorkerProcess worker;
  PostJobWithSpeed(75, "grabwav", {"D:/Track01.cda", folder + "/t1.wav"});
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(signal); })) << ReadSlot(kStatusSlot);
  const std::vector<std::string> working = WorkingFilesIn(folder);
  ASSERT_EQ(working.size(), 1u);
  fs::remove(folder + "/" + working[0]);
  fs::create_symlink(precious, folder + "/" + working[0]);
  EXPECT_EQ(JobError(75, "grab"), kErrorWriteFailed);
  ::unsetenv("TUNEGARDEN_CD_IMAGES");
  EXPECT_TRUE(ReadFile(precious) == "my notes") << "written through the link";
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/t1.wav")))
      << "the link was given the track's name";
  EXPECT_TRUE(fs::is_symlink(folder + "/" + working[0])) << "what another user put there stays";
}

// Another worker's start-up clean-up runs while a grab to WAV writes onto a slow stick: the
// track's file is the one its working file holds locked, so the clean-up leaves it and the track is made
// whole.
TEST_F(WorkerProcessTest, ARunningGrabsWavIsLeftByAnotherWorkersCleanUp) {
  ::setenv("TUNEGARDEN_CD_IMAGES", fixtures::WriteCdImage(Root() + "/media", "guarded", {4500}).c_str(), 1);
  const std::string folder = Root() + "/media/guarded-grab";
  fs::remove_all(folder);
  SlowMedia stick(folder, kSlowKbps, 0);
  WorkerProcess worker;
  PostJobWithSpeed(76, "grabwav", {"D:/Track01.cda", folder + "/t1.wav"});
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::string> working = WorkingFilesIn(folder);
    return !working.empty() && fs::file_size(folder + "/" + working[0]) > (1 << 20);
  }));
  platform::RemoveAbandonedOutputs(platform::Places::Get().StateFolder() + "/writing");
  EXPECT_EQ(WorkingFilesIn(folder).size(), 1u) << "the running grab's file was taken";
  EXPECT_EQ(JobError(76, "grab"), 0);
  ::unsetenv("TUNEGARDEN_CD_IMAGES");
  EXPECT_TRUE(WholeWav(folder + "/t1.wav", 60000));
}

TEST_F(WorkerProcessTest, APartSwappedForALinkMidwayIsNeverWrittenThrough) {
  const std::string share = Root() + "/media/share", folder = Root() + "/media/shared-music";
  fs::remove_all(share);
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string precious = Root() + "/media/precious.txt";
  std::ofstream(precious) << "my notes";
  SlowMedia slow(share, 0, 40);  // the source is read for seconds
  const std::string mp3 = MakeMp3(share + "/song.mp3", 10.0);
  WorkerProcess worker;
  PostJobWithFiles(72, "decode", {mp3, folder + "/song.wav"});
  std::string workingFile;
  ASSERT_TRUE(WaitUntil([&] {
    const auto working = WorkingFilesIn(folder);
    if (working.empty() || fs::file_size(folder + "/" + working[0]) <= 44) return false;
    workingFile = folder + "/" + working[0];
    return true;
  }));
  fs::remove(workingFile);
  fs::create_symlink(precious, workingFile);
  EXPECT_EQ(JobError(72, "decode"), kErrorWriteFailed);
  EXPECT_TRUE(ReadFile(precious) == "my notes") << "written through the link";
  EXPECT_FALSE(fs::exists(folder + "/song.wav"));
  EXPECT_TRUE(fs::is_symlink(workingFile));
}

// A song staged for a data CD onto a disk whose writeback fails: the copy is synced before the
// burn would read it, so the failure is heard; nothing is burned and no copy stands staged.
TEST_F(BurnProcessTest, AStagedCopyThatCannotBeWrittenIsNeverBurned) {
  const std::string image = Media("failing-staging.iso");
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + image).c_str(), 1);
  const std::string staging = Root() + "/media/failing-staging";
  fs::remove_all(staging);
  fs::create_directories(staging + "/Mix");
  const std::string song = MakeWav("staged-song.wav", 5.0);
  std::ofstream(platform::Places::Get().StateFolder() + "/burnfertig.tmp", std::ios::binary)
      << song + "\r\n" + staging + "/Mix/song.wav\r\n";
  SlowMedia disk(staging, 0, 0);
  disk.FailWritebackAt(500000);
  WorkerProcess worker;
  PostDataCd(50, staging);
  EXPECT_EQ(BurnEnds(50, "write"), 11);
  EXPECT_FALSE(fs::exists(staging + "/Mix/song.wav"));
  EXPECT_FALSE(fs::exists(image));
}

// The song of an audio CD, and the folder of a data CD, on a slow read-only share: each is
// copied in chunks with the status moving between them, and the disc is written whole.
TEST_F(BurnProcessTest, CdsOfAWavOnASlowShareKeepTheirStatusMovingToTheEnd) {
  const std::string share = Root() + "/media/slowshare";
  fs::remove_all(share);
  fs::create_directories(share);
  const std::string wav = share + "/hour.wav";
  fs::rename(MakeWav("hour-share.wav", 60.0), wav);
  fs::permissions(share, fs::perms::owner_read | fs::perms::owner_exec);
  SlowMedia slow(share, 0, kSlowKbps);

  const std::string cue = Media("slow-audio.cue");
  ::setenv("TUNEGARDEN_CD_WRITER_IMAGE", cue.c_str(), 1);
  auto worker = std::make_unique<WorkerProcess>();
  jobs::JobTextBuilder audio(73);
  for (auto [key, value] : {std::pair{"command", "write"}, {"speed", "99"}, {"iso", "0"}})
    audio.Add(key, value);
  audio.AddFile(0, wav);
  PostJob(audio.Close());
  Followed f = FollowJob(73, "write", kFollowGuardMs);
  EXPECT_TRUE(f.ended) << ReadSlot(kStatusSlot);
  EXPECT_LT(f.longestStandMs, kLongestStandMs) << "audio CD";
  EXPECT_EQ(f.error, 0);
  EXPECT_TRUE(ReadFile(Root() + "/media/slow-audio.bin").substr(0, 1000) == ReadFile(wav).substr(44, 1000));

  const std::string image = Media("slow-data.iso");
  ::unsetenv("TUNEGARDEN_CD_WRITER_IMAGE");  // the image writer's disc is written
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + image).c_str(), 1);
  const std::string staging = Root() + "/media/slow-staging";
  fs::remove_all(staging);
  fs::create_directories(staging);
  std::ofstream(platform::Places::Get().StateFolder() + "/burnfertig.tmp", std::ios::binary)
      << wav << "\r\n" << staging << "/hour.wav\r\n";
  // One worker at a time: a new one that met the old one's lock would end at once.
  worker.reset();
  worker = std::make_unique<WorkerProcess>();
  jobs::JobTextBuilder job(74);
  for (auto [key, value] : {std::pair{"command", "write"}, {"speed", "0"}, {"iso", "1"},
                            {"dir", "1"}, {"volume", "MP3 CDROM"}})
    job.Add(key, value);
  job.AddFile(0, staging);
  PostJob(job.Close());
  f = FollowJob(74, "write", kFollowGuardMs);
  fs::permissions(share, fs::perms::owner_all);
  EXPECT_TRUE(f.ended) << ReadSlot(kStatusSlot);
  EXPECT_LT(f.longestStandMs, kLongestStandMs) << "data CD";
  EXPECT_EQ(f.error, 0);
  EXPECT_TRUE(ReadFile(staging + "/hour.wav") == ReadFile(wav));
}

// A job with one folder on a slow medium: what lies there before the job, the job's files, and
// whether what it made is whole.
struct SlowJob {
  const char* label;
  const char* command;
  const char* word;
  int writeKbps, readKbps;  // the medium's pace
  std::function<std::vector<std::string>(const std::string& slow)> prepare;
  std::function<bool(const std::string& slow)> whole;
};

// A song or a disc image made where the test writes it at full speed, moved onto the medium.
std::string MovedOnto(const std::string& slow, const std::string& made) {
  const std::string there = slow + "/" + fs::path(made).filename().string();
  fs::rename(made, there);
  return there;
}

bool WholeMp3(const std::string& path, long ms) { return std::labs(Mp3LengthMs(path) - ms) < 100; }

// Encode, grab to MP3, CD copy and play with their source on a slow share or their target on a
// slow disk: each keeps its status moving to its end, and what it makes is whole. At 700 kB/s a
// minute's MP3 at 320 kbit/s (2.4 MB) syncs for over three seconds, a 1 MB step of it in 1.5 s;
// a 20 s disc is read, and written, for five.
TEST_F(BurnProcessTest, JobsOnSlowMediaKeepTheirStatusMovingToTheEnd) {
  const std::string here = Root() + "/media/slow-made";
  const std::string cdBin = here + "/disc.bin";
  const SlowJob cases[] = {
      {"encode from a slow share", "encode", "encode", 0, kSlowKbps,
       [&](const std::string& slow) {
         return std::vector<std::string>{MovedOnto(slow, MakeWav("enc-share.wav", 60.0)), here + "/e.mp3"};
       },
       [&](const std::string&) { return WholeMp3(here + "/e.mp3", 60000); }},
      {"encode onto a slow disk", "encode", "encode", 700, 0,
       [&](const std::string& slow) {
         return std::vector<std::string>{MakeWav("enc-disk.wav", 60.0), slow + "/e.mp3"};
       },
       [&](const std::string& slow) { return WholeMp3(slow + "/e.mp3", 60000) && WorkingFilesIn(slow).empty(); }},
      {"grab to MP3 onto a slow disk", "grabmp3", "grab", 700, 0,
       [&](const std::string& slow) {
         ::setenv("TUNEGARDEN_CD_IMAGES", fixtures::WriteCdImage(here, "hour", {4500}).c_str(), 1);
         return std::vector<std::string>{"D:/Track01.cda", slow + "/t1.mp3"};
       },
       [&](const std::string& slow) { return WholeMp3(slow + "/t1.mp3", 60000) && WorkingFilesIn(slow).empty(); }},
      {"CD copy from and onto a slow drive", "cdcopy", "cdcopy", 700, 700,
       [&](const std::string& slow) {
         const std::string cue = fixtures::WriteCdImage(here, "disc", {1500});
         MovedOnto(slow, cdBin);
         const std::string moved = MovedOnto(slow, cue);
         ::setenv("TUNEGARDEN_CD_IMAGES", moved.c_str(), 1);
         ::setenv("TUNEGARDEN_CD_WRITER_IMAGE", (slow + "/copy.cue").c_str(), 1);
         return std::vector<std::string>{};
       },
       [&](const std::string& slow) {
         const std::string copy = ReadFile(slow + "/copy.bin");
         return !copy.empty() && copy == ReadFile(slow + "/disc.bin");
       }},
      {"play from a slow share", "play", "play", 0, 400,
       [&](const std::string& slow) { return std::vector<std::string>{MovedOnto(slow, MakeWav("play-share.wav", 4.0))}; },
       [&](const std::string&) { return true; }},
  };
  int number = 80;
  for (const SlowJob& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string slow = Root() + "/media/slow-" + std::to_string(number);
    for (const std::string& folder : {slow, here}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    const std::vector<std::string> files = c.prepare(slow);
    SlowMedia medium(slow, c.writeKbps, c.readKbps);
    WorkerProcess worker;
    jobs::JobTextBuilder job(number);
    for (auto [key, value] : {std::pair{"command", c.command}, {"speed", "320"}, {"quality", "0"},
                              {"iso", "0"}, {"analog", "0"}, {"loopmode", "0"}})
      job.Add(key, value);
    for (size_t i = 0; i < files.size(); ++i) job.AddFile(static_cast<int>(i), files[i]);
    PostJob(job.Close());
    const Followed f = FollowJob(number, c.word, kFollowGuardMs);
    EXPECT_TRUE(f.ended) << ReadSlot(kStatusSlot);
    EXPECT_LT(f.longestStandMs, kLongestStandMs);
    EXPECT_EQ(f.error, 0);
    EXPECT_TRUE(c.whole(slow));
    for (const char* name : {"TUNEGARDEN_CD_IMAGES", "TUNEGARDEN_CD_WRITER_IMAGE"}) ::unsetenv(name);
    ++number;
  }
}

// Another member of a group-writable folder: each working file made there is moved aside the moment it
// appears, and a link to the user's victim file is put in its place.
class SwappingNeighbour {
 public:
  SwappingNeighbour(const std::string& folder, const std::string& victim)
      : folder_(folder), victim_(victim), watch_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    ::inotify_add_watch(watch_.Get(), folder.c_str(), IN_CREATE | IN_MOVED_TO);
    thread_ = std::thread([this] { Run(); });
  }
  ~SwappingNeighbour() {
    stop_ = true;
    thread_.join();
  }
  int Swaps() const { return swaps_; }

 private:
  void Run() {
    alignas(inotify_event) char buffer[4096];
    while (!stop_) {
      pollfd p{watch_.Get(), POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(watch_.Get(), buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0) Swap(e->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }
  void Swap(const std::string& name) {
    const std::string working = folder_ + "/" + name;
    std::error_code error;
    if (!platform::IsWorkingName(name) || fs::is_symlink(working, error)) return;
    if (::rename(working.c_str(), (folder_ + "/aside-" + std::to_string(swaps_)).c_str()) != 0) return;
    if (::symlink(victim_.c_str(), working.c_str()) == 0) ++swaps_;
  }

  std::string folder_, victim_;
  platform::UniqueFd watch_;
  std::atomic<bool> stop_{false};
  std::atomic<int> swaps_{0};
  std::thread thread_;
};

// An encode and a grab to MP3 into a folder where a neighbour swaps each new working file for a link to
// the user's file: the encoder never writes through the link, the file behind it stays as it
// was, and the job fails with a true error and no target. The encoder's input is read slowly,
// so that its output is made well before its first frame.
TEST_F(WorkerProcessTest, AnMp3PartSwappedForALinkIsNeverWrittenThrough) {
  const std::string share = Root() + "/media/swap-share", folder = Root() + "/media/swap-music";
  const std::string precious = Root() + "/media/precious-notes.txt";
  const struct {
    const char* command;
    const char* word;
    std::string slow;  // where the encoder reads its input
    std::function<std::string()> source;
  } cases[] = {
      {"encode", "encode", share, [&] { return MovedOnto(share, MakeWav("swap-src.wav", 0.3)); }},
      {"grabmp3", "grab", Root() + "/tmp", [] {
         UseDisc("swap", {40});
         return std::string("D:/Track01.cda");
       }},
  };
  int number = 90;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    for (const std::string& f : {share, folder}) {
      fs::remove_all(f);
      fs::create_directories(f);
    }
    std::ofstream(precious) << "my notes";
    const std::string source = c.source();
    SlowMedia slow(c.slow, 0, 4);
    SwappingNeighbour neighbour(folder, precious);
    WorkerProcess worker;
    PostJobWithSpeed(number, c.command, {source, folder + "/song.mp3"});
    EXPECT_EQ(JobError(number++, c.word), kErrorWriteFailed);
    EXPECT_GT(neighbour.Swaps(), 0);
    EXPECT_TRUE(ReadFile(precious) == "my notes") << "written through the link";
    EXPECT_FALSE(fs::exists(folder + "/song.mp3"));
    ::unsetenv("TUNEGARDEN_CD_IMAGES");
  }
}

// A minute's MP3 (1 MB), without an info frame and with one, on a share read at 30 kB/s: reading
// it whole would take over thirty seconds. A decode and a play of it show their status at once
// and move it, and a stop, a new job and the end are each taken while the song is still read.
TEST_F(WorkerProcessTest, AWorkerReadingASlowShareTakesStopNewJobsAndEndAtOnce) {
  const std::string share = Root() + "/media/thin-share", here = Root() + "/media/thin-made";
  for (const std::string& folder : {share, here}) {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  const std::string bare = MakeMp3(share + "/minute.mp3", 60.0), tagged = share + "/tagged.mp3";
  ASSERT_TRUE(fixtures::EncodeMp3(tagged, Sine(60.0), 44100, 2, 128, fixtures::Mp3Tag::kCbrInfo));
  const std::string local = MakeWav("beside-the-share.wav", 4.0);
  SlowMedia slow(share, 0, 30);
  WorkerProcess worker;
  // Taken while the song is still read, which takes over thirty seconds: the limit is the
  // behaviour, with room for a few status cycles on a busy machine.
  constexpr int kTakenMs = 10000;
  auto shows = [](int number, const char* word, int progressAbove) {
    return WaitUntil([&] {
      const jobs::StatusRecord s = Status();
      return s.jobNumber == number && s.word == word && s.progress > progressAbove;
    }, kTakenMs);
  };

  int number = 90;
  for (const std::string& song : {bare, tagged}) {
    SCOPED_TRACE(song);
    PostJobWithFiles(number, "decode", {song, here + "/minute.wav"});
    ASSERT_TRUE(shows(number, "decode", 0)) << ReadSlot(kStatusSlot);
    const int early = Status().progress;
    EXPECT_TRUE(shows(number, "decode", early)) << "the decode's status stands at " << early;
    PostCommand(number + 1, "stop");
    EXPECT_TRUE(shows(number + 1, "stop", -1)) << ReadSlot(kStatusSlot);
    EXPECT_TRUE(WaitUntil([&] { return fs::is_empty(here); }, kTakenMs)) << "the stopped decode's working file stays";
    PostPlay(number + 2, song);
    EXPECT_TRUE(shows(number + 2, "play", 0)) << ReadSlot(kStatusSlot);
    number += 3;
  }
  PostPlay(number, local);
  EXPECT_TRUE(shows(number, "play", 0)) << ReadSlot(kStatusSlot);
  PostPlay(number + 1, bare);
  EXPECT_TRUE(shows(number + 1, "play", 0)) << ReadSlot(kStatusSlot);
  PostCommand(number + 2, "ende");
  EXPECT_EQ(worker.WaitExit(kTakenMs), 0);
}

// The disks users keep music on: each writer of the worker onto a FAT stick, a network share
// and a plain disk of the test file system (tools/test_fs), through the real worker.

// One writer's job into a folder on the disk: how it is posted, the word it reports, and the
// files it must leave there, each with its test of wholeness. An "older" file is one that stood
// at the name before and must be replaced.
struct DiskJob {
  std::function<void(int number)> post;
  const char* word;
  std::map<std::string, std::function<bool(const std::string&)>> outputs;
};
struct DiskWriter {
  const char* name;
  // Makes the sources (off the disk) and what the disk holds before, names the writers in the
  // environment the worker inherits, and gives the job.
  std::function<DiskJob(const std::string& folder)> prepare;
};

std::function<bool(const std::string&)> Mp3OfMs(long ms) {
  return [ms](const std::string& p) { return std::abs(Mp3LengthMs(p) - ms) < 100; };
}
std::function<bool(const std::string&)> Holds(const std::string& bytes) {
  return [bytes](const std::string& p) { return ReadFile(p) == bytes; };
}
void PutOlderFile(const std::string& path) { std::ofstream(path) << "an older file"; }

const DiskWriter kDiskWriters[] = {
    {"Decode",
     [](const std::string& folder) {
       const std::string mp3 = MakeMp3(Root() + "/media/disk-src.mp3", 1.0);
       PutOlderFile(folder + "/older.wav");
       auto whole = [](const std::string& p) { return WholeWav(p, 900); };
       return DiskJob{[=](int n) {
                        PostJobWithFiles(n, "decode",
                                         {mp3, folder + "/new.wav", mp3, folder + "/older.wav"});
                      },
                      "decode", {{"new.wav", whole}, {"older.wav", whole}}};
     }},
    {"Encode",
     [](const std::string& folder) {
       const std::string wav = MakeWav("disk-src.wav", 1.0);
       PutOlderFile(folder + "/older.mp3");
       return DiskJob{[=](int n) {
                        PostJobWithSpeed(n, "encode",
                                         {wav, folder + "/new.mp3", wav, folder + "/older.mp3"});
                      },
                      "encode", {{"new.mp3", Mp3OfMs(1000)}, {"older.mp3", Mp3OfMs(1000)}}};
     }},
    {"GrabToWav",
     [](const std::string& folder) {
       const std::vector<std::string> tracks = UseDisc("disk-grab", {75, 150});
       PutOlderFile(folder + "/older.wav");
       return DiskJob{[=](int n) {
                        PostJobWithSpeed(n, "grabwav", {"D:/Track01.cda", folder + "/new.wav",
                                                        "D:/Track02.cda", folder + "/older.wav"});
                      },
                      "grab", {{"new.wav", Holds(tracks[0])}, {"older.wav", Holds(tracks[1])}}};
     }},
    {"GrabToMp3",
     [](const std::string& folder) {
       UseDisc("disk-grab", {75, 150});
       PutOlderFile(folder + "/older.mp3");
       return DiskJob{[=](int n) {
                        PostJobWithSpeed(n, "grabmp3", {"D:/Track01.cda", folder + "/new.mp3",
                                                        "D:/Track02.cda", folder + "/older.mp3"});
                      },
                      "grab", {{"new.mp3", Mp3OfMs(1000)}, {"older.mp3", Mp3OfMs(2000)}}};
     }},
    {"AudioCdImage",
     [](const std::string& folder) {
       const std::string wav = MakeWav("disk-cd.wav", 1.0);
       ::setenv("TUNEGARDEN_CD_WRITER_IMAGE", (folder + "/audio.cue").c_str(), 1);
       std::string sectors = ReadFile(wav).substr(44);
       const size_t sector = fixtures::kSectorBytes;
       sectors.resize((sectors.size() + sector - 1) / sector * sector, '\0');
       auto cue = [](const std::string& p) {
         return ReadFile(p).find("TRACK 01 AUDIO") != std::string::npos;
       };
       return DiskJob{[=](int n) { BurnProcessTest::PostAudioCd(n, {wav}); },
                      "write", {{"audio.cue", cue}, {"audio.bin", Holds(sectors)}}};
     }},
    {"DataCdImage",
     [](const std::string& folder) {
       ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + folder + "/data.iso").c_str(), 1);
       const std::string staging = Root() + "/media/disk-staging";
       BurnProcessTest::ListOneSong(staging, "disk-data-song.wav");
       auto lists = [](const std::string& p) {
         return BurnProcessTest::Tree(p).find("/Rock/song.wav") != std::string::npos;
       };
       return DiskJob{[=](int n) { BurnProcessTest::PostDataCd(n, staging); }, "write",
                      {{"data.iso", lists}}};
     }},
};

void PrintTo(const DiskWriter& writer, std::ostream* out) { *out << writer.name; }

// A data-CD image onto a share that tells its failure to store the image once, and only to the
// open file that wrote it (at its close; it cannot sync): the job fails with error 10, and the
// older image stays whole under its name with nothing left beside it.
TEST_F(BurnProcessTest, ADataCdImageTheShareFailsToStoreEndsWithError10) {
  platform::fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, Root() + "/media", {.flushFailsAt = 100000});
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  PutOlderFile(disk.Path() + "/data.iso");
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + disk.Path() + "/data.iso").c_str(), 1);
  const std::string staging = Root() + "/media/unstored-staging";
  ListOneSong(staging, "unstored-song.wav");
  WorkerProcess worker;
  PostDataCd(71, staging);
  EXPECT_EQ(BurnEnds(71, "write"), 10);
  const std::string kept = ReadFile(disk.Backing() + "/data.iso");
  EXPECT_TRUE(kept == "an older file") << "an image of " << kept.size() << " bytes took its name";
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(disk.Backing())) names.insert(e.path().filename());
  EXPECT_EQ(names, std::set<std::string>{"data.iso"});
}

class WriterOnDiskTest
    : public BurnProcessTest,
      public ::testing::WithParamInterface<std::tuple<DiskWriter, platform::fakes::TestDisk>> {};

// On every disk the job ends without an error, and each output is whole under its final name
// with nothing else left beside it.
TEST_P(WriterOnDiskTest, EndsWithoutErrorAndLeavesEachOutputWholeUnderItsName) {
  const auto& [writer, kind] = GetParam();
  platform::fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, Root() + "/media", kind.options);
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const DiskJob job = writer.prepare(disk.Path());
  // A replaced file keeps its mode, where the disk keeps modes at all (a FAT stick does not).
  const bool modes = !kind.options.noChmod;
  auto older = [](const std::string& name) { return name.starts_with("older"); };
  for (const auto& [name, whole] : job.outputs)
    if (modes && older(name)) ::chmod((disk.Path() + "/" + name).c_str(), 0640);
  WorkerProcess worker;
  job.post(70);
  EXPECT_EQ(JobError(70, job.word), 0) << ReadSlot(kStatusSlot);
  std::set<std::string> names, expected;
  for (const auto& e : fs::directory_iterator(disk.Path())) names.insert(e.path().filename());
  for (const auto& [name, whole] : job.outputs) {
    expected.insert(name);
    const std::string path = disk.Path() + "/" + name;
    EXPECT_TRUE(whole(path)) << name << " is not whole";
    if (modes && older(name) && fs::exists(path))
      EXPECT_EQ(platform::fakes::ModeText(path), "0640") << name << " lost the older file's mode";
  }
  EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(Disks, WriterOnDiskTest,
                         ::testing::Combine(::testing::ValuesIn(kDiskWriters),
                                            ::testing::ValuesIn(platform::fakes::kTestDisks)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "On" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace zazodur
