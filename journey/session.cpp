#include "journey/session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/files/unique_fd.h"

#ifndef TG_STAGE_DIR
#error "TG_STAGE_DIR names the staged program folder"
#endif

extern char** environ;

namespace journey {
namespace {

std::atomic<int> g_sessions{0};

// Starts `argv` with the given environment, standard output and error appended to `log`
// (unless empty), `extra_fd` kept open as descriptor 3 (unless -1). The child is killed when
// this test process dies, so a test killed on its timeout leaves no Xvfb or program behind.
// -1 on failure.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& folder, const std::string& log, int extra_fd = -1) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child: only async-signal-safe calls until exec.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the test died before the line above
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
  int in = ::open("/dev/null", O_RDONLY);
  if (in >= 0) ::dup2(in, 0);
  if (!log.empty()) {
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) ::dup2(out, 1), ::dup2(out, 2);
  }
  if (extra_fd == 3) ::fcntl(3, F_SETFD, 0);   // already in place: only keep it open
  else if (extra_fd >= 0) ::dup2(extra_fd, 3);  // dup2 clears close-on-exec
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
  ::execvpe(args[0], args.data(), envp.data());
  ::_exit(127);
}

// Reaps a child that ended; `ended` takes its exit code (128 + signal when killed).
bool Alive(pid_t pid, std::optional<int>* ended = nullptr) {
  if (pid <= 0) return false;
  int status = 0;
  const pid_t done = ::waitpid(pid, &status, WNOHANG);
  if (done == pid && ended)
    *ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return done == 0;
}

void Kill(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes a folder tree read-only (or writable again) for its owner, as an installed program is.
void SetWritable(const fs::path& top, bool writable) {
  auto perms = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  auto how = writable ? fs::perm_options::add : fs::perm_options::remove;
  std::error_code ignored;
  for (auto& entry : fs::recursive_directory_iterator(top, ignored))
    if (!entry.is_symlink()) fs::permissions(entry.path(), writable ? fs::perms::owner_write : perms, how, ignored);
  fs::permissions(top, writable ? fs::perms::owner_write : perms, how, ignored);
}

}  // namespace

Session::Session(SessionOptions options) : options_(options) {
  std::string pattern = (fs::temp_directory_path() / "tg-journey-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    problem_ = "cannot make a scratch folder";
    return;
  }
  root_ = pattern;
  tag_ = "tg-journey-" + std::to_string(::getpid()) + "-" + std::to_string(g_sessions++);
  for (const fs::path& folder : {Home(), MusicFolder(), DataHome(), ConfigFolder(), StateFolder(),
                                 CacheFolder(), RuntimeFolder(), AudioFolder(), ToolsFolder()})
    fs::create_directories(folder);
  fs::permissions(RuntimeFolder(), fs::perms::owner_all, fs::perm_options::replace);
  if (!options_.without_user_dirs) {
    const std::string music = options_.music_folder.empty() ? "$HOME/Music" : options_.music_folder;
    std::ofstream(ConfigFolder() / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"" << music << "\"\n";
  }
  program_folder_ = TG_STAGE_DIR;
  if (options_.read_only_stage) {
    program_folder_ = root_ / "program";
    fs::copy(TG_STAGE_DIR, program_folder_, fs::copy_options::recursive);
    SetWritable(program_folder_, false);
  }
  if (StartXvfb()) {
    screen_ = std::make_unique<Screen>(":" + std::to_string(display_));
    input_ = std::make_unique<Input>(*screen_);
    if (!screen_->Connected()) problem_ = "cannot connect to Xvfb";
  }
}

Session::~Session() {
  Stop();
  input_.reset();
  screen_.reset();
  Kill(window_manager_);
  Kill(xvfb_);
  if (root_.empty()) return;
  if (std::getenv("JOURNEY_KEEP")) {
    std::cerr << "journey: kept " << root_ << std::endl;
    return;
  }
  if (options_.read_only_stage) SetWritable(program_folder_, true);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string Session::JobText() const { return SlotText(0); }

std::string Session::StatusText() const { return SlotText(1); }

bool Session::WaitForStatusWrites(int writes, Seconds timeout) const {
  // The number is drawn at random for each write: one write in 10,001 repeats the last, which
  // only makes this wait for the next one.
  const auto number = [&] {
    const std::string status = StatusText();
    const size_t at = status.find("Statusnummer\r");
    return at == std::string::npos ? std::string() : status.substr(at, status.find('\r', at + 13) - at);
  };
  std::string seen = number();
  for (int write = 0; write < writes; ++write) {
    const bool wrote = WaitFor([&] {
      const std::string now = number();
      if (now.empty() || now == seen) return false;
      seen = now;
      return true;
    }, timeout);
    if (!wrote) return false;
  }
  return true;
}

bool Session::ProgramAndWorkerCaughtUp(const TopWindow& window) {
  // Pings again after the writes: the program reads the status on its own ticks.
  return screen_->PingProgram(window) && screen_->PingProgram(window) && WaitForStatusWrites(2) &&
         screen_->PingProgram(window) && screen_->PingProgram(window);
}

bool Session::WaitForWorkerSilence(Seconds timeout) const {
  const AudioProbe sound = WorkerAudio();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (auto now = deadline - timeout; now < deadline; now = std::chrono::steady_clock::now()) {
    const uint64_t before = sound.Bytes();
    if (!WaitForStatusWrites(2, deadline - now)) return false;
    if (sound.Bytes() == before) return true;
  }
  return false;
}

std::string Session::SlotText(int slot) const {
  // The channel is POSIX shared memory: its bytes are the file of its name in /dev/shm. Slot s
  // is the 30000 bytes from s * 30000, its text ending at the first zero.
  std::ifstream in("/dev/shm/" + tag_, std::ios::binary);
  in.seekg(std::streamoff(slot) * 30000);
  std::string text(30000, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(size_t(in.gcount()));
  return text.substr(0, text.find('\0'));
}

bool Session::StartXvfb() {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    problem_ = "no pipe for Xvfb";
    return false;
  }
  std::string size = std::to_string(options_.screen_width) + "x" +
                     std::to_string(options_.screen_height) + "x24";
  const platform::UniqueFd readEnd(pipe_fds[0]);
  platform::UniqueFd writeEnd(pipe_fds[1]);
  // -displayfd: Xvfb picks a free display itself and writes its number to descriptor 3.
  xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp", "-noreset"},
                {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")},
                "", (root_ / "xvfb.log").string(), writeEnd.Get());
  writeEnd.Reset();  // Xvfb holds its own copy: the read ends when Xvfb does
  std::string number;
  pollfd wait{readEnd.Get(), POLLIN, 0};
  const int guard_ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(kGuard).count());
  while (xvfb_ > 0 && number.find('\n') == std::string::npos && ::poll(&wait, 1, guard_ms) > 0) {
    char buffer[16];
    ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, size_t(n));
  }
  if (number.find('\n') == std::string::npos) {
    problem_ = "Xvfb did not start: " + ReadFile(root_ / "xvfb.log");
    Kill(xvfb_);
    return false;
  }
  display_ = std::atoi(number.c_str());
  return true;
}

