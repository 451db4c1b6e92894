#include "platform/cd/media_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/cd/drive.h"
#include "platform/cd/volumes.h"
#include "platform/files/unique_fd.h"

namespace platform {

namespace {

int PollTimeout(Millis ms) { return ms < 0 ? -1 : static_cast<int>(std::min<Millis>(ms, 1 << 30)); }

// Tells when the volume table may have changed: the kernel flags /proc/self/mounts after every
// mount or unmount, and drives come and go with their nodes in /dev (watched by inotify; where
// that fails, the optical devices listed in /sys/block are compared at every look). Asking
// costs a poll, where building the table reads several files and looks at every drive node.
class VolumeChanges {
 public:
  VolumeChanges()
      : mounts_(::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC)),
        nodes_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (nodes_ &&
        ::inotify_add_watch(nodes_.Get(), "/dev", IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0)
      nodes_.Reset();
  }
  VolumeChanges(const VolumeChanges&) = delete;
  VolumeChanges& operator=(const VolumeChanges&) = delete;

  bool Signalled() const { return mounts_ && nodes_; }

  // Waits up to ms (< 0: no limit) for a change or for `wake` to turn readable.
  void Wait(Millis ms, int wake) { Poll(ms, wake); }

  // True at the first call and whenever mounts or drives changed since the last one.
  bool Changed() {
    Poll(0, -1);
    bool changed = first_ || changed_;
    first_ = changed_ = false;
    if (!nodes_) {
      std::set<std::string> devices = OpticalDevices();
      if (devices != devices_) changed = true;
      devices_ = std::move(devices);
    }
    return changed;
  }

 private:
  // One poll of the change signals; a signal seen is kept for Changed (a mount change is told
  // once only).
  void Poll(Millis ms, int wake) {
    pollfd fds[3] = {{mounts_.Get(), POLLPRI, 0}, {nodes_.Get(), POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 3, PollTimeout(ms)) <= 0) return;
    if (fds[0].revents & (POLLPRI | POLLERR)) changed_ = true;
    if (fds[1].revents & POLLIN) {
      changed_ = true;
      char events[4096];
      while (::read(nodes_.Get(), events, sizeof events) > 0) {
      }
    }
  }

  static std::set<std::string> OpticalDevices() {
    std::set<std::string> names;
    if (DIR* dir = ::opendir("/sys/block")) {
      while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, "sr", 2) == 0) names.insert(entry->d_name);
      ::closedir(dir);
    }
    return names;
  }

  UniqueFd mounts_;
  UniqueFd nodes_;
  bool first_ = true;
  bool changed_ = false;
  std::set<std::string> devices_;
};

class SystemDrives final : public DriveSource {
 public:
  std::map<std::string, bool> Look() override {
    if (changes_.Changed()) {
      cdDevices_.clear();
      for (const Volume& volume : ListVolumes())
        if (volume.kind == VolumeKind::CdRom) cdDevices_.push_back(volume.device);
    }
    std::map<std::string, bool> drives;
    for (const std::string& device : cdDevices_) drives[device] = CdDrive::Open(device) != nullptr;
    return drives;
  }
  void Sleep(Millis ms, int wake) override { changes_.Wait(ms, wake); }
  bool TellsChanges() const override { return changes_.Signalled(); }

 private:
  VolumeChanges changes_;
  std::vector<std::string> cdDevices_;
};

class ProbedDrives final : public DriveSource {
 public:
  explicit ProbedDrives(MediaWatch::Probe probe) : probe_(std::move(probe)) {}
  std::map<std::string, bool> Look() override { return probe_(); }

 private:
  MediaWatch::Probe probe_;
};

}  // namespace

void DriveSource::Sleep(Millis ms, int wake) {
  pollfd fd{wake, POLLIN, 0};
  ::poll(&fd, 1, PollTimeout(ms));
}

MediaWatch::MediaWatch(std::unique_ptr<DriveSource> source, std::function<void(bool)> onChange,
                       Millis interval)
    : source_(std::move(source)),
      onChange_(std::move(onChange)),
      interval_(interval),
      wake_(::eventfd(0, EFD_CLOEXEC)) {
  thread_ = std::thread([this] { Watch(); });
}

MediaWatch::MediaWatch(Probe probe, std::function<void(bool)> onChange, Millis interval)
    : MediaWatch(std::make_unique<ProbedDrives>(std::move(probe)), std::move(onChange), interval) {}

MediaWatch::~MediaWatch() {
  stop_ = true;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wake_.Get(), &one, sizeof one);
  thread_.join();
}

void MediaWatch::Watch() {
  std::map<std::string, bool> before = source_->Look();
  for (;;) {
    // Without a wake descriptor the thread must come back to see stop_.
    bool endless = before.empty() && source_->TellsChanges() && wake_;
    source_->Sleep(endless ? -1 : interval_, wake_.Get());
    if (stop_) return;
    std::map<std::string, bool> now = source_->Look();
    for (auto& [device, present] : now) {
      auto old = before.find(device);
      bool was = old != before.end() && old->second;
      if (present != was) onChange_(present);
    }
    for (auto& [device, present] : before)
      if (present && !now.count(device)) onChange_(false);
    before = std::move(now);
  }
}

std::unique_ptr<DriveSource> MediaWatch::Drives() { return std::make_unique<SystemDrives>(); }

}  // namespace platform
