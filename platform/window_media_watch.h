// Disc insert and removal, found by polling the CD drives about once a second on a thread of
// its own (opening a drive can take a while).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/form_loop.h"

namespace platform {

class MediaWatch {
 public:
  // Which drives hold a readable disc, by device.
  using Probe = std::function<std::map<std::string, bool>()>;
  // onChange(arrival) runs on the watch thread for every drive whose disc came or went.
  MediaWatch(Probe probe, std::function<void(bool arrival)> onChange, Millis interval = 1000);
  ~MediaWatch();
  MediaWatch(const MediaWatch&) = delete;
  MediaWatch& operator=(const MediaWatch&) = delete;

  // The CD drives of the volume table, each opened to see whether it holds a disc; the table is
  // built again only after the mounts or the optical devices changed. Watch thread only.
  static Probe DriveProbe();

 private:
  void Watch();

  Probe probe_;
  std::function<void(bool)> onChange_;
  Millis interval_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace platform
