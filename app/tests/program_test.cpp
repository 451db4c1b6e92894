// The program as a process: a second instance handing its file to the first, the worker's
// launch, relaunch and exit job, and the main scene on a real X server.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fakes/eventually.h"
#include "platform/files/unique_fd.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Every wait for the program is a guard of a minute: only a fault takes that long, however busy
// the machine.
constexpr std::chrono::milliseconds kGuard = 60s;

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = kGuard) {
  return platform::fakes::Eventually(condition, limit, 20ms);
}

// True once every thread of the process has come to a stop (a stop signal is taken late).
bool AllThreadsStopped(pid_t pid) {
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::string stat = ReadAll(task.path() / "stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T') return false;
  }
  return !error;
}

// The living processes whose program lies in folder (a copy deleted since counts), "pid
// program" a line.
std::string ProcessesIn(const fs::path& folder) {
  std::string found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::error_code unreadable;
    const std::string exe = fs::read_symlink(entry.path() / "exe", unreadable).string();
    if (!unreadable && exe.starts_with(folder.string() + "/"))
      found += entry.path().filename().string() + " " + exe + "\n";
  }
  return found;
}

// A started process with its output in a file; killed and reaped when the object goes, so a
// failed assertion never leaves it running.
struct Process {
  pid_t pid = -1;
  fs::path output;

  Process() = default;
  Process(Process&& other) noexcept : pid(std::exchange(other.pid, -1)), output(std::move(other.output)) {}
  Process& operator=(Process&&) = delete;
  ~Process() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  static Process Start(const std::vector<std::string>& argv, const fs::path& output) {
    Process process;
    process.output = output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&process.pid, args[0], &actions, nullptr, args.data(), environ) != 0)
      process.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return process;
  }
  // The exit code, or -1 when it did not end in time (it is then killed).
  int Wait(std::chrono::milliseconds limit = kGuard) {
    if (pid < 0) return -1;
    int status = 0;
    bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    pid = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Terminate() {
    if (pid > 0) ::kill(pid, SIGTERM);
    return Wait();
  }
  std::string Output() const { return ReadAll(output); }
};

// The program's channel as a worker sees it, through the program folder's own library: the job
// slot, read and written. The library finds the channel by TUNEGARDEN_KOM_NAME.
class ChannelPeer {
 public:
  explicit ChannelPeer(const fs::path& library)
      : handle_(::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) return;
    set_ = reinterpret_cast<SetString>(::dlsym(handle_, "KomSetString"));
    get_ = reinterpret_cast<GetString>(::dlsym(handle_, "KomGetString"));
    close_ = reinterpret_cast<Close>(::dlsym(handle_, "KomClose"));
  }
  ~ChannelPeer() {
    if (close_) close_();
    if (handle_) ::dlclose(handle_);
  }
  ChannelPeer(const ChannelPeer&) = delete;
  ChannelPeer& operator=(const ChannelPeer&) = delete;

  bool Joined() const { return set_ && get_ && close_; }
  bool WriteJob(const std::string& text) { return set_ && set_(text.c_str(), 0) == 0; }
  // The job slot's text; "" without the channel.
  std::string ReadJob() {
    std::string buffer(30000, '\0');
    return get_ && get_(buffer.data(), 0) == 0 ? std::string(buffer.c_str()) : std::string();
  }

 private:
  using SetString = int32_t (*)(const char*, int32_t);
  using GetString = int32_t (*)(char*, int32_t);
  using Close = int32_t (*)();
  void* handle_;
  SetString set_ = nullptr;
  GetString get_ = nullptr;
  Close close_ = nullptr;
};

