// The CPU that playing a song costs with the visualiser on or off, as a user runs it: the staged
// program under its own Xvfb with fresh user folders, a song from the command line, and the CPU
// of every thread of the program, its worker and the X server over a fixed time of playing.
// Not a test. It waits for every process it started (the worker too, which leaves the program's
// process group), so a timer from outside sees the whole cost:
//
//   bench_visualiser_play on|off [seconds]   (default 12 s of playing measured)
//   scripts/bench-pair 5 'build/journey/bench_visualiser_play on' 'build/journey/bench_visualiser_play off'
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace {

using namespace journey;

// CPU nanoseconds of every thread of a process so far; 0 once it is gone.
long long CpuOf(pid_t pid) {
  long long total = 0;
  std::error_code ignored;
  const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
  for (auto& task : fs::directory_iterator(tasks, ignored)) {
    std::ifstream in(task.path() / "schedstat");
    long long ns = 0;
    if (in >> ns) total += ns;
  }
  return total;
}

struct Sample {
  long long program = 0, server = 0;
};

Sample Take(Session& session, pid_t server) {
  Sample s;
  for (pid_t pid : session.LiveProcesses()) s.program += CpuOf(pid);
  s.server = CpuOf(server);
  return s;
}

int Run(bool on, double seconds) {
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
    if (!session.Start({song}) || !session.WaitForMainWindow(Seconds(60))) {
      std::fprintf(stderr, "the program did not come up\n%s", session.Output().c_str());
      return 3;
    }
    // Start-up and the visualiser's first frames are not what is measured.
    if (!WaitFor([&] { return session.WorkerAudio().Seconds() > 2; }, Seconds(30))) {
      std::fprintf(stderr, "the song does not play\n%s", session.Output().c_str());
      return 4;
    }
    before = Take(session, session.ServerProcess());
    std::this_thread::sleep_for(Seconds(seconds));
    after = Take(session, session.ServerProcess());
  }
  const double program = (after.program - before.program) / 1e9;
  const double server = (after.server - before.server) / 1e9;
  std::printf("visualiser %s, %.0f s of a song playing: program and worker %.3f s, X server %.3f s, "
              "together %.3f s of CPU\n",
              on ? "on" : "off", seconds, program, server, program + server);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  const double seconds = argc >= 3 ? std::atof(argv[2]) : 12;
  if ((mode != "on" && mode != "off") || seconds <= 0) {
    std::fprintf(stderr, "usage: %s on|off [seconds]\n", argv[0]);
    return 1;
  }
  // The worker leaves the program's process group; as its reaper this process waits for it too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const int status = Run(mode == "on", seconds);
  while (::waitpid(-1, nullptr, 0) > 0) {
  }
  return status;
}
