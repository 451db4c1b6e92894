// The grab controller: the CD grab device behind the router's word "grab". It chooses the drive
// that holds the track, starts the read into a WAV file and turns the device's events into the
// sub-commands "setframe", "fertig" and "fehler" (value "write" when the file could not be
// written), delivered only while the worker pumps.
#pragma once

#include <functional>
#include <memory>

#include "platform/cd/grab.h"
#include "platform/files/output_file.h"
#include "zazodur/worker.h"

namespace zazodur {

class GrabController {
 public:
  // Makes the grab device with its event sink; null when it cannot be made.
  using DeviceFactory =
      std::function<std::unique_ptr<platform::CdGrabDevice>(platform::CdGrabDevice::EventSink)>;
  static DeviceFactory SystemDevices();  // the CD drives and images of this machine

  // Plugs itself into the worker's device hooks; the worker must outlive it.
  GrabController(Worker& worker, DeviceFactory factory);
  ~GrabController();  // unplugs, stops a read

  void Command(const DeviceCommand& c);
  void StopGrabAndWait();  // a read under way is stopped and its file deleted
  void LoadGrabForm();
  void ReloadGrabControl();
  void Unload();
  platform::CdGrabDevice* Device() { return device_.get(); }

 private:
  static constexpr platform::Millis kDeleteGiveUp = 2600;
  static constexpr int kMaxTracks = 101;

  void Start(const DeviceCommand& c);
  void ChooseDrive(int track);
  void Ended(bool failed, bool writeFailed);
  void OnEvent(const platform::CdGrabDevice::Event& e);  // on the worker's thread

  Worker& worker_;
  DeviceState& state_;
  DeviceFactory factory_;
  std::unique_ptr<platform::CdGrabDevice> device_;
  // The WAV file being read, under its hidden name until it is whole, written through the
  // part's descriptor. The worker's temporary files (read while they grow, or kept for the
  // encoder) have none.
  std::unique_ptr<platform::OutputFile> part_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // guards posted events
};

}  // namespace zazodur
