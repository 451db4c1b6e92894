#include "platform/window_media_watch.h"

#include "platform/cd_drive.h"
#include "platform/volumes.h"

namespace platform {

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
  return [] {
    std::map<std::string, bool> drives;
    for (const Volume& volume : ListVolumes())
      if (volume.kind == VolumeKind::CdRom) drives[volume.device] = CdDrive::Open(volume.device) != nullptr;
    return drives;
  };
}

}  // namespace platform
