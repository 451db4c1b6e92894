// The CPU that playing a song costs with the visualiser on or off, as a user runs it: the staged
// program under its own Xvfb with fresh user folders, a song from the command line, and the CPU
// of every thread of the program, its worker and the X server over a fixed time of playing, with
// each thread's share and wake-ups (voluntary context switches) a second.
// Not a test. It waits for every process it started (the worker too, which leaves the program's
// process group), so a timer from outside sees the whole cost:
//
//   bench_visualiser_play on|off|covered|audacious|audacious-gtk [seconds] [pairs]
//   (default 12 s of playing measured after 5 s of playing, of a song 24 s longer)
//   ("covered": on, with another program's plain window over the whole main window)
//   ("audacious": Debian's audacious, when installed, in the same setting: its classic skinned
//   interface in Qt, with its visualisation off, SDL output to disk audio at the pace of its
//   buffer; "audacious-gtk": the same skinned interface in GTK)
//   (pairs N: N rounds of the mode, audacious and audacious-gtk in turn, each a fresh session,
//   then every pair's ratio against each interface and the medians)
//   scripts/bench-pair 5 'build/journey/bench_visualiser_play on' 'build/journey/bench_visualiser_play off'
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "journey/fixtures.h"
#include "journey/session.h"

#include <X11/Xlib.h>  // last: its macros clash with other headers' names

namespace {

using namespace journey;

// One thread's CPU nanoseconds and voluntary context switches (its wake-ups) so far.
struct ThreadUse {
  std::string name;  // process name / thread name
  long long ns = 0, wakeups = 0;
};

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

long long Field(const fs::path& status, const std::string& key) {
  std::ifstream in(status);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + key.size());
  return 0;
}

// Every thread of the process by thread id; empty once it is gone.
void AddThreads(pid_t pid, std::map<pid_t, ThreadUse>& threads) {
  std::error_code ignored;
  const fs::path process = fs::path("/proc") / std::to_string(pid);
  const std::string comm = FirstLine(process / "comm");
  for (auto& task : fs::directory_iterator(process / "task", ignored)) {
    ThreadUse use;
    use.name = comm + "/" + FirstLine(task.path() / "comm");
    std::ifstream in(task.path() / "schedstat");
    if (!(in >> use.ns)) continue;
    use.wakeups = Field(task.path() / "status", "voluntary_ctxt_switches:");
    threads[std::atoi(task.path().filename().c_str())] = use;
  }
}

struct Sample {
  std::map<pid_t, ThreadUse> program, server;
};

Sample Take(Session& session, pid_t server) {
  Sample s;
  for (pid_t pid : session.LiveProcesses()) AddThreads(pid, s.program);
  AddThreads(server, s.server);
  return s;
}

// What the threads used between the two samples, by thread name (threads of one name summed).
std::map<std::string, ThreadUse> Used(const std::map<pid_t, ThreadUse>& before,
                                      const std::map<pid_t, ThreadUse>& after) {
  std::map<std::string, ThreadUse> used;
  for (const auto& [tid, now] : after) {
    auto was = before.find(tid);
    ThreadUse& u = used[now.name];
    u.name = now.name;
    u.ns += now.ns - (was != before.end() ? was->second.ns : 0);
    u.wakeups += now.wakeups - (was != before.end() ? was->second.wakeups : 0);
  }
  return used;
}

double Total(const std::map<std::string, ThreadUse>& used) {
  long long ns = 0;
  for (const auto& [name, u] : used) ns += u.ns;
  return ns / 1e9;
}

// The song both players play: three tones in turn, so that a visualiser's picture changes as it
// does with music.
bool WriteSong(const std::string& song, double seconds) {
  const double part = (seconds + 24) / 3;
  return WriteTonesWav(song, {{220, part, 0.8}, {660, part, 0.5}, {330, part, 0.9}});
}

// How long a player has played before the measured time starts: start-up, the visualiser's first
// frames and the program's busy ticks after its start are not what is measured.
constexpr double kPlayedBefore = 5;

