// Runs the staged iso_zrt and drives it through the automation client, as the worker does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

#include "isoburn/automation_client.h"
#include "isoburn/iso_burn_members.h"
#include "isoburn/rpc_socket.h"
#include "isoburn/rpc_wire.h"
#include "platform/fakes/temporary_places.h"
#include "platform/fakes/test_fs_mount.h"
#include "platform/places/places.h"
#include "platform/process/presence_lock.h"
#include "platform/process/spawn.h"
#include "platform/files/text_file.h"
#include "platform/fakes/eventually.h"

namespace isoburn {
namespace {

namespace fs = std::filesystem;

// Only keeps a test from hanging: on a starved machine a server's step can take many seconds.
constexpr int kGuardMs = 60000;

std::string ServerProgram() { return std::string(TG_STAGE_DIR) + "/runtime/iso_zrt"; }

class IsoServerProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::fakes::UseTemporaryPlaces(); }

  void SetUp() override {
    root_ = platform::fakes::UseTemporaryPlaces();
    image_ = root_ + "/disc-" + std::to_string(counter_++) + ".iso";
    ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + image_).c_str(), 1);
    result_ = platform::Places::Get().StateFolder() + "/burnfertig.tmp";
    fs::remove(result_);
  }

  // Every process the test started and did not see end is killed and reaped, also when the
  // test failed midway.
  void TearDown() override {
    if (pid_ > 0) running_.insert(pid_);
    while (!running_.empty()) Kill(*running_.begin());
  }

  pid_t Spawn(std::vector<std::string> arguments = {}) {
    return Started(platform::SpawnProcess({ServerProgram(), std::move(arguments), "", false}));
  }
  pid_t Started(pid_t pid) {
    if (pid > 0) running_.insert(pid);
    return pid;
  }
  void Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    running_.erase(pid);
  }

  // Creates the object as the worker does: every 100 ms until AX_Exe_ID answers (a minute's guard).
  std::unique_ptr<AutomationObject> CreateObject() {
    std::unique_ptr<AutomationObject> made;
    platform::fakes::Eventually(
        [&] {
          auto object = AutomationObject::Create(kIsoBurnProgId);
          auto id = object ? object->Call("AX_Exe_ID") : std::nullopt;
          if (id && std::get<std::int32_t>(*id) != 0) made = std::move(object);
          return made != nullptr;
        },
        std::chrono::milliseconds(kGuardMs), std::chrono::milliseconds(100));
    return made;
  }

  // Waits for the process to end by itself; its exit code, or -1 when it did not end.
  int WaitForExit(pid_t pid, int ms = kGuardMs) {
    int code = -1;
    platform::fakes::Eventually(
        [&] {
          int status = 0;
          if (::waitpid(pid, &status, WNOHANG) != pid) return false;
          running_.erase(pid);
          code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
          return true;
        },
        std::chrono::milliseconds(ms), std::chrono::milliseconds(20));
    return code;
  }

  // Starts a server and a burn of the folder stage, as the worker does; the object burning, or
  // none when the server did not serve it.
  std::unique_ptr<AutomationObject> StartBurnOf(const std::string& stage) {
    pid_ = Spawn();
    auto object = CreateObject();
    if (!object) return nullptr;
    object->Call("IsoBurn_Init");
    std::vector<RpcValue> files{stage, std::string()};
    object->Call("IsoBurn_AddFiles", files);
    std::vector<RpcValue> flags{std::int32_t{0}};
    return object->Call("IsoBurn_BurnStart", flags).has_value() ? std::move(object) : nullptr;
  }

  // The burn's result file once it is there; none when it did not come within ms.
  std::optional<std::string> BurnResult(int ms = kGuardMs) {
    platform::fakes::Eventually([this] { return fs::exists(result_); }, std::chrono::milliseconds(ms),
                                std::chrono::milliseconds(50));
    return platform::ReadFile(result_);
  }

  static inline int counter_ = 0;
  std::string root_;
  std::string image_;
  std::string result_;
  pid_t pid_ = -1;
  std::set<pid_t> running_;  // started here and not yet reaped
};