void Session::PutTool(const std::string& name, const std::string& script) {
  fs::path tool = ToolsFolder() / name;
  std::ofstream(tool) << script;
  fs::permissions(tool, fs::perms::owner_all, fs::perm_options::replace);
}

void Session::SetEnvironment(const std::string& name, const std::string& value) {
  environment_[name] = value;
}

void Session::SetCdImages(const std::vector<std::string>& cue_files) {
  std::string list;
  for (const auto& cue : cue_files) list += (list.empty() ? "" : ":") + cue;
  SetEnvironment("TUNEGARDEN_CD_IMAGES", list);
}

std::vector<std::string> Session::ProgramEnvironment() const {
  const char* path = std::getenv("PATH");
  std::map<std::string, std::string> env = {
      {"HOME", Home().string()},
      {"USER", std::getenv("USER") ? std::getenv("USER") : "journey"},
      {"PATH", ToolsFolder().string() + ":" + (path ? path : "/usr/bin:/bin")},
      {"LANG", "C.UTF-8"},
      {"TMPDIR", root_.string()},
      {"DISPLAY", ":" + std::to_string(display_)},
      {"XDG_DATA_HOME", DataHome().string()},
      {"XDG_CONFIG_HOME", ConfigFolder().string()},
      {"XDG_STATE_HOME", StateFolder().string()},
      {"XDG_CACHE_HOME", CacheFolder().string()},
      {"XDG_RUNTIME_DIR", RuntimeFolder().string()},
      {"SDL_VIDEODRIVER", "x11"},
      // Without SDL_DISKAUDIODELAY the disk driver waits each buffer's own length between
      // writes, so every device (music, interface sounds) writes at the pace of playback.
      {"SDL_AUDIODRIVER", "disk"},
      {"SDL_NO_SIGNAL_HANDLERS", "1"},
      // No session bus: without an address libdbus would "autolaunch" one through the X
      // server, which can block SDL's start for good.
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root_ / "no-session-bus").string()},
      {"TUNEGARDEN_DISK_AUDIO", AudioFolder().string()},
      {"TUNEGARDEN_KOM_NAME", "/" + tag_},
      {"TG_JOURNEY_TAG", tag_},
  };
  for (const auto& [name, value] : environment_) env[name] = value;
  std::vector<std::string> list;
  for (const auto& [name, value] : env) list.push_back(name + "=" + value);
  return list;
}

bool Session::Start(const std::vector<std::string>& arguments) {
  return StartProgram(program_folder_ / "tunegarden", arguments);
}