// Starts the staged program playing the song, and waits until it has played kPlayedBefore.
int StartProgram(Session& session, const std::string& mode, const std::string& song) {
  if (mode == "off") {
    fs::create_directories(session.UserFolder());
    std::ofstream(session.UserFolder() / "tunegarden.opt", std::ios::binary)
        << "Option.Animation.Value=Off\r\n";
  }
  const auto window = session.Start({song}) ? session.WaitForMainWindow(Seconds(60)) : std::nullopt;
  if (!window) {
    std::fprintf(stderr, "the program did not come up\n%s", session.Output().c_str());
    return 3;
  }
  if (!WaitFor([&] { return session.WorkerAudio().Seconds() > kPlayedBefore; }, Seconds(30))) {
    std::fprintf(stderr, "the song does not play\n%s", session.Output().c_str());
    return 4;
  }
  if (mode == "covered") {
    Display* x = session.screen().X();
    const Rect& area = window->area;
    const ::Window cover = XCreateSimpleWindow(x, DefaultRootWindow(x), area.x, area.y,
                                               unsigned(area.width), unsigned(area.height), 0, 0, 0);
    XMapRaised(x, cover);
    XSync(x, False);
    std::this_thread::sleep_for(Seconds(1));  // the frame under way, then the cover holds
  }
  return 0;
}

// Enables exactly one plugin of a kind in audacious's plugin registry (lines "<kind> <path>",
// then that plugin's fields, "enabled 0|1" among them).
void EnablePlugin(std::string& registry, const std::string& kind, const std::string& file) {
  std::istringstream in(registry);
  std::string out, line;
  bool chosen = false, current = false;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && line.compare(space, 2, " /") == 0) {  // a plugin's first line
      current = line.compare(0, space, kind) == 0;
      chosen = line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0;
    }
    if (current && line.rfind("enabled ", 0) == 0) line = chosen ? "enabled 1" : "enabled 0";
    out += line + "\n";
  }
  registry = out;
}