TEST_F(IsoServerProcessTest, BurnsAStagingFolderAndReportsOk) {
  std::string stage = root_ + "/stage";
  fs::create_directories(stage + "/Rock");
  ASSERT_TRUE(platform::WriteFileAtomic(stage + "/Rock/a.mp3", std::string(3000, 'x')));
  pid_ = Spawn();
  ASSERT_GT(pid_, 0);
  auto object = CreateObject();
  ASSERT_TRUE(object);
  EXPECT_EQ(object->Call("AX_Exe_ID"), RpcValue{std::int32_t{pid_}});
  EXPECT_EQ(object->Call("AX_Test"), RpcValue{std::string("hallo")});

  EXPECT_EQ(object->Call("IsoBurn_Init"), RpcValue{false});
  std::vector<RpcValue> names{std::string("Musik"), std::int32_t{2}};
  ASSERT_TRUE(object->Call("IsoBurn_Namen", names).has_value());
  std::vector<RpcValue> files{stage, std::string()};
  EXPECT_EQ(object->Call("IsoBurn_AddFiles", files), RpcValue{false});
  std::vector<RpcValue> flags{std::int32_t{0}};
  // Double speed from the code: 360000/2 + 3000/300.
  EXPECT_EQ(object->Call("IsoBurn_Wielange", flags), RpcValue{std::int32_t{180010}});
  ASSERT_TRUE(object->Call("IsoBurn_BurnStart", flags).has_value());

  EXPECT_EQ(BurnResult(), "ok");
  EXPECT_TRUE(fs::exists(image_));

  // IsoBurn_Ende answers, then the server ends and takes its socket with it.
  EXPECT_EQ(object->Call("IsoBurn_Ende"), RpcValue{false});
  EXPECT_EQ(WaitForExit(pid_), 0);
  pid_ = -1;
  EXPECT_FALSE(fs::exists(ClassSocketPath(platform::Places::Get().RuntimeFolder(), kIsoBurnProgId)));
}

TEST_F(IsoServerProcessTest, BurnWithoutWriterReportsNotOk) {
  ::setenv("TUNEGARDEN_BURN_DRIVE", "stdio:/nonexistent-folder/x.iso", 1);
  pid_ = Spawn();
  auto object = CreateObject();
  ASSERT_TRUE(object);
  object->Call("IsoBurn_Init");
  std::vector<RpcValue> files{root_, std::string()};
  object->Call("IsoBurn_AddFiles", files);
  std::vector<RpcValue> flags{std::int32_t{0}};
  EXPECT_EQ(object->Call("IsoBurn_Wielange", flags), RpcValue{std::int32_t{-1}});
  object->Call("IsoBurn_BurnStart", flags);
  EXPECT_EQ(BurnResult(), "not ok");
}

// The song's bytes begin within the image's first 100 kB and fill the next 400 kB.
constexpr std::size_t kSongBytes = 400 * 1024;
constexpr long long kInsideTheSong = 300 * 1024;

// Disks whose failure the writing program learns of late: the kernel's writeback (a local disk),
// or the first close of the open file that wrote (a share that stores on close, cannot sync and
// tells its failure once).
struct FailingDisk {
  const char* name;
  platform::fakes::TestFsOptions options;
  bool stores;  // the disk stores the whole image
};
const FailingDisk kFailingDisks[] = {
    {"WritebackWorks", {.writebackCache = true}, true},
    {"WritebackOfTheSongFails", {.writebackCache = true, .writeFailsAt = kInsideTheSong}, false},
    {"ShareTellsOnceAtTheWritersCloseThatTheSongWasNotStored", {.flushFailsAt = kInsideTheSong}, false},
};

void PrintTo(const FailingDisk& disk, std::ostream* out) { *out << disk.name; }

class IsoServerFailingDiskTest : public IsoServerProcessTest,
                                 public ::testing::WithParamInterface<FailingDisk> {};