bool Session::StartProgram(const fs::path& program, const std::vector<std::string>& arguments) {
  if (!Ready()) return false;
  std::vector<std::string> argv = {program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The program is started from the user's home, as a desktop launcher would.
  exit_status_.reset();
  program_ = Spawn(argv, ProgramEnvironment(), Home().string(), (root_ / "program.log").string());
  return program_ > 0;
}

bool Session::Running() const { return !exit_status_ && Alive(program_, &exit_status_); }

bool Session::WaitForExit(Seconds timeout) {
  return WaitFor([&] { return !Running(); }, timeout);
}

bool Session::StartWindowManager(const std::string& program, Seconds timeout) {
  if (!Ready()) return false;
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  std::istringstream folders(path);
  bool installed = false;
  for (std::string folder; std::getline(folders, folder, ':') && !installed;)
    installed = ::access((fs::path(folder) / program).c_str(), X_OK) == 0;
  if (!installed) return false;
  window_manager_ = Spawn({program}, {"PATH=" + path, "HOME=" + Home().string(),
                                      "DISPLAY=:" + std::to_string(display_)},
                          Home().string(), (root_ / "window-manager.log").string());
  // A manager names itself on the root before its event loop runs, and a window mapped in
  // between can wait unmanaged until some later event wakes the manager: it runs once it has
  // answered a round trip.
  return WaitFor([&] { return screen_->WindowManagerRuns(); }, timeout) &&
         screen_->ManagerRoundTrip(timeout);
}

void Session::EndDisplay() {
  input_.reset();
  screen_.reset();
  if (xvfb_ > 0) ::kill(xvfb_, SIGTERM);
  int status = 0;
  if (xvfb_ > 0) ::waitpid(xvfb_, &status, 0);
  xvfb_ = -1;
}

std::vector<pid_t> Session::LiveProcesses() const {
  const std::string marker = "TG_JOURNEY_TAG=" + tag_;
  std::vector<pid_t> live;
  std::error_code ignored;
  for (auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // A zombie has ended; only its parent has yet to read its status.
    const std::string stat = ReadFile(entry.path() / "stat");
    const size_t state = stat.rfind(')');
    if (state == std::string::npos || stat.compare(state, 3, ") Z") == 0) continue;
    std::istringstream env(ReadFile(entry.path() / "environ"));
    for (std::string variable; std::getline(env, variable, '\0');)
      if (variable == marker) {
        live.push_back(std::atoi(pid.c_str()));
        break;
      }
  }
  return live;
}

// Every process of this journey carries TG_JOURNEY_TAG=<tag> in its environment; the worker
// and the burn server leave the program's process group, so they are found that way.
void Session::KillTagged() {
  for (int round = 0; round < 3; ++round) {
    const std::vector<pid_t> live = LiveProcesses();
    if (live.empty()) break;
    for (pid_t pid : live) ::kill(pid, SIGKILL);
  }
}

void Session::Stop() {
  if (exit_status_) program_ = -1;  // reaped already: the number may be another process's now
  if (program_ > 0) ::kill(program_, SIGKILL);
  KillTagged();
  Kill(program_);
  // Shared memory outlives killed processes; it is named after this session.
  std::error_code ignored;
  for (auto& entry : fs::directory_iterator("/dev/shm", ignored))
    if (entry.path().filename().string().find(tag_) != std::string::npos)
      fs::remove(entry.path(), ignored);
}

std::string Session::Output() const { return ReadFile(root_ / "program.log"); }

std::optional<TopWindow> Session::WaitForMainWindow(Seconds timeout) {
  if (!Ready()) return std::nullopt;
  // Mapped is not yet painted (and a window may be mapped off screen first, then placed): wait
  // until the window, where it stands now, shows more than one colour.
  std::optional<TopWindow> window;
  const bool painted = WaitFor(
      [&] {
        window = screen_->Find(kMainWindowTitle);
        if (!window) return false;
        Image shot = screen_->Capture(*window);
        if (shot.width != window->area.width || shot.height != window->area.height) return false;
        return PixelsOfColour(shot, {0, 0, shot.width, shot.height}, shot.Rgb(0, 0), 0) <
               shot.width * shot.height / 2;
      },
      timeout);
  return painted ? window : std::nullopt;
}

bool Session::AnswerMessageBox(const std::string& title, const std::string& key, Seconds timeout) {
  auto box = screen_->WaitForWindow(title, timeout);
  if (!box) return false;
  input_->Move(box->area.Centre());
  // As a user answers: the box must have the keyboard by itself.
  if (!WaitFor([&] { return screen_->HasKeyboard(*box); }, timeout)) return false;
  input_->Key(key);
  return WaitFor([&] {
    auto still = screen_->Find(title);
    return !still || still->id != box->id;
  }, timeout);
}

int Session::StagedNumber(const std::string& control, const std::string& attribute) const {
  std::ifstream database(program_folder_ / "zrtdb.txt");
  const std::string key = "." + attribute + " = ";
  bool inside = false;
  for (std::string line; std::getline(database, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("(", 0) == 0) inside = line == "(" + control;
    if (inside && line.rfind(key, 0) == 0) return std::atoi(line.c_str() + key.size());
  }
  return -1;
}

Image Session::SaveScreenshot(const Rect& area, const std::string& path) {
  Image shot = screen_->Capture(area);
  fs::create_directories(fs::path(path).parent_path());
  shot.SavePng(path);
  return shot;
}

}  // namespace journey
