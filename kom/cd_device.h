#pragma once
// A CD drive as a CD-audio device that plays in software: audio sectors are read from the disc
// and sounded through the sound output. Positions are CD frames (1/75 s) on the disc's time
// scale, where the first track usually starts at 150 (its address plus the two-second lead-in).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kom/sound_player.h"
#include "platform/cd/drive.h"

namespace kom {

constexpr int64_t kLeadInFrames = 150;

class CdDevice {
 public:
  enum Mode { kPlaying = 0, kPaused = 1, kStopped = 2, kDoorOpen = 3 };

  // Opens the disc in a device (or CUE image); null when there is none.
  static std::unique_ptr<CdDevice> Open(const std::string& device);
  ~CdDevice();

  int TrackCount() const { return int(drive_->Tracks().size()); }
  int64_t TrackStart(int track) const;   // -1 outside 1..count
  int64_t TrackFrames(int track) const;  // -1 outside 1..count or unknown
  int64_t DiscFrames() const;            // first track to the lead-out
  int64_t DiscEnd() const { return drive_->LeadoutLsn() + kLeadInFrames; }

  int64_t Position();
  int CurrentTrack();
  int GetMode();
  // Plays from a position to the end of the disc; false when no sound output opens.
  bool PlayFrom(int64_t frame);
  bool SeekTo(int64_t frame);  // stopped at the position
  bool Pause();
  // Stop playing and move the tray; false, changing nothing, for a drive without a door.
  bool OpenDoor();
  bool CloseDoor();

 private:
  explicit CdDevice(std::unique_ptr<platform::CdDrive> drive);
  int64_t Clamp(int64_t frame) const;
  void Settle();  // playback that ran to the end of the disc stops there

  std::shared_ptr<platform::CdDrive> drive_;
  std::vector<uint8_t> ring_;
  SoundPlayer player_;
  bool playing_ = false;
  bool paused_ = false;
  bool door_open_ = false;
  int64_t play_start_ = 0;
  int64_t rest_ = 0;
};

}  // namespace kom