// The burn reports "ok" only when the image on the disk holds the song: a write error told late
// fails the burn, and the older image stays whole under its name with nothing left beside it.
TEST_P(IsoServerFailingDiskTest, ReportsOkOnlyWhenTheImageOnTheDiskHoldsTheSong) {
  const FailingDisk& kind = GetParam();
  platform::fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, root_, kind.options);
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  std::string song(kSongBytes, '\0');
  for (std::size_t i = 0; i < song.size(); ++i) song[i] = static_cast<char>('a' + i * 7 % 26);
  const std::string stage = root_ + "/song-stage";
  fs::create_directories(stage);
  ASSERT_TRUE(platform::WriteFileAtomic(stage + "/song.wav", song));
  ASSERT_TRUE(platform::WriteFileAtomic(disk.Path() + "/data.iso", "an older image"));
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + disk.Path() + "/data.iso").c_str(), 1);

  ASSERT_TRUE(StartBurnOf(stage));
  EXPECT_EQ(BurnResult(), std::string(kind.stores ? "ok" : "not ok"));

  // What the disk holds, read past the kernel's cache of the mount.
  const std::string kept = platform::ReadFile(disk.Backing() + "/data.iso").value_or("");
  if (kind.stores) {
    const size_t at = kept.find(song);
    ASSERT_NE(at, std::string::npos) << "the image does not hold the song";
    EXPECT_LE(at, std::size_t{100 * 1024}) << "the failing byte would not be the song's";
  } else {
    EXPECT_TRUE(kept == "an older image")
        << "an image of " << kept.size() << " bytes took the older one's name; it holds the song: "
        << (kept.find(song) != std::string::npos ? "yes" : "no");
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(disk.Backing())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"data.iso"});
}

INSTANTIATE_TEST_SUITE_P(Disks, IsoServerFailingDiskTest, ::testing::ValuesIn(kFailingDisks),
                         [](const auto& info) { return std::string(info.param.name); });

// A song on a disk that drops part-way through it: "not ok", with the song named beside the
// verdict, and the older image kept.
TEST_F(IsoServerProcessTest, ASongThatCannotBeReadWholeIsNamedBesideTheVerdict) {
  platform::fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, root_, {.readFailsAt = 1 << 20});
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  ASSERT_TRUE(platform::WriteFileAtomic(disk.Backing() + "/song.mp3", std::string(3 << 20, 's')));
  ASSERT_TRUE(platform::WriteFileAtomic(image_, "an older image"));
  const std::string note = fs::path(result_).parent_path() / kUnreadableSourceFileName;
  ASSERT_TRUE(platform::WriteFileAtomic(note, "left by an earlier burn"));

  ASSERT_TRUE(StartBurnOf(disk.Path()));
  EXPECT_EQ(BurnResult(), "not ok");
  EXPECT_EQ(platform::ReadFile(note), disk.Path() + "/song.mp3");
  EXPECT_TRUE(platform::ReadFile(image_) == "an older image");
}

