/*
 * Reads one CD track at a time into a WAV file and reports through the shared DeviceState, which
 * GrabToFile polls. Start picks a drive and begins the read; device events are posted to the
 * worker's loop, where OnEvent sends them through the router back into Command. Ended then keeps
 * or drops the file. StopGrabAndWait serves start, close and end alike and clears grabProgress and
 * grabTarget, so both are set after it.
 */
#include "zazodur/grab_controller.h"

#include <cstring>

#include "zazodur/device_form.h"
#include "zazodur/file_steps.h"
#include "zazodur/same_word.h"

namespace zazodur {

GrabController::DeviceFactory GrabController::SystemDevices() {
  return [](platform::CdGrabDevice::EventSink sink) {
    return std::make_unique<platform::CdGrabDevice>(platform::CdGrabDevice::SystemDrives(),
                                                    std::move(sink));
  };
}

GrabController::GrabController(Worker& worker, DeviceFactory factory)
    : worker_(worker), state_(worker.state().device), factory_(std::move(factory)) {
  DeviceHooks& hooks = worker_.devices();
  hooks.grab = [this](const DeviceCommand& c) { Command(c); };
  hooks.reloadGrab = [this] { ReloadGrabControl(); };
  hooks.unloadGrab = [this] { Unload(); };
}

GrabController::~GrabController() {
  DeviceHooks& hooks = worker_.devices();
  hooks.grab = nullptr;
  hooks.reloadGrab = nullptr;
  hooks.unloadGrab = nullptr;
  // Reset by hand, because members are destroyed in reverse order: part_ would otherwise go before
  // the device that writes through its descriptor.
  device_.reset();
  state_.grabFormLoaded = 0;
}

void GrabController::Command(const DeviceCommand& c) {
  if (SameWord(c.command, "start")) {
    Start(c);
  } else if (SameWord(c.command, "setframe")) {
    const int p = jobs::LeadingNumber(c.value);
    // Capped at 999, because 1000 ends the wait in GrabToFile and must come from Ended, once the
    // file is published or dropped.
    state_.grabProgress = p <= 999 ? p : 999;
  } else if (SameWord(c.command, "fertig")) {
    Ended(false, false);
  } else if (SameWord(c.command, "fehler")) {
    Ended(true, SameWord(c.value, "write"));
  } else if (SameWord(c.command, "close")) {
    StopGrabAndWait();
  }
}

// A finished read keeps its file under its name; a failed one (or one whose file cannot take
// its name) is deleted, so that no broken track is kept, played or written as if it were whole.
void GrabController::Ended(bool failed, bool writeFailed) {
  // A whole read whose file cannot take its name becomes a write failure, with both flags set.
  if (!failed && part_ && !part_->Publish([this] { worker_.BeatStatus(); })) {
    state_.grabFailureReason = part_->Failure().reason;
    failed = writeFailed = true;
  }
  state_.grabFailed = failed;
  state_.grabWriteFailed = writeFailed;
  // A temporary file has no part, so the empty grabTarget is what keeps the stop below from
  // deleting the finished WAV.
  if (!failed) state_.grabTarget.clear();
  StopGrabAndWait();
  state_.grabProgress = 1000;
}

void GrabController::Start(const DeviceCommand& c) {
  const int track = jobs::LeadingNumber(c.arg5);
  state_.grabReadStarted = false;
  state_.grabFailed = false;
  state_.grabWriteFailed = false;
  state_.grabFailureReason.clear();
  LoadGrabForm();
  StopGrabAndWait();
  const std::string target = TrimBlanks(c.arg4);
  const bool temporary = worker_.IsTemporaryFile(target);
  if (!temporary) {
    part_ = std::make_unique<platform::OutputFile>(target, platform::PublishAs::kReplace, worker_.PartJournal());
    if (!part_->IsOpen() || part_->Descriptor() < 0) {
      state_.grabFailureReason = part_->Failure().reason;
      // Without a part the condition below fails, so grabReadStarted stays false and GrabToFile
      // returns instead of waiting.
      part_.reset();
      state_.grabWriteFailed = true;  // no read starts: the track's file cannot be made
    }
  } else {
    Delete(c.arg4);
  }
  if (device_ && (part_ || temporary)) {
    BurnState& burn = worker_.state().burn;
    device_->Init();
    ChooseDrive(track);
    state_.grabTrackLength = device_->TrackLengthMs(track);
    burn.trackCount = device_->TrackCount();
    if (burn.trackCount < 1) state_.grabTrackLength = 1;
    burn.stepCount = 2 * burn.trackCount + 2;
    device_->SetCopyMode(worker_.state().currentJob.quality != 0 ? 2 : 1);
    if (burn.trackCount >= 1 && burn.trackCount <= kMaxTracks) {
      // The track goes into the part's own file, under its lock, never by its name.
      if (part_) device_->Read(track, part_->Descriptor());
      else device_->Read(track, target);
      state_.grabReadStarted = true;
    }
  }
  state_.grabTarget = c.arg4;
}

// Drive 1 unless it lacks the track, or drive 2 has more tracks or a shorter first track (the
// disc the user has just put in, most likely); then drive 2 or 3, whichever holds the track.
void GrabController::ChooseDrive(int track) {
  platform::CdGrabDevice& d = *device_;
  int count1 = 0, count2 = 0, length1 = 0, length2 = 0;
  if (d.DriveCount() >= 2) {
    // Drive 2 is measured first, so that drive 1 is left selected when the choice ends early.
    d.SelectDrive(2);
    count2 = d.TrackCount();
    if (count2 > 0) length2 = d.TrackLengthMs(1);
  }
  d.SelectDrive(1);
  count1 = d.TrackCount();
  if (count1 > 0) length1 = d.TrackLengthMs(1);
  // With 10 tracks in drive 1 and 12 in drive 2, even track 3 goes to drive 2. The test for
  // length2 above 0 keeps an empty drive 2 from counting as shorter.
  const bool otherDrive = track > count1 || count2 > count1 || (length2 > 0 && length2 < length1);
  if (!otherDrive || d.DriveCount() < 2) return;
  d.SelectDrive(2);
  if (track <= d.TrackCount() || d.DriveCount() < 3) return;
  d.SelectDrive(3);
  // None of the three holds the track, so drive 1 is selected again.
  if (track > d.TrackCount()) d.SelectDrive(1);
}

void GrabController::StopGrabAndWait() {
  if (part_) {
    // The read writes through the part's descriptor: it ends before the part goes.
    if (device_) device_->Stop();
    part_->Discard();
  } else if (!state_.grabTarget.empty()) {
    const std::string target = state_.grabTarget;
    platform::FormLoop& loop = worker_.loop();
    Delete(target);
    if (device_) device_->Stop();
    loop.Sleep(10);
    if (Exists(target)) {
      loop.Sleep(100);
      const platform::Millis t0 = loop.clock().Now();
      // Retries about every 10 ms and gives up after 2600 ms, so that a file that cannot be
      // deleted does not hold the worker forever.
      for (;;) {
        Delete(target);
        if (!Exists(target) || loop.clock().Now() - t0 > kDeleteGiveUp) break;
        loop.Sleep(10);
      }
    }
  }
  part_.reset();
  state_.grabProgress = 0;
  state_.grabTarget.clear();
}

void GrabController::LoadGrabForm() {
  if (state_.grabFormLoaded >= 1) return;
  state_.grabFormLoaded = LoadDeviceForm(worker_.loop(), [this] {
    // The sink itself touches only the loop; the controller is first used inside the posted call,
    // and only while alive_ exists, so an event delivered after its end is dropped.
    platform::FormLoop* loop = &worker_.loop();
    std::weak_ptr<bool> alive = alive_;
    device_ = factory_([this, loop, alive](const platform::CdGrabDevice::Event& e) {
      loop->Post([this, alive, e] {
        if (alive.lock()) OnEvent(e);
      });
    });
    return device_ != nullptr;
  });
}

void GrabController::OnEvent(const platform::CdGrabDevice::Event& e) {
  if (!device_ || e.read != device_->ReadSerial()) return;  // a read that was stopped or replaced
  using Kind = platform::CdGrabDevice::EventKind;
  switch (e.kind) {
    case Kind::Position: return worker_.CommandRouter("grab", "setframe", std::to_string(e.position));
    case Kind::Failure:
      // Stored before the command, since Ended keeps a failed read's reason. Error 0 leaves it
      // empty, and GrabJob then notes no reason for the track.
      state_.grabFailureReason = e.error != 0 ? std::strerror(e.error) : "";
      return worker_.CommandRouter("grab", "fehler");
    case Kind::WriteFailure:
      state_.grabFailureReason = e.error != 0 ? std::strerror(e.error) : "";
      return worker_.CommandRouter("grab", "fehler", "write");
    case Kind::Complete: return worker_.CommandRouter("grab", "fertig");
  }
}

void GrabController::ReloadGrabControl() {
  LoadGrabForm();
  if (!device_) return;
  device_->Init();
  // Drives count from 1; the last stays selected until ChooseDrive selects anew.
  for (int i = 1; i <= device_->DriveCount(); ++i) {
    device_->SelectDrive(i);
    device_->ResetDrive();
  }
}

void GrabController::Unload() { device_.reset(); }

}  // namespace zazodur