// Sets (or with nullptr, removes) an environment variable for the processes a test starts, and
// puts it back however the test ends.
class EnvironmentChange {
 public:
  EnvironmentChange(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~EnvironmentChange() { was_ ? ::setenv(name_.c_str(), was_->c_str(), 1) : ::unsetenv(name_.c_str()); }
  EnvironmentChange(const EnvironmentChange&) = delete;
  EnvironmentChange& operator=(const EnvironmentChange&) = delete;

 private:
  std::string name_;
  std::optional<std::string> was_;
};

// A program folder of its own (program, library, the small database, the stand-in worker) and
// a home with its own runtime, data, state and config folders. The program's current folder,
// where "play" and the stand-in worker's "worker.log" land, is the user folder.
class Installation : public ::testing::Test {
 protected:
  Installation() {
    char pattern[] = "/tmp/tg-program-XXXXXX";
    root = ::mkdtemp(pattern);
    program = root / "program";
    fs::create_directories(program / "runtime");
    fs::copy_file(TG_PROGRAM, program / "tunegarden");
    fs::copy_file(TG_KOM_LIBRARY, program / "libzrt_kom.so");
    fs::copy_file(TG_FAKE_WORKER, program / "runtime" / "zazodur");
    for (const char* file : {"zrtdb.txt", "texte.txt"})
      fs::copy_file(fs::path(TG_PROGRAM_FIXTURES) / file, program / file);
    fs::path home = root / "home";
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
      ::setenv(variable, (home / variable).c_str(), 1);
    user = home / "XDG_DATA_HOME" / "tunegarden";
    ::setenv("TUNEGARDEN_KOM_NAME", ("/tg-program-test-" + std::to_string(::getpid())).c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);  // headless, unless a test asks for a display
    runtime = home / "run" / "tunegarden";
    socket = runtime / "Wubo_Tunegarden.sock";
    channel = "/tg-program-test-" + std::to_string(::getpid());
  }
  ~Installation() override {
    // Every process of the program folder goes, also a worker started just before the program
    // ended and not yet in its log: then nothing can join the channel again.
    for (int attempt = 0; attempt < 3000; ++attempt) {
      std::istringstream left(ProcessesIn(program));
      bool any = false;
      for (std::string line; std::getline(left, line); any = true) ::kill(std::atoi(line.c_str()), SIGKILL);
      if (!any) break;
      std::this_thread::sleep_for(20ms);
    }
    std::error_code error;
    fs::remove_all(root, error);
    // A killed program or worker leaves the channel's block: this test named it, so it goes.
    ::shm_unlink(channel.c_str());
  }

  Process Start(std::vector<std::string> arguments, const std::string& name) {
    arguments.insert(arguments.begin(), (program / "tunegarden").string());
    return Process::Start(arguments, root / (name + ".out"));
  }

  std::vector<pid_t> WorkerPids() const {
    std::vector<pid_t> pids;
    std::istringstream log(ReadAll(user / "worker.log"));
    std::string word;
    pid_t pid;
    while (log >> word)
      if (word == "started" && log >> pid) pids.push_back(pid);
    return pids;
  }

  // The files left in the runtime folder, one name a line.
  std::string RuntimeFiles() const {
    std::string names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime, error))
      names += entry.path().filename().string() + "\n";
    return names;
  }

  fs::path root, program, user, runtime, socket;
  std::string channel;  // the shared-memory channel's name
};

TEST_F(Installation, ASecondInstanceHandsItsFileToTheFirstAndEnds) {
  Process first = Start({"/music/first.mp3"}, "first");  // a song of its own: the player lives
  ASSERT_TRUE(WaitFor([&] { return fs::exists(socket); })) << first.Output();

  Process second = Start({"/music/My Song.mp3"}, "second");
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(ReadAll(user / "play"), "/music/My Song.mp3\r\n");
  EXPECT_TRUE(WaitFor([&] {
    return ReadAll(user / "worker.log").find("play /music/My Song.mp3\n") != std::string::npos;
  })) << ReadAll(user / "worker.log");

  Process third = Start({}, "third");  // no file: only brings the first forward
  EXPECT_EQ(third.Wait(), 0);
  EXPECT_EQ(ReadAll(user / "play"), "/music/My Song.mp3\r\n");

  Process relative = Start({"music/b.mp3"}, "relative");  // from where it was started
  EXPECT_EQ(relative.Wait(), 0);
  EXPECT_EQ(ReadAll(user / "play"), (fs::current_path() / "music/b.mp3").string() + "\r\n");

  EXPECT_EQ(first.Terminate(), 0);
  // The hand-over is no news for the terminal the program was started from.
  EXPECT_EQ(first.Output().find("song update"), std::string::npos) << first.Output();
  Process alone = Start({"/music/x.mp3"}, "alone");  // the first is gone: this one runs
  EXPECT_TRUE(WaitFor([&] { return fs::exists(socket); }));
  EXPECT_EQ(alone.Terminate(), 0);
}

