// The CPU that playing a song costs with the visualiser on or off, as a user runs it: the staged
// program under its own Xvfb with fresh user folders, a song from the command line, and the CPU
// of every thread of the program, its worker and the X server over a fixed time of playing, with
// each thread's share and wake-ups (voluntary context switches) a second.
// Not a test. It waits for every process it started (the worker too, which leaves the program's
// process group), so a timer from outside sees the whole cost:
//
//   bench_visualiser_play on|off|covered [seconds]   (default 12 s of playing measured)
//   ("covered": on, with another program's plain window over the whole main window)
//   scripts/bench-pair 5 'build/journey/bench_visualiser_play on' 'build/journey/bench_visualiser_play off'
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

int Run(const std::string& mode, double seconds) {
  const bool on = mode != "off";
  Sample before, after;
  {
    Session session;
    if (!session.Ready()) {
      std::fprintf(stderr, "%s\n", session.Problem().c_str());
      return 2;
    }
    // Three tones in turn, so that the picture changes as it does with music.
    const std::string song = (session.MusicFolder() / "song.wav").string();
    const double part = (seconds + 20) / 3;
    if (!WriteTonesWav(song, {{220, part, 0.8}, {660, part, 0.5}, {330, part, 0.9}})) return 2;
    if (!on) {
      fs::create_directories(session.UserFolder());
      std::ofstream(session.UserFolder() / "tunegarden.opt", std::ios::binary)
          << "Option.Animation.Value=Off\r\n";
    }
    const auto window = session.Start({song}) ? session.WaitForMainWindow(Seconds(60)) : std::nullopt;
    if (!window) {
      std::fprintf(stderr, "the program did not come up\n%s", session.Output().c_str());
      return 3;
    }
    // Start-up and the visualiser's first frames are not what is measured.
    if (!WaitFor([&] { return session.WorkerAudio().Seconds() > 2; }, Seconds(30))) {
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
    before = Take(session, session.ServerProcess());
    std::this_thread::sleep_for(Seconds(seconds));
    after = Take(session, session.ServerProcess());
  }
  const auto programUse = Used(before.program, after.program);
  const auto serverUse = Used(before.server, after.server);
  const double program = Total(programUse), server = Total(serverUse);
  // Each thread's share, the busiest first, with its wake-ups a second.
  std::vector<ThreadUse> rows;
  for (const auto* use : {&programUse, &serverUse})
    for (const auto& [name, u] : *use) rows.push_back(u);
  std::sort(rows.begin(), rows.end(), [](const ThreadUse& a, const ThreadUse& b) { return a.ns > b.ns; });
  for (const ThreadUse& u : rows)
    if (u.ns > 0 || u.wakeups > 0)
      std::printf("  %-32s %7.3f s  %6.1f wake-ups/s\n", u.name.c_str(), u.ns / 1e9, u.wakeups / seconds);
  std::printf("visualiser %s, %.0f s of a song playing: program and worker %.3f s, X server %.3f s, "
              "together %.3f s of CPU\n",
              mode.c_str(), seconds, program, server, program + server);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  const double seconds = argc >= 3 ? std::atof(argv[2]) : 12;
  if ((mode != "on" && mode != "off" && mode != "covered") || seconds <= 0) {
    std::fprintf(stderr, "usage: %s on|off|covered [seconds]\n", argv[0]);
    return 1;
  }
  // The worker leaves the program's process group; as its reaper this process waits for it too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const int status = Run(mode, seconds);
  while (::waitpid(-1, nullptr, 0) > 0) {
  }
  return status;
}
