// Disc insert and removal, found by looking at the CD drives about once a second on a thread of
// its own (opening a drive can take a while). With no drive to look at, the thread sleeps until
// the mount table or the device nodes change.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/process/form_loop.h"

#include "platform/files/unique_fd.h"

namespace platform {

// What the watch looks at. Every call comes from the watch thread.
class DriveSource {
 public:
  virtual ~DriveSource() = default;
  // Which drives hold a readable disc, by device.
  virtual std::map<std::string, bool> Look() = 0;
  // Sleeps until `wake` (a descriptor) turns readable, ms (< 0: no limit) have passed, or, for a
  // source that TellsChanges, drives may have come or gone.
  virtual void Sleep(Millis ms, int wake);
  // Whether Sleep ends on a change of drives, so that with no drive it may sleep without limit.
  virtual bool TellsChanges() const { return false; }
};

class MediaWatch {
 public:
  using Probe = std::function<std::map<std::string, bool>()>;
  // onChange(arrival) runs on the watch thread for every drive whose disc came or went.
  MediaWatch(std::unique_ptr<DriveSource> source, std::function<void(bool arrival)> onChange,
             Millis interval = 1000);
  // A source that looks with `probe` and sleeps `interval` between looks.
  MediaWatch(Probe probe, std::function<void(bool arrival)> onChange, Millis interval = 1000);
  ~MediaWatch();
  MediaWatch(const MediaWatch&) = delete;
  MediaWatch& operator=(const MediaWatch&) = delete;

  // The CD drives of the volume table, each opened to see whether it holds a disc; the table is
  // built again only after the mounts or the device nodes changed, which also end its sleep.
  static std::unique_ptr<DriveSource> Drives();

 private:
  void Watch();

  std::unique_ptr<DriveSource> source_;
  std::function<void(bool)> onChange_;
  Millis interval_;
  UniqueFd wake_;  // an eventfd the destructor signals
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace platform