// A first instance that takes no connection (stopped here, its backlog full) must not hold the
// second for good: it gives up, says so and ends with a failure code.
TEST_F(Installation, ASecondInstanceGivesUpOnAFirstThatDoesNotAnswer) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  std::vector<platform::UniqueFd> waiting;
  auto connectOne = [&] {
    waiting.emplace_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    return ::connect(waiting.back().Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  };
  Process first = Start({}, "first");
  ASSERT_TRUE(WaitFor(connectOne)) << first.Output();  // listening, not only bound
  ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);
  ASSERT_TRUE(WaitFor([&] { return AllThreadsStopped(first.pid); }));
  while (waiting.size() < 64 && connectOne()) {
  }
  ASSERT_EQ(errno, EAGAIN) << "the backlog should be full";
  // Headless, so the box is only written out and waits for nobody.
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ::unsetenv("DISPLAY");
  auto started = std::chrono::steady_clock::now();
  Process second = Start({"/music/x.mp3"}, "second");
  int code = second.Wait();
  auto took = std::chrono::steady_clock::now() - started;
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  waiting.clear();
  ::kill(first.pid, SIGCONT);
  EXPECT_EQ(code, 1) << second.Output();
  EXPECT_LT(took, 10s) << "it tries for three seconds: ending soon after is what is asked";
  EXPECT_NE(second.Output().find("does not answer"), std::string::npos) << second.Output();
  EXPECT_EQ(first.Terminate(), 0);
}

TEST_F(Installation, TheWorkerIsStartedRestartedWhenItDiesAndToldToEndAtExit) {
  Process main = Start({}, "main");
  // The first worker dies once it has joined the channel, as a worker at work would: killed
  // earlier, it would never say "ready" and the count below would not tell the workers apart.
  ASSERT_TRUE(WaitFor([&] {
    return WorkerPids().size() == 1 && Count(ReadAll(user / "worker.log"), "ready\n") == 1;
  })) << main.Output() << ReadAll(user / "worker.log");
  pid_t firstWorker = WorkerPids()[0];
  ASSERT_EQ(::kill(firstWorker, SIGKILL), 0);
  // The watch looks every 52nd tick, about every two seconds.
  ASSERT_TRUE(WaitFor([&] { return WorkerPids().size() == 2; })) << main.Output();
  EXPECT_NE(WorkerPids()[1], firstWorker);
  // The first worker was reaped: no zombie is left of it.
  EXPECT_TRUE(WaitFor([&] {
    std::ifstream stat("/proc/" + std::to_string(firstWorker) + "/stat");
    return !stat;
  }));
  // Once the new worker has joined the channel, the program's end reaches it.
  ASSERT_TRUE(WaitFor([&] { return Count(ReadAll(user / "worker.log"), "ready\n") == 2; }))
      << ReadAll(user / "worker.log");
  EXPECT_EQ(main.Terminate(), 0);
  EXPECT_TRUE(WaitFor([&] {
    return ReadAll(user / "worker.log").find("ende 0\n") != std::string::npos;
  })) << ReadAll(user / "worker.log");
}

// A quit leaves nothing in the runtime folder once the worker has ended: no instance socket, no
// lock file of the program, its window, its worker or the channel.
TEST_F(Installation, AQuitLeavesNothingInTheRuntimeFolder) {
  Process main = Start({}, "main");
  ASSERT_TRUE(WaitFor([&] { return WorkerPids().size() == 1 && fs::exists(socket); }))
      << main.Output();
  // The worker's first status, without which the program's end is not sent to it.
  ASSERT_TRUE(WaitFor([&] { return Count(ReadAll(user / "worker.log"), "ready\n") == 1; }))
      << ReadAll(user / "worker.log");
  EXPECT_EQ(main.Terminate(), 0);
  ASSERT_TRUE(WaitFor([&] {
    return ReadAll(user / "worker.log").find("ende 0\n") != std::string::npos;
  })) << ReadAll(user / "worker.log");
  EXPECT_TRUE(WaitFor([&] { return RuntimeFiles().empty(); })) << RuntimeFiles();
  EXPECT_FALSE(fs::exists("/dev/shm" + channel));
}

