// The program's watch over its hidden worker as a user meets it: a worker that stops answering
// while a song plays is replaced, and the next song plays.
#include "journey/tests/main_window.h"

#include <signal.h>

#include <fstream>
#include <iterator>

namespace journey::main_window {
namespace {

// The worker of this session: a "zazodur" process whose HOME is the session's; -1 when none.
pid_t SessionWorker(const Session& session) {
  const std::string home = "HOME=" + session.Home().string();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name != kWorkerProcess) continue;
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    const std::string variables((std::istreambuf_iterator<char>(environ)), {});
    if (variables.find(std::string(1, '\0') + home + '\0') != std::string::npos ||
        variables.starts_with(home + '\0'))
      return static_cast<pid_t>(std::stoi(pid));
  }
  return -1;
}

// A stopped worker still holds its presence, so only its status and its I/O, which no longer
// move, tell that it hangs; the program decides once to end it, says so once, and starts
// another, which plays the next song. (The watch's limit, 45 s for users, is 5 s here.)
TEST_F(MainWindow, AWorkerThatStopsAnsweringIsReplacedAndTheNextSongPlays) {
  Song("a440.wav", {440, 120});
  Song("b660.wav", {660, 30});
  session.SetEnvironment("TUNEGARDEN_WORKER_STALL_MS", "5000");
  Open();
  session.input().DoubleClick(At(ListerRow(0)));
  ASSERT_TRUE(Hears(440)) << Heard();
  const pid_t stuck = SessionWorker(session);
  ASSERT_GT(stuck, 0);
  ::kill(stuck, SIGSTOP);

  // The program looks about every two seconds; the limit is only a guard.
  EXPECT_TRUE(WaitFor([&] {
    const pid_t now = SessionWorker(session);
    return now > 0 && now != stuck;
  }, Seconds(70))) << session.Output();
  session.input().DoubleClick(At(ListerRow(1)));
  EXPECT_TRUE(Hears(660)) << Heard();
  const std::string output = session.Output();
  const std::string said = "the worker stopped answering; it is replaced";
  const size_t first = output.find(said);
  EXPECT_NE(first, std::string::npos) << output;
  EXPECT_EQ(output.find(said, first + 1), std::string::npos) << output;
}

}  // namespace
}  // namespace journey::main_window