TEST_F(IsoServerProcessTest, UnregserverEndsAtOnceAndServesNothing) {
  pid_t pid = Spawn({"/UNREGSERVER"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForExit(pid), 0);
  EXPECT_FALSE(AutomationObject::Create(kIsoBurnProgId));
}

TEST_F(IsoServerProcessTest, ASecondServerLeavesTheClassToTheFirst) {
  pid_ = Spawn();
  auto object = CreateObject();
  ASSERT_TRUE(object);
  pid_t second = Spawn();
  EXPECT_EQ(WaitForExit(second), 0);
  EXPECT_EQ(object->Call("AX_Exe_ID"), RpcValue{std::int32_t{pid_}});
  auto another = AutomationObject::Create(kIsoBurnProgId);
  ASSERT_TRUE(another);
  EXPECT_EQ(another->Call("AX_Exe_ID"), RpcValue{std::int32_t{pid_}});
}

TEST_F(IsoServerProcessTest, AKilledServerIsReplacedByTheNextStart) {
  pid_ = Spawn();
  ASSERT_TRUE(CreateObject());
  Kill(pid_);
  pid_ = Spawn();  // finds the dead server's socket and takes its place
  auto object = CreateObject();
  ASSERT_TRUE(object);
  EXPECT_EQ(object->Call("AX_Exe_ID"), RpcValue{std::int32_t{pid_}});
}

// What a killed server leaves (its socket and lock file) goes once no server holds the class;
// a running server's files stay and it goes on serving.
TEST_F(IsoServerProcessTest, AKilledServersFilesGoAndALiveOnesStay) {
  const std::string runtime = platform::Places::Get().RuntimeFolder();
  const std::string socket = ClassSocketPath(runtime, kIsoBurnProgId);
  const std::string lock = platform::PresenceLock::LockPath(runtime, kIsoBurnProgId);
  pid_ = Spawn();
  auto object = CreateObject();
  ASSERT_TRUE(object);
  RemoveLeftServerFiles(runtime, kIsoBurnProgId);
  EXPECT_TRUE(fs::exists(socket));
  EXPECT_TRUE(fs::exists(lock));
  EXPECT_EQ(object->Call("AX_Exe_ID"), RpcValue{std::int32_t{pid_}});

  Kill(pid_);
  pid_ = -1;
  ASSERT_TRUE(fs::exists(socket));
  RemoveLeftServerFiles(runtime, kIsoBurnProgId);
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_FALSE(fs::exists(lock));
}

// As many clients as the server serves at once, each keeping its object and falling silent: a
// new client (the worker starting a burn) still gets in, and the one silent longest makes room.
TEST_F(IsoServerProcessTest, SilentClientsMakeRoomForANewOne) {
  pid_ = Spawn();
  auto oldest = CreateObject();
  ASSERT_TRUE(oldest);
  std::vector<std::unique_ptr<AutomationObject>> silent;
  for (int i = 1; i < 16; ++i) {
    silent.push_back(AutomationObject::Create(kIsoBurnProgId));
    ASSERT_TRUE(silent.back()) << i;
  }
  auto worker = AutomationObject::Create(platform::Places::Get().RuntimeFolder(), kIsoBurnProgId, kGuardMs);
  ASSERT_TRUE(worker) << "a new client is locked out";
  EXPECT_EQ(worker->Call("AX_Exe_ID"), RpcValue{std::int32_t{pid_}});
  EXPECT_FALSE(oldest->Call("AX_Test").has_value()) << "the client silent longest gave way";
  for (const auto& object : silent) EXPECT_EQ(object->Call("AX_Test"), RpcValue{std::string("hallo")});
}

// A client whose burn is under way is never made to give way, however long it is silent: the
// burn writes into a pipe that nobody reads yet, so it lasts while the other clients come.
TEST_F(IsoServerProcessTest, TheBurningClientNeverGivesWay) {
  const std::string pipe = root_ + "/burn-" + std::to_string(counter_++) + ".pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ::setenv("TUNEGARDEN_BURN_DRIVE", ("stdio:" + pipe).c_str(), 1);
  std::string stage = root_ + "/pipe-stage";
  fs::create_directories(stage);
  ASSERT_TRUE(platform::WriteFileAtomic(stage + "/a.mp3", std::string(3000, 'x')));
  auto burner = StartBurnOf(stage);
  ASSERT_TRUE(burner);

  std::vector<std::unique_ptr<AutomationObject>> others;
  for (int i = 0; i < 16; ++i) {
    others.push_back(AutomationObject::Create(platform::Places::Get().RuntimeFolder(), kIsoBurnProgId, kGuardMs));
    ASSERT_TRUE(others.back()) << i;
  }
  // The disc is read out of the pipe; then the burner's calls are answered again.
  std::thread reader([&pipe] {
    std::ifstream in(pipe, std::ios::binary);
    std::string ignored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  });
  const std::optional<std::string> result = BurnResult();
  reader.join();
  EXPECT_EQ(result, "ok");
  EXPECT_EQ(burner->Call("AX_Exe_ID"), RpcValue{std::int32_t{pid_}}) << "the burning client was dropped";
  EXPECT_FALSE(others.front()->Call("AX_Test").has_value()) << "the oldest silent one gave way";
}

// A client that sends calls and never reads the answers: once its socket is full, the server's
// answer waits on it for good, and so does the server's teardown.
// Does a thread of the process sleep inside a send?
bool SleepsInASend(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  const std::string send = std::to_string(SYS_sendto) + " ";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::string call, stat;
    std::getline(std::ifstream(task.path() / "syscall"), call);
    std::getline(std::ifstream(task.path() / "stat"), stat);
    const std::size_t close = stat.rfind(')');
    if (call.starts_with(send) && close != std::string::npos && stat.compare(close, 3, ") S") == 0)
      return true;
  }
  return false;
}

