// The data CD through the ISO server: the worker drives a real Iso_Burn object over the
// automation socket, served on a thread of the test in place of the server's process, with
// data-CD routines that record what they are asked to write.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "isoburn/automation_server.h"
#include "isoburn/iso_burn.h"
#include "isoburn/iso_burn_members.h"
#include "isoburn/rpc_socket.h"
#include "jobs/write_failures.h"
#include "platform/fakes/scratch_folder.h"
#include "zazodur/iso_server_link.h"
#include "zazodur/tests/fake_kom.h"

namespace zazodur {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The worker's clock as the server's thread sees it: its time is the worker's, and only the
// worker moves it; the server's waits are short real ones, after which it looks again.
class FollowingClock final : public platform::Clock {
 public:
  explicit FollowingClock(platform::Clock& clock) : clock_(clock) {}
  platform::Millis Now() const override { return clock_.Now(); }
  void Sleep(platform::Millis) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
  void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, platform::Millis) override {
    cv.wait_for(lock, std::chrono::milliseconds(1));
  }

 private:
  platform::Clock& clock_;
};

// The ISO server as a thread of the test: started, created and ended as the worker asks, on
// the worker's clock. Ended, it is gone as a killed server is: its burn leaves no verdict.
class ThreadIsoServer final : public IsoServerLink {
 public:
  ThreadIsoServer(std::string folder) : folder_(std::move(folder)) {}
  ~ThreadIsoServer() override { EndPrograms(); }

  void Follow(platform::Clock& clock) { clock_ = std::make_unique<FollowingClock>(clock); }

  static constexpr std::int32_t kProcessId = 4711;
  bool answers = true;       // false: the program never serves its class
  bool ours = true;          // false: the class is served by a program another worker started
  bool writes = true;        // false: the write never ends until the program is ended
  std::int32_t written = 1;  // what the write reports
  std::string unreadable;    // the source a failed write could not read
  std::string list, volume;  // what the write was given
  std::int32_t flags = -1;
  int starts = 0, unregisters = 0, ends = 0;

  void StartProgram(bool unregister) override {
    if (unregister) {
      ++unregisters;
      return;
    }
    ++starts;
    if (!answers || thread_.joinable()) return;
    loop_ = std::make_unique<platform::FormLoop>(*clock_);
    burn_ = std::make_unique<isoburn::IsoBurn>(
        *loop_, Routines(),
        isoburn::IsoBurnHost{[this] { return folder_ + "/"; }, [] { return kProcessId; }, [] {},
                             [this] { return Ended(); }});
    server_ = isoburn::AutomationServer::Start(
        isoburn::ClassSocketPath(folder_, kIsoServerProgId), kIsoServerProgId,
        isoburn::IsoBurnMembers(*burn_), *loop_);
    thread_ = std::thread([this] { loop_->Run(); });
  }
  std::unique_ptr<isoburn::AutomationObject> CreateObject() override {
    return isoburn::AutomationObject::Create(folder_, kIsoServerProgId, 2000);
  }
  bool ProgramRunning() override { return thread_.joinable(); }
  bool Started(std::int32_t processId) override { return ours && processId == kProcessId; }
  void EndPrograms() override {
    if (!thread_.joinable()) return;
    ++ends;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    released_.notify_all();
    loop_->Quit();
    thread_.join();
    server_.reset();
    burn_.reset();
  }

 private:
  isoburn::DataCdRoutines Routines() {
    isoburn::DataCdRoutines routines;
    routines.getDirsSize = [](const std::string&, std::int32_t) { return std::int64_t(150000); };
    routines.getWriterSpeed = [] { return std::int32_t(100); };
    routines.writeDirs = [this](const std::string& l, std::string& v, std::int32_t f) {
      list = l;
      volume = v;
      flags = f;
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait(lock, [this] { return writes || ended_; });
      return written;
    };
    routines.unreadableSource = [this] { return unreadable; };
    return routines;
  }

  bool Ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
  }

  std::string folder_;
  std::unique_ptr<platform::Clock> clock_;
  std::unique_ptr<platform::FormLoop> loop_;
  std::unique_ptr<isoburn::IsoBurn> burn_;
  std::unique_ptr<isoburn::AutomationServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool ended_ = false;
};

class DataCdTest : public ::testing::Test {
 protected:
  // The server's thread follows the worker's clock: it goes before the clock does.
  void TearDown() override { server_.EndPrograms(); }

  // The worker runs on real time, or on a clock that moves only when slept on.
  void MakeWorker(bool realTime) {
    clock_ = realTime ? std::unique_ptr<platform::Clock>(new platform::SystemClock)
                      : std::unique_ptr<platform::Clock>(new platform::ManualClock);
    loop_ = std::make_unique<platform::FormLoop>(*clock_);
    server_.Follow(*clock_);
    worker_ = std::make_unique<Worker>(kom_, *loop_, host_,
                                       WorkerPaths{folder_ / "zrt_mp00.tmp", folder_.Path() + "/", ""});
    worker_->devices().isoServer = &server_;
    worker_->state().statusWord = "write";
    jobs::JobRecord& job = worker_->state().currentJob;
    job.volume = "MY MIX";
    job.speed = 2;
    job.files[0] = folder_ / "staging";
  }
  // The main program's burn list: a source and a target in the staging folder per file.
  void WriteBurnList(const std::vector<std::string>& names) {
    fs::create_directories(folder_ / "music");
    fs::create_directories(folder_ / "staging");
    std::ofstream list(folder_ / "burnfertig.tmp", std::ios::binary);
    for (const std::string& name : names) {
      std::ofstream(folder_ / ("music/" + name)) << "sound of " << name;
      list << folder_ / ("music/" + name) << "\r\n" << folder_ / ("staging/" + name) << "\r\n";
    }
  }
  int Burn() {
    worker_->DataCdBurn("write", false, "");
    return kom_.errorCell;
  }

