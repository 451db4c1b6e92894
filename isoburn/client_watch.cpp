#include "isoburn/client_watch.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "platform/process/form_loop.h"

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
    : shared_(std::make_shared<Shared>()) {
  shared_->onGone = std::move(onGone);
  shared_->graceMs = graceMs;
  thread_ = std::thread([shared = shared_] { Run(shared); });
}

ClientWatch::~ClientWatch() {
  {
    std::lock_guard<std::mutex> lock(shared_->calling);
    shared_->stopping = true;
  }
  // A timer under way keeps the process's last resort through the rest of its teardown.
  if (shared_->gone) thread_.detach();
  else thread_.join();
}

void ClientWatch::Run(const std::shared_ptr<Shared>& shared) {
  const sigset_t set = TerminationSignals();
  const timespec check{0, kCheckNanoseconds};
  for (;;) {
    if (shared->stopping) return;
    const bool signalled = ::sigtimedwait(&set, nullptr, &check) >= 0;
    if (signalled || (client != 0 && ::getppid() != client)) break;
  }
  {
    std::lock_guard<std::mutex> lock(shared->calling);
    if (shared->stopping) return;
    shared->gone = true;
    if (shared->onGone) shared->onGone();
  }
  // A burn or a teardown that does not end (a writer that no longer takes data, a client that
  // no longer reads) must not keep the process.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(shared->graceMs);
  for (;;) {
    if (std::chrono::steady_clock::now() >= end) std::_Exit(1);
    const timespec pause{0, kCheckNanoseconds / 4};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace isoburn
