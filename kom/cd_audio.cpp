/*
 * Keeps the open CD devices by drive letter and controls them through plain functions in kom and
 * through C exports. The kom functions take the drive as text, look up its device and answer -1
 * when it is not open, so OpenCdDevice comes first. The exports work on one selected drive, kept
 * with the last track and the jog point in a single shared state. cdplay selects and opens a drive
 * when no selection stands; cdstop closes it and forgets it. The devices count in frames from the
 * start of the disc, and the conversion to seconds and milliseconds happens here.
 */
#include "kom/cd_audio.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>

#include "kom/cd_device.h"
#include "kom/zrt_kom_sound.h"
#include "platform/cd/volumes.h"

namespace kom {

namespace {

constexpr const char* kSeparator = "#$#";
constexpr int64_t kMsPerFrameScale = 1000;
constexpr int kJogIdle = -1;

int64_t FramesToMs(int64_t frames) { return frames * kMsPerFrameScale / platform::kCdFramesPerSecond; }
// Rounded, so that a time read from a position leads back to that position.
int64_t MsToFrames(int64_t ms) {
  // At 75 frames per second frame 1 reads as 13 ms; 13 * 75 + 500 = 1475 leads back to frame 1,
  // where plain division would give 0.
  return (ms * platform::kCdFramesPerSecond + kMsPerFrameScale / 2) / kMsPerFrameScale;
}

struct CdState {
  // Slot 0 is A and slot 25 is Z; an empty slot means that the drive is not open.
  std::array<std::unique_ptr<CdDevice>, 26> devices;
  char selected = 0;        // letter of the drive the exports use
  bool selection = false;   // set once SelectCdDrive chose it
  int track = 0;            // last track given to cdplay
  int track_seconds = 0;    // its length when cdplay was called
  int jog_start = kJogIdle;  // ms
};

// Never destroyed: devices are closed explicitly, not by exit-time destructors.
CdState& State() {
  static CdState* state = new CdState;
  return *state;
}

// At exit, drives still playing are stopped before the rest of the library goes away.
struct CloseDevicesAtExit {
  // Only the slots are emptied; the state itself stays, so a later call finds no device rather
  // than a destroyed object.
  ~CloseDevicesAtExit() {
    for (auto& device : State().devices) device.reset();
  }
} close_devices_at_exit;

int IndexOf(const std::string& drive) {
  if (drive.empty()) return -1;
  // toupper needs a value in the range of unsigned char, hence the cast. Only the first character
  // counts: "e:" gives index 4.
  const int c = std::toupper(static_cast<unsigned char>(drive[0]));
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

CdDevice* DeviceOf(const std::string& drive) {
  const int index = IndexOf(drive);
  return index < 0 ? nullptr : State().devices[size_t(index)].get();
}

// With nothing selected this is an empty text, for which IndexOf gives -1 and the calls that take
// a drive fail.
std::string Selected() { return State().selected ? std::string(1, State().selected) : ""; }

}  // namespace

int ListCdDrives(std::string& text) {
  text.clear();
  for (const platform::Volume& volume : platform::ListVolumes()) {
    if (volume.kind != platform::VolumeKind::CdRom) continue;
    if (!text.empty()) text += kSeparator;
    text.push_back(volume.letter);
  }
  return text.empty() ? -1 : 0;
}

int OpenCdDevice(const std::string& drive) {
  const int index = IndexOf(drive);
  if (index < 0) return -1;
  auto& slot = State().devices[size_t(index)];
  // An open device is kept as it is, so opening twice neither looks up the volume again nor
  // disturbs what plays.
  if (slot) return 0;
  const std::optional<platform::Volume> volume = platform::FindVolume(char('A' + index));
  if (!volume || volume->kind != platform::VolumeKind::CdRom) return -1;
  slot = CdDevice::Open(volume->device);
  return slot ? 0 : -1;
}

int CloseCdDevice(const std::string& drive) {
  const int index = IndexOf(drive);
  if (index < 0 || !State().devices[size_t(index)]) return -1;
  State().devices[size_t(index)].reset();
  return 0;
}

int GetCdMode(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  return device ? device->GetMode() : -1;
}

int GetTrackCount(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  return device ? device->TrackCount() : -1;
}

int GetCurrentTrack(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  return device ? device->CurrentTrack() : -1;
}

int GetTrackList(const std::string& drive, std::string& text) {
  CdDevice* device = DeviceOf(drive);
  if (!device) return -1;
  const int count = device->TrackCount();
  text = std::to_string(device->DiscFrames() / platform::kCdFramesPerSecond) + kSeparator +
         std::to_string(count);
  int64_t last = -1;
  for (int track = 1; track <= count; ++track) {
    const int64_t frames = device->TrackFrames(track);
    last = frames < 0 ? -1 : frames / platform::kCdFramesPerSecond;
    text += kSeparator + std::to_string(last);
  }
  // The result follows the last track alone: an unreadable length before it leaves the result at
  // 0, while a disc with no tracks gives -1.
  return last >= 0 ? 0 : -1;
}

int GetCurrentTrackLength(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  if (!device) return -1;
  const int64_t frames = device->TrackFrames(device->CurrentTrack());
  return frames < 0 ? -1 : int(frames / platform::kCdFramesPerSecond);
}

int GetTrackPosition(const std::string& drive, std::string& text) {
  CdDevice* device = DeviceOf(drive);
  if (!device) return -1;
  const int track = device->CurrentTrack();
  const int seconds =
      int((device->Position() - device->TrackStart(track)) / platform::kCdFramesPerSecond);
  text = std::to_string(track) + kSeparator + std::to_string(seconds);
  return seconds;
}

// The result is also negative when the position lies before the given track; cdgetposition_ms
// relies on that to choose its fallback.
int GetPositionInTrackMs(const std::string& drive, int track) {
  CdDevice* device = DeviceOf(drive);
  if (!device || device->TrackStart(track) < 0) return -1;
  return int(FramesToMs(device->Position() - device->TrackStart(track)));
}

int GetPositionSeconds(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  return device ? int(device->Position() / platform::kCdFramesPerSecond) : -1;
}

int PlayCd(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  // The device's position is where it rests after a pause or seek, so this both starts and
  // resumes.
  return device && device->PlayFrom(device->Position()) ? 0 : -1;
}

int GotoTrack(const std::string& drive, int track) {
  CdDevice* device = DeviceOf(drive);
  if (!device) return -1;
  const int64_t start = device->TrackStart(track);
  if (start < 0) return -1;
  // A playing drive plays on from the new track, while a resting one is only moved there. An
  // invalid track number has already ended in -1, which gives NextCdTrack and PreviousCdTrack
  // their limits.
  const bool ok = device->GetMode() == CdDevice::kPlaying ? device->PlayFrom(start)
                                                          : device->SeekTo(start);
  return ok ? 0 : -1;
}

int StopCdTrack(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  if (!device) return -1;
  // Pausing first takes the device out of playing mode, so GotoTrack seeks to the start of the
  // track instead of playing it again. That seek also clears the pause and leaves the drive
  // stopped.
  device->Pause();
  return GotoTrack(drive, device->CurrentTrack());
}

int SeekCd(const std::string& drive, int64_t position_ms) {
  CdDevice* device = DeviceOf(drive);
  if (!device || position_ms < 0) return -1;
  if (position_ms <= 2) return GotoTrack(drive, 1);
  const bool playing = device->GetMode() == CdDevice::kPlaying;
  // The position counts from the start of the disc, not of a track. Targets past the end are cut
  // here; the device raises those before track 1 to its start.
  const int64_t target = std::min(MsToFrames(position_ms), device->DiscEnd());
  const bool ok = playing ? device->PlayFrom(target) : device->SeekTo(target);
  return ok ? 0 : -1;
}

int SeekInTrack(const std::string& drive, int track, int64_t offset_ms) {
  CdDevice* device = DeviceOf(drive);
  if (!device || device->TrackStart(track) < 0) return -1;
  // The offset is not held within the track: with a track starting at 202000 ms, an offset of 3000
  // seeks to 205000, and a long one runs into the next track.
  return SeekCd(drive, FramesToMs(device->TrackStart(track)) + offset_ms);
}

int SelectCdDrive(int track) {
  std::string drives;
  if (ListCdDrives(drives) != 0) return -1;
  const std::string first = drives.substr(0, 1);
  // Only the first CD drive listed is tried. It stays open even when it has fewer tracks than
  // asked for, but is then not selected.
  if (OpenCdDevice(first) != 0 || GetTrackCount(first) < track) return -1;
  State().selected = first[0];
  State().selection = true;
  return 0;
}

int OpenCdDoor(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  return device && device->OpenDoor() ? 0 : -1;
}

int CloseCdDoor(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  return device && device->CloseDoor() ? 0 : -1;
}

int PauseCd(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  if (!device || device->GetMode() == CdDevice::kDoorOpen) return -1;
  return device->Pause() ? 0 : -1;
}

int NextCdTrack(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  return device ? GotoTrack(drive, device->CurrentTrack() + 1) : -1;
}

int PreviousCdTrack(const std::string& drive) {
  CdDevice* device = DeviceOf(drive);
  return device ? GotoTrack(drive, device->CurrentTrack() - 1) : -1;
}

int MoveCd(const std::string& drive, int64_t offset_ms) {
  CdDevice* device = DeviceOf(drive);
  if (!device || device->GetMode() == CdDevice::kDoorOpen) return -1;
  const int64_t target = FramesToMs(device->Position()) + offset_ms;
  // Moving back too far stops at track 1: from 5000 ms with an offset of -10000 the target is
  // -5000, which SeekCd would refuse, so the start of track 1 is used instead.
  return SeekCd(drive, std::max<int64_t>(target, FramesToMs(device->TrackStart(1))));
}

void ReleaseCdSelection() {
  if (State().selected) CloseCdDevice(Selected());
  State().selection = false;
}

}  // namespace kom

using kom::Selected;
using kom::State;

extern "C" {

int32_t cdplay(int32_t track) {
  if (!State().selection) kom::SelectCdDrive(track);
  // Track 0 skips this step and plays from the current position.
  if (track != 0) kom::GotoTrack(Selected(), track);
  const int32_t result = kom::PlayCd(Selected());
  State().track = track;
  // Read after playing has begun, so that the current track, and with it the length, is the new
  // one.
  State().track_seconds = cdgettrackduration(0);
  return result;
}

int32_t cdstop(void) {
  State().selection = false;
  State().jog_start = kom::kJogIdle;
  if (!State().selected) return -1;
  // The drive is stopped before its device is closed, and the letter is cleared last because both
  // calls need it. The result is that of the stop.
  const int32_t result = kom::StopCdTrack(Selected());
  kom::CloseCdDevice(Selected());
  State().selected = 0;
  return result;
}

int32_t cdgettrackduration(int32_t track) {
  if (!State().selection) kom::SelectCdDrive(track);
  if (!State().selected) return -1;
  if (track == 0) return kom::GetCurrentTrackLength(Selected());
  std::string list;
  kom::GetTrackList(Selected(), list);
  size_t at = 0;
  // The list begins with the total and the count, so the length of track n follows n + 1
  // separators: in "2400#$#2#$#1000#$#1400" track 2 skips three and reads 1400. A track past the
  // end, or an empty list from a failed query, runs out of separators and gives -1.
  for (int32_t i = 0; i <= track; ++i) {
    const size_t next = list.find(kom::kSeparator, at);
    if (next == std::string::npos || track < 0) return -1;
    at = next + 3;
  }
  return int32_t(std::strtol(list.c_str() + at, nullptr, 10));
}

int32_t cdgetposition_ms(void) {
  if (!State().selected) return 0;
  const int ms = kom::GetPositionInTrackMs(Selected(), State().track);
  if (ms >= 0) return ms;
  std::string text;
  // Reached when the stored track is 0 or playing has moved before it; the place in the current
  // track then serves, in whole seconds.
  return std::max(kom::GetTrackPosition(Selected(), text), 0) * 1000;
}

int32_t cdgetposition_pm(void) {
  if (!State().selected || State().track_seconds <= 0) return 0;  // no length known yet
  // Milliseconds divided by seconds are already per mille: 90000 ms of 180 s give 500.
  return cdgetposition_ms() / State().track_seconds;
}

int32_t cdsetposition(int32_t per_mille) {
  if (!State().selected) return -1;
  const int track = kom::GetCurrentTrack(Selected());
  const int64_t seconds = cdgettrackduration(0);
  // Per mille times seconds gives milliseconds: 500 of 180 s is 90000. The product is taken in 64
  // bits so that it cannot overflow.
  return kom::SeekInTrack(Selected(), track, int64_t(per_mille) * seconds);
}

// Imitates fast winding by jumps while the disc plays. The first call only notes the position;
// later calls wait until more than `step_ms` has been played and then jump in proportion to it. A
// step of 0 or less ends the jog.
int32_t cdjog(int32_t speed, int32_t step_ms) {
  auto& state = State();
  if (step_ms <= 0) {
    state.jog_start = kom::kJogIdle;
    return 1;
  }
  const int32_t now = cdgetposition_ms();
  if (state.jog_start < 0) {
    state.jog_start = now;
    return 1;
  }
  const int32_t elapsed = now - state.jog_start;
  if (elapsed <= step_ms) return 0;
  // Speed 10000 adds nothing, higher values go forward and lower ones back. With speed 30000 and
  // 500 ms played since the last point, 200 * 500 / 100 adds 1000 ms to the position.
  int64_t target = now + int64_t((speed - 10000) / 100) * elapsed / 100;
  if (target < 0) target = 0;
  const int64_t length = kom::GetCurrentTrackLength(Selected());
  if (target / 1000 >= length) target = length * 1000;
  // Jumps of 100 ms or less are not worth a seek, which would restart a playing stream.
  if (std::llabs(target - now) > 100) {
    kom::SeekInTrack(Selected(), kom::GetCurrentTrack(Selected()), target);
  }
  // The next stretch is measured from the target, so the jump itself does not count as played
  // time.
  state.jog_start = int32_t(target);
  return 0;
}

}  // extern "C"
