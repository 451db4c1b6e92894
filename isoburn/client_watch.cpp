#include "isoburn/client_watch.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "platform/form_loop.h"

namespace isoburn {

namespace {

constexpr long kCheckNanoseconds = 200 * 1000 * 1000;
pid_t client = 0;  // the parent that started the server, set by Arm

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
  return set;
}

}  // namespace

bool ClientWatch::Arm() {
  platform::FormLoop::BlockTerminationSignals();
  client = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  return ::getppid() == client;  // a parent that died before the request sent nothing
}

ClientWatch::ClientWatch(std::function<void()> onGone, int graceMs)
    : onGone_(std::move(onGone)), graceMs_(graceMs), thread_([this] { Run(); }) {}

ClientWatch::~ClientWatch() {
  stopping_ = true;
  thread_.join();
}

void ClientWatch::Run() {
  const sigset_t set = TerminationSignals();
  const timespec check{0, kCheckNanoseconds};
  while (!stopping_) {
    const bool signalled = ::sigtimedwait(&set, nullptr, &check) >= 0;
    if (!signalled && (client == 0 || ::getppid() == client)) continue;
    gone_ = true;
    if (onGone_) onGone_();
    break;
  }
  // A burn that does not stop (a writer that no longer takes data) must not keep the process.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs_);
  while (gone_ && !stopping_) {
    if (std::chrono::steady_clock::now() >= end) std::_Exit(1);
    const timespec pause{0, kCheckNanoseconds / 4};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace isoburn