  platform::fakes::ScratchFolder folder_;
  ThreadIsoServer server_{folder_.Path()};
  testing::FakeKom kom_;
  testing::FakeHost host_;
  std::unique_ptr<platform::Clock> clock_;
  std::unique_ptr<platform::FormLoop> loop_;
  std::unique_ptr<Worker> worker_;
};

TEST_F(DataCdTest, CopiesTheBurnListAndHasTheStagingFolderWritten) {
  MakeWorker(true);
  WriteBurnList({"a.mp3", "b.wav"});
  EXPECT_EQ(Burn(), 0);
  EXPECT_EQ(ReadAll(folder_ / "staging/b.wav"), "sound of b.wav");
  EXPECT_EQ(server_.list, folder_ / "staging" + std::string(2, '\0'));
  EXPECT_EQ(server_.volume, "MY MIX");
  EXPECT_EQ(server_.flags, 2 * 2) << "speed code 2 for double speed";
  EXPECT_EQ(worker_->state().burn.progress, 1000);
  EXPECT_EQ(ReadAll(folder_ / "burnfertig.tmp"), "ok");
  EXPECT_EQ(server_.ends, 1);
  EXPECT_FALSE(server_.ProgramRunning());
}

TEST_F(DataCdTest, AWriteThatFailsEndsWithError10) {
  MakeWorker(true);
  WriteBurnList({"a.mp3"});
  server_.written = 0;
  EXPECT_EQ(Burn(), 10);
  EXPECT_EQ(ReadAll(folder_ / "burnfertig.tmp"), "not ok");
}

// A song the server could not read whole is the source's fault, not the writer's: error 11,
// and the song (as listed, not its staged copy) is named for the main program's box.
TEST_F(DataCdTest, ASongTheServerCouldNotReadEndsWithError11AndIsNamed) {
  MakeWorker(true);
  WriteBurnList({"a.mp3", "b.wav"});
  worker_->state().currentJob.number = 42;
  server_.written = 0;
  server_.unreadable = folder_ / "staging/b.wav";
  EXPECT_EQ(Burn(), 11);
  EXPECT_EQ(ReadAll(folder_ / jobs::kWriteFailuresName), "42\nInput/output error\t" + folder_ / "music/b.wav" + "\n");
  EXPECT_FALSE(fs::exists(folder_ / isoburn::kUnreadableSourceFileName));
}

// A listed song that cannot be copied into the staging folder is named with the system's reason.
TEST_F(DataCdTest, ASongThatCannotBeStagedEndsWithError11AndIsNamed) {
  MakeWorker(true);
  WriteBurnList({"a.mp3", "b.wav"});
  worker_->state().currentJob.number = 43;
  fs::remove(folder_ / "music/b.wav");
  EXPECT_EQ(Burn(), 11);
  EXPECT_EQ(ReadAll(folder_ / jobs::kWriteFailuresName),
            "43\nNo such file or directory\t" + folder_ / "music/b.wav" + "\n");
}

// A server that never comes, and one whose burn never ends: each wait gives up with error 10,
// and only what the job started is ended.
TEST_F(DataCdTest, EveryWaitForTheServerHasALimit) {
  MakeWorker(false);
  server_.answers = false;
  EXPECT_EQ(Burn(), 10);
  EXPECT_EQ(server_.starts, 3) << "started, and started again twice";
  EXPECT_EQ(server_.unregisters, 1);

  kom_.errorCell = 0;
  server_.answers = true;
  server_.writes = false;
  WriteBurnList({"a.mp3"});
  EXPECT_EQ(Burn(), 10);
  EXPECT_EQ(server_.ends, 1);
  EXPECT_FALSE(fs::exists(folder_ / "burnfertig.tmp")) << "no verdict was written";
}

// A server left by a killed worker still serves the class: its burn and its verdict belong to
// nobody, so the job never drives it and fails once its own server does not come.
TEST_F(DataCdTest, AServerThatAnotherWorkerStartedIsNeverDriven) {
  MakeWorker(false);
  server_.ours = false;
  WriteBurnList({"a.mp3"});
  EXPECT_EQ(Burn(), 10);
  EXPECT_EQ(server_.list, "") << "nothing was handed to it";
  EXPECT_EQ(server_.starts, 3);
}

TEST_F(DataCdTest, AStopEndsTheWaitWithoutAnErrorCode) {
  MakeWorker(false);
  server_.writes = false;
  WriteBurnList({"a.mp3"});
  kom_.beforeJobSlotRead = [this] { worker_->state().statusWord = "stop"; };
  EXPECT_EQ(Burn(), 0);
  EXPECT_EQ(server_.ends, 1);
}

}  // namespace
}  // namespace zazodur
