#include "platform/window_media_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "platform/cd_drive.h"
#include "platform/volumes.h"

namespace platform {

namespace {

// Tells when the volume table may have changed: the kernel flags /proc/self/mounts after every
// mount or unmount, and the optical block devices that exist are listed in /sys/block. Asking
// costs a poll and a short directory read, where building the table reads several files and
// looks at every possible drive node.
class VolumeChanges {
 public:
  VolumeChanges() : mounts_(::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC)) {}
  ~VolumeChanges() {
    if (mounts_ >= 0) ::close(mounts_);
  }
  VolumeChanges(const VolumeChanges&) = delete;
  VolumeChanges& operator=(const VolumeChanges&) = delete;

  // True at the first call and whenever mounts or optical devices changed since the last one.
  bool Changed() {
    bool changed = first_ || mounts_ < 0;
    first_ = false;
    pollfd watch{mounts_, POLLPRI, 0};
    if (mounts_ >= 0 && ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR)))
      changed = true;
    std::set<std::string> devices = OpticalDevices();
    if (devices != devices_) changed = true;
    devices_ = std::move(devices);
    return changed;
  }

 private:
  static std::set<std::string> OpticalDevices() {
    std::set<std::string> names;
    if (DIR* dir = ::opendir("/sys/block")) {
      while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, "sr", 2) == 0) names.insert(entry->d_name);
      ::closedir(dir);
    }
    return names;
  }

  int mounts_;
  bool first_ = true;
  std::set<std::string> devices_;
};

}  // namespace

MediaWatch::MediaWatch(Probe probe, std::function<void(bool)> onChange, Millis interval)
    : probe_(std::move(probe)), onChange_(std::move(onChange)), interval_(interval) {
  thread_ = std::thread([this] { Watch(); });
}

MediaWatch::~MediaWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void MediaWatch::Watch() {
  std::map<std::string, bool> before = probe_();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(interval_), [this] { return stop_; })) {
    lock.unlock();
    std::map<std::string, bool> now = probe_();
    for (auto& [device, present] : now) {
      auto old = before.find(device);
      bool was = old != before.end() && old->second;
      if (present != was) onChange_(present);
    }
    for (auto& [device, present] : before)
      if (present && !now.count(device)) onChange_(false);
    before = std::move(now);
    lock.lock();
  }
}

MediaWatch::Probe MediaWatch::DriveProbe() {
  auto changes = std::make_shared<VolumeChanges>();
  auto cdDevices = std::make_shared<std::vector<std::string>>();
  return [changes, cdDevices] {
    if (changes->Changed()) {
      cdDevices->clear();
      for (const Volume& volume : ListVolumes())
        if (volume.kind == VolumeKind::CdRom) cdDevices->push_back(volume.device);
    }
    std::map<std::string, bool> drives;
    for (const std::string& device : *cdDevices) drives[device] = CdDrive::Open(device) != nullptr;
    return drives;
  };
}

}  // namespace platform