// Another local user made the channel's block first (world-writable, so it could be joined).
// It is never used nor removed: a box names its file and owner before anything starts, and the
// program ends without a worker, window or socket.
TEST_F(Installation, AChannelOfAnotherUserIsSaidBeforeAnythingStarts) {
  passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root to give a block to nobody";
  platform::UniqueFd fd(::shm_open(channel.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666));
  ASSERT_TRUE(fd);
  ASSERT_EQ(::ftruncate(fd.Get(), 210000), 0);
  ASSERT_EQ(::fchown(fd.Get(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::fchmod(fd.Get(), 0666), 0);
  fd.Reset();
  // Headless, so the box is only written out and waits for nobody.
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ::unsetenv("DISPLAY");
  Process main = Start({"/music/a.mp3"}, "main");
  int code = main.Wait();
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);

  EXPECT_EQ(code, 1) << main.Output();
  // The program has ended: a worker it had started would be a process now, or would have
  // noted its start already.
  EXPECT_EQ(ProcessesIn(program), "") << "a worker was started";
  const std::string said = main.Output();
  EXPECT_NE(said.find("[Sound channel] The sound channel cannot be opened: its file /dev/shm" +
                      channel + " belongs to the user nobody."),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(user / "worker.log")) << "a worker was started";
  EXPECT_TRUE(RuntimeFiles().empty()) << RuntimeFiles();
  struct stat st {};
  ASSERT_EQ(::stat(("/dev/shm" + channel).c_str(), &st), 0) << "the other user's block was removed";
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  ::shm_unlink(channel.c_str());
}

// Every start of the worker first empties the job slot (1000 blanks): a note left there is
// emptied once by each try. Three emptied notes are at least two watches that found the worker
// missing, the program living on after the first of them.
TEST_F(Installation, AMissingWorkerIsNoError) {
  fs::remove(program / "runtime" / "zazodur");
  Process main = Start({}, "main");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(socket); })) << main.Output();
  ChannelPeer channel(program / "libzrt_kom.so");
  ASSERT_TRUE(channel.Joined());
  for (int tries = 0; tries < 3; ++tries) {
    ASSERT_TRUE(channel.WriteJob("#note#"));
    ASSERT_TRUE(WaitFor([&] {
      const std::string job = channel.ReadJob();
      return !job.empty() && job.find_first_not_of(' ') == std::string::npos;
    })) << "try " << tries << " of the worker's start never came\n" << main.Output();
  }
  EXPECT_EQ(main.Terminate(), 0) << main.Output();
}

TEST_F(Installation, AFatalErrorAfterTheMainWindowOpenedEndsCleanlyWithItsCode) {
  // The main scene names a control of a type that no one registered.
  std::string database = ReadAll(program / "zrtdb.txt");
  std::string scene = "  .Window = W_MainScreen\n";
  size_t at = database.find(scene);
  ASSERT_NE(at, std::string::npos);
  database.insert(at + scene.size(), "  (Visible_Execute\n  : Nonesuch.X_Missing\n  )\n");
  database += "(Nonesuch\n  (X_Missing\n  .Typ = Nonesuch\n  )\n)\n";
  fs::remove(program / "zrtdb.txt");
  std::ofstream(program / "zrtdb.txt", std::ios::binary) << database;

  Process main = Start({}, "main");
  // Ended by the fatal path, not by a crash while the program's objects go.
  EXPECT_EQ(main.Wait(), 1) << main.Output();
  // With no display the box cannot be shown; its text goes to standard error instead.
  EXPECT_NE(main.Output().find("class type < Nonesuch > ist not registered"), std::string::npos)
      << main.Output();
}

// --- The main scene on a real X server ---

bool Installed(const char* path) { return ::access(path, X_OK) == 0; }

struct Pixel {
  int r, g, b;
};

// Reads a binary PPM (as ImageMagick writes it).
std::vector<Pixel> ReadPpm(const fs::path& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  // Header words, with "#" comments between them.
  auto word = [&] {
    std::string w;
    while (in >> w && w[0] == '#') std::getline(in, w);
    return w;
  };
  std::string magic = word();
  width = std::atoi(word().c_str());
  height = std::atoi(word().c_str());
  int max = std::atoi(word().c_str());
  in.get();
  std::vector<Pixel> pixels;
  if (magic != "P6" || max != 255) return pixels;
  std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
  return pixels;
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    ::pclose(pipe);
  }
  return out;
}

// A display number with no server on it.
std::string FreeDisplay() {
  int display = 140 + ::getpid() % 50;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) ||
         fs::exists("/tmp/.X" + std::to_string(display) + "-lock"))
    ++display;
  return ":" + std::to_string(display);
}

// An Xvfb of the test's own, 800x600, ended with the test.
struct XServer {
  std::string name = FreeDisplay();
  Process process;

  explicit XServer(const fs::path& root)
      : process(Process::Start({"/usr/bin/Xvfb", name, "-screen", "0", "800x600x24", "-wr",
                                "-nolisten", "tcp"},
                               root / "xvfb.out")) {}
  ~XServer() { process.Terminate(); }
  bool Up() const {
    return WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + name.substr(1)); });
  }
  bool ShowsMainWindow() const {
    return Shell("/usr/bin/xwininfo -display " + name + " -root -tree 2>/dev/null")
               .find("\"Wubo Tunegarden\": (\"tunegarden\"") != std::string::npos;
  }
};

