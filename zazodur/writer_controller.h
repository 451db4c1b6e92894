// The writer controller: the CD writer device behind the router's word "write", the routines
// that find the writer, test it and write one prepared track, and the device's events, which
// set the writer state of BurnState. Events are delivered only while the worker pumps.
#pragma once

#include <functional>
#include <memory>

#include "platform/cd/writer.h"
#include "zazodur/worker.h"

namespace zazodur {

class WriterController final : public WriterRoutines {
 public:
  // Makes the writer device with its event sink; null when it cannot be made.
  using DeviceFactory =
      std::function<std::unique_ptr<platform::CdWriterDevice>(platform::CdWriterDevice::EventSink)>;
  // The writer of this machine: the image writer or the libburn drive that the environment
  // names; tracks wait in tempFolder.
  static DeviceFactory SystemDevice(std::string tempFolder);
  // The writer of this machine's data CDs when it is another than SystemDevice's (audio CDs go
  // to an image); null when one writer takes both kinds.
  static std::unique_ptr<platform::CdWriterBackEnd> SystemDataWriter();

  // A write that sends no event for this long has hung: it is aborted and counts as failed.
  static constexpr platform::Millis kSilenceLimit = 5 * 60 * 1000;

  // Plugs itself into the worker's device hooks; the worker must outlive it. dataWriter, when
  // given, is the writer whose disc the readiness test of a data CD asks about.
  WriterController(Worker& worker, DeviceFactory factory,
                   platform::Millis silenceLimit = kSilenceLimit,
                   std::unique_ptr<platform::CdWriterBackEnd> dataWriter = nullptr);
  ~WriterController() override;  // unplugs; a write under way is stopped, a partial disc discarded

  void Command(const DeviceCommand& c);  // "init" loads the device; "close" and "stop" do nothing
  bool DetectWriter(int attempt, const std::string& word) override;
  bool SchreibeTest(const std::string& word, DiscKind kind) override;
  bool SchreibeTrack(const std::string& word) override;
  void DiscardDisc() override;
  void Abort();  // a write that has not reported progress yet
  void Unload();

 private:
  bool Open();
  void SelectAdapterAndDevice(int adapter);
  bool Fail();  // after a failed write step: the disc begun is forgotten
  bool WaitForWrite(const std::string& word);
  void OnEvent(const platform::CdWriterDevice::Event& e);  // on the worker's thread

  Worker& worker_;
  BurnState& burn_;
  DeviceFactory factory_;
  std::unique_ptr<platform::CdWriterDevice> device_;
  std::unique_ptr<platform::CdWriterBackEnd> dataWriter_;
  platform::Millis silenceLimit_;
  platform::Millis lastEvent_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // guards posted events
};

}  // namespace zazodur