// Starts audacious in the session playing the song with its classic skinned interface in Qt (the
// default toolkit) or GTK, its visualisation off and SDL output; waits until it has played
// kPlayedBefore.
int StartAudacious(Session& session, const std::string& song, bool gtk) {
  const fs::path config = session.ConfigFolder() / "audacious";
  const fs::path registry = config / "plugin-registry";
  const fs::path sound = session.AudioFolder() / "audacious.raw";
  // A first run without an interface writes the registry of the installed plugins as it ends.
  if (!session.StartProgram("audacious", {"--headless"}) ||
      !WaitFor([&] { return fs::exists(config / "playlists"); }, Seconds(30))) {
    std::fprintf(stderr, "audacious does not start (apt-get install audacious)\n%s", session.Output().c_str());
    return 3;
  }
  for (pid_t pid : session.LiveProcesses()) ::kill(pid, SIGTERM);
  if (!session.WaitForExit(Seconds(60)) || !fs::exists(registry)) {
    std::fprintf(stderr, "audacious wrote no plugin registry\n%s", session.Output().c_str());
    return 3;
  }
  std::string text;
  {
    std::ifstream in(registry, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  EnablePlugin(text, "iface", gtk ? "/skins.so" : "/skins-qt.so");
  EnablePlugin(text, "output", "/sdlout.so");
  std::ofstream(registry, std::ios::binary | std::ios::trunc) << text;
  std::ofstream(config / "config", std::ios::binary | std::ios::trunc) << "[skins]\nvis_type=3\n";
  session.SetEnvironment("SDL_DISKAUDIOFILE", sound.string());
  if (!session.StartProgram("audacious", {gtk ? "--gtk" : "--qt", song}) ||
      !WaitFor([&] { return AudioProbe(sound.string()).Seconds() > kPlayedBefore; }, Seconds(60))) {
    std::fprintf(stderr, "audacious does not play\n%s", session.Output().c_str());
    return 4;
  }
  return 0;
}

// The CPU of one run over `seconds` of playing: program (or player) and X server; prints each
// thread's share, the busiest first, with its wake-ups a second.
struct Figure {
  double program = 0, server = 0;
  double Together() const { return program + server; }
};

int Run(const std::string& mode, double seconds, Figure& figure) {
  Sample before, after;
  {
    Session session;
    if (!session.Ready()) {
      std::fprintf(stderr, "%s\n", session.Problem().c_str());
      return 2;
    }
    const std::string song = (session.MusicFolder() / "song.wav").string();
    if (!WriteSong(song, seconds)) return 2;
    const bool audacious = mode.rfind("audacious", 0) == 0;
    const int started = audacious ? StartAudacious(session, song, mode == "audacious-gtk")
                                  : StartProgram(session, mode, song);
    if (started != 0) return started;
    before = Take(session, session.ServerProcess());
    std::this_thread::sleep_for(Seconds(seconds));
    after = Take(session, session.ServerProcess());
  }
  const auto programUse = Used(before.program, after.program);
  const auto serverUse = Used(before.server, after.server);
  figure.program = Total(programUse);
  figure.server = Total(serverUse);
  std::vector<ThreadUse> rows;
  for (const auto* use : {&programUse, &serverUse})
    for (const auto& [name, u] : *use) rows.push_back(u);
  std::sort(rows.begin(), rows.end(), [](const ThreadUse& a, const ThreadUse& b) { return a.ns > b.ns; });
  for (const ThreadUse& u : rows)
    if (u.ns > 0 || u.wakeups > 0)
      std::printf("  %-32s %7.3f s  %6.1f wake-ups/s\n", u.name.c_str(), u.ns / 1e9, u.wakeups / seconds);
  if (mode.rfind("audacious", 0) == 0)
    std::printf("%s, %.0f s of a song playing: player %.3f s, X server %.3f s, together %.3f s of CPU\n",
                mode.c_str(), seconds, figure.program, figure.server, figure.Together());
  else
    std::printf("visualiser %s, %.0f s of a song playing: program and worker %.3f s, X server %.3f s, "
                "together %.3f s of CPU\n",
                mode.c_str(), seconds, figure.program, figure.server, figure.Together());
  std::fflush(stdout);
  return 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `pairs` rounds of the mode, audacious in Qt and audacious in GTK in turn, each in a fresh
// session, so that a drift in the machine's speed touches all three alike; the ratios are taken
// within each round.
int RunPairs(const std::string& mode, double seconds, int pairs) {
  const std::vector<std::string> others = {"audacious", "audacious-gtk"};
  std::vector<double> ours;
  std::map<std::string, std::vector<double>> theirs, ratios;
  for (int i = 0; i < pairs; ++i) {
    Figure a;
    if (int status = Run(mode, seconds, a); status != 0) return status;
    ours.push_back(a.Together());
    for (const std::string& other : others) {
      Figure b;
      if (int status = Run(other, seconds, b); status != 0) return status;
      theirs[other].push_back(b.Together());
      ratios[other].push_back(b.Together() > 0 ? a.Together() / b.Together() : 0);
      std::printf("pair %d: %.3f s against %s %.3f s, %.2fx\n", i + 1, a.Together(), other.c_str(),
                  b.Together(), ratios[other].back());
    }
  }
  for (const std::string& other : others) {
    std::printf("visualiser %s against %s, %d pair%s over %.0f s of playing: medians %.3f s against "
                "%.3f s, %.2fx pair by pair (pairs",
                mode.c_str(), other.c_str(), pairs, pairs == 1 ? "" : "s", seconds, Median(ours),
                Median(theirs[other]), Median(ratios[other]));
    for (double r : ratios[other]) std::printf(" %.2f", r);
    std::printf(")\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  const double seconds = argc >= 3 ? std::atof(argv[2]) : 12;
  const int pairs = argc >= 4 ? std::atoi(argv[3]) : 0;
  const bool audacious = mode == "audacious" || mode == "audacious-gtk";
  if ((mode != "on" && mode != "off" && mode != "covered" && !audacious) || seconds <= 0 ||
      pairs < 0 || (pairs > 0 && audacious)) {
    std::fprintf(stderr, "usage: %s on|off|covered|audacious|audacious-gtk [seconds] [pairs]\n",
                 argv[0]);
    return 1;
  }
  // The worker leaves the program's process group; as its reaper this process waits for it too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  Figure figure;
  const int status = pairs > 0 ? RunPairs(mode, seconds, pairs) : Run(mode, seconds, figure);
  while (::waitpid(-1, nullptr, 0) > 0) {
  }
  return status;
}