bool XToolsInstalled() {
  return Installed("/usr/bin/Xvfb") && Installed("/usr/bin/xwd") && Installed("/usr/bin/convert") &&
         Installed("/usr/bin/xwininfo");
}

TEST_F(Installation, TheMainSceneShowsOnAnXServer) {
  if (!XToolsInstalled()) GTEST_SKIP() << "Xvfb, xwd, xwininfo or ImageMagick is not installed";
  XServer server(root);
  ASSERT_TRUE(server.Up());
  EnvironmentChange display("DISPLAY", server.name.c_str());
  EnvironmentChange driver("SDL_VIDEODRIVER", "x11");
  Process main = Start({}, "main");
  const bool shown = WaitFor([&] { return server.ShowsMainWindow(); });
  // The fixture's main window: 300 x 200 at 50, 40, its back buffer black, on a white screen.
  using Points = std::vector<std::pair<int, int>>;
  const Points inside{{50, 40}, {349, 40}, {50, 239}, {349, 239}, {200, 140}};
  const Points outside{{49, 40}, {50, 39}, {350, 239}, {349, 240}, {600, 400}};
  int width = 0, height = 0;
  std::vector<Pixel> pixels;
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
  auto dark = [&](int x, int y) { Pixel p = at(x, y); return p.r < 16 && p.g < 16 && p.b < 16; };
  auto white = [&](int x, int y) { Pixel p = at(x, y); return p.r > 240 && p.g > 240 && p.b > 240; };
  auto painted = [&] {
    for (auto [x, y] : inside)
      if (!dark(x, y)) return false;
    for (auto [x, y] : outside)
      if (!white(x, y)) return false;
    return true;
  };
  // Shots are taken until the first paint is in one; the last is looked at, painted or not.
  const fs::path shot = root / "shot.ppm";
  if (shown) WaitFor([&] {
    Shell("/usr/bin/xwd -silent -root -display " + server.name + " | /usr/bin/convert xwd:- " +
          shot.string());
    pixels = ReadPpm(shot, width, height);
    return pixels.size() == 800u * 600u && painted();
  });
  EXPECT_EQ(main.Terminate(), 0) << main.Output();
  ASSERT_TRUE(shown) << main.Output();

  ASSERT_EQ(pixels.size(), 800u * 600u);
  for (auto [x, y] : inside) EXPECT_TRUE(dark(x, y)) << x << "," << y;
  for (auto [x, y] : outside) EXPECT_TRUE(white(x, y)) << x << "," << y;
}

// Started where no window can be shown (no DISPLAY, or one with no server) and no video driver
// named, the program says why and ends before it takes the instance lock, starts the worker or
// opens the channel: a later start on a display shows its own window instead of handing over.
TEST_F(Installation, WithoutADisplayItSaysSoAndHoldsNothingForTheNextStart) {
  EnvironmentChange driverLeftToSdl("SDL_VIDEODRIVER", nullptr);
  const std::string absent = FreeDisplay();
  struct Case {
    const char* display;
    std::string said;
  };
  for (const Case& headless : {Case{nullptr, "DISPLAY is not set"},
                               Case{absent.c_str(), "the display \"" + absent + "\" cannot be opened"}}) {
    SCOPED_TRACE(headless.display ? headless.display : "no DISPLAY");
    EnvironmentChange display("DISPLAY", headless.display);
    Process main = Start({"/music/a.mp3"}, "headless");
    EXPECT_EQ(main.Wait(), 1) << main.Output();
    EXPECT_NE(main.Output().find("tunegarden needs a display: " + headless.said), std::string::npos)
        << main.Output();
    EXPECT_FALSE(fs::exists(user / "worker.log")) << "a worker was started";
    EXPECT_TRUE(RuntimeFiles().empty()) << RuntimeFiles();
    EXPECT_FALSE(fs::exists("/dev/shm" + channel)) << "the channel was opened";
  }

  if (!XToolsInstalled()) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
  XServer server(root);
  ASSERT_TRUE(server.Up());
  EnvironmentChange display("DISPLAY", server.name.c_str());
  Process shown = Start({"/music/a.mp3"}, "shown");
  EXPECT_TRUE(WaitFor([&] { return server.ShowsMainWindow(); })) << shown.Output();
  EXPECT_EQ(shown.Terminate(), 0) << shown.Output();
}

}  // namespace