class DeafClient {
 public:
  explicit DeafClient(const std::string& socketPath) : socket_(LineSocket::Connect(socketPath)) {
    if (!socket_ || !socket_->WriteLine(EncodeCreate(kIsoBurnProgId))) return;
    std::string line;
    if (socket_->ReadLine(line, kGuardMs) != LineSocket::Read::Line) return;
    ::fcntl(socket_->fd(), F_SETFL, O_NONBLOCK);
    std::string calls;
    for (int i = 0; i < 1000; ++i) calls += EncodeRequest({"AX_Test", {}}) + "\n";
    for (int chunk = 0; chunk < 200; ++chunk)
      if (::send(socket_->fd(), calls.data(), calls.size(), MSG_NOSIGNAL) <= 0) break;
  }
  bool Connected() const { return socket_ != nullptr; }
  // True once a thread of the server sleeps in a send (only this client is sent to) while
  // answers and calls of this client wait unread (a minute's guard).
  bool ServerStuck(pid_t server) const {
    return platform::fakes::Eventually(
        [&] {
          int answers = 0, unread = 0;
          ::ioctl(socket_->fd(), FIONREAD, &answers);
          ::ioctl(socket_->fd(), TIOCOUTQ, &unread);
          return answers > 0 && unread > 0 && SleepsInASend(server);
        },
        std::chrono::milliseconds(kGuardMs), std::chrono::milliseconds(10));
  }

 private:
  std::unique_ptr<LineSocket> socket_;
};

// The worker dies while the server's teardown cannot end (a client that stopped reading holds
// it): the server ends outright all the same, at its grace after the worker's death.
TEST_F(IsoServerProcessTest, AServerWhoseTeardownHangsEndsAtItsGraceAfterTheWorkerDied) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the orphaned server comes back to the test
  const struct Unreap {
    ~Unreap() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } unreap;
  // A stand-in worker: a shell that starts the server and waits for it.
  const pid_t worker = Started(
      platform::SpawnProcess({"/bin/sh", {"-c", "\"$0\" & wait", ServerProgram()}, "", false}));
  ASSERT_GT(worker, 0);
  auto object = CreateObject();
  ASSERT_TRUE(object);
  const RpcValue id = object->Call("AX_Exe_ID").value_or(RpcValue{});
  ASSERT_TRUE(std::holds_alternative<std::int32_t>(id));
  pid_ = std::get<std::int32_t>(id);
  const DeafClient deaf(ClassSocketPath(platform::Places::Get().RuntimeFolder(), kIsoBurnProgId));
  ASSERT_TRUE(deaf.Connected());
  ASSERT_TRUE(deaf.ServerStuck(pid_));

  Kill(worker);
  const auto died = std::chrono::steady_clock::now();
  const int code = WaitForExit(pid_);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - died);
  EXPECT_EQ(code, 1) << "the server did not end outright";
  EXPECT_LT(ms.count(), 30000);  // the server's grace is 20 s: this time is the behaviour
  if (code != -1) pid_ = -1;
}

}  // namespace
}  // namespace isoburn
