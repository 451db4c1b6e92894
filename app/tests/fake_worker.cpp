// A stand-in worker for the program's tests: holds the worker's presence, writes a status of ten
// lines, notes the files it is asked to play, and ends on the exit job. "worker.log" in its current folder says what happened.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "kom/zrt_kom.h"
#include "platform/process/presence_lock.h"

namespace {

void Note(const std::string& line) {
  std::ofstream log("worker.log", std::ios::app);
  log << line << "\n";
}

// The value on the line after `key` in a job text, or "".
std::string ValueOf(const std::string& job, const std::string& key) {
  size_t at = job.find("\r" + key + "\r");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return job.substr(at, job.find('\r', at) - at);
}

}  // namespace

int main() {
  auto presence = platform::PresenceLock::TryAcquire("Wubo_Kom");
  if (!presence) return 0;
  Note("started " + std::to_string(::getpid()));
  std::string status = "#Anfang#\r";
  for (int i = 0; i < 9; ++i) status += "line\r";
  KomSetString(status.c_str(), 1);
  Note("ready");  // joined the channel: a job written from now on is seen
  std::string buffer(30000, '\0');
  int missing = 0;
  std::string played;  // the last play job noted
  while (missing < 250) {  // five seconds without the main program: end as the worker does
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    missing = platform::PresenceLock::IsHeld("Wubo Tunegarden") ? 0 : missing + 1;
    if (KomGetString(buffer.data(), 0) != 0) continue;
    std::string job(buffer.c_str());
    if (job.rfind("#Anfang#", 0) == 0 && ValueOf(job, "command") == "play" && job != played) {
      played = job;
      Note("play " + ValueOf(job, "file000"));
    }
    size_t at = job.find("command\rende\r");
    if (job.rfind("#Anfang#", 0) == 0 && at != std::string::npos) {
      size_t number = job.find("Auftragsnummer\r");
      Note("ende " + job.substr(number + 15, job.find('\r', number + 15) - number - 15));
      KomSetString("", 1);
      return 0;
    }
  }
  Note("gave up");
  return 0;
}
