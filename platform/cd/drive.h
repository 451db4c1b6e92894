#pragma once
// An audio CD in a drive or a CUE/BIN disc image (libcdio): table of contents and audio sectors.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr int kCdSectorBytes = 2352;    // 1/75 s of 44100 Hz 16-bit stereo
constexpr int kCdFramesPerSecond = 75;
constexpr int kCdDataSectorBytes = 2048;  // the user data of a mode-1 sector

struct CdTrack {
  int number = 0;
  int32_t first_lsn = 0;
  int32_t sectors = 0;  // up to the next track or the lead-out
  bool audio = true;
};

// libcdio's own log ends the process on any error it logs, a failed read of a disc image's
// file among them: this keeps the process, and keeps the error for the thread that met it, so
// that the read fails as a read. Installed by every opening of a drive; safe to call often.
void KeepCdioErrors();
// Whether libcdio logged an error on this thread since the last call (which clears it); errno
// is then set to the system's error of that moment (EIO when there was none).
bool TakeCdioError();

// One opened disc. Reads may come from any one thread at a time.
class CdDrive {
 public:
  // Opens a device path or a CUE file; null when there is no readable disc.
  static std::unique_ptr<CdDrive> Open(const std::string& device);
  ~CdDrive();

  const std::vector<CdTrack>& Tracks() const { return tracks_; }
  int32_t LeadoutLsn() const { return leadout_; }
  // Reads `count` audio sectors from `lsn` (kCdSectorBytes each, little-endian samples). A
  // read that failed, even part-way, answers false with errno set.
  bool ReadAudio(int32_t lsn, uint32_t count, uint8_t* out);
  // Reads `count` sectors of a data track from `lsn` (kCdDataSectorBytes each).
  bool ReadData(int32_t lsn, uint32_t count, uint8_t* out);

  // Whether the drive has a tray to open and close (a disc image has none). No reads may run
  // while the door moves.
  bool HasDoor() const;
  // Ejects the disc; from then on the drive has no tracks and reads fail. False when the drive
  // cannot, and then the disc stays.
  bool OpenDoor();
  // Closes the tray and reads the table of contents of the disc inside, if there is one.
  bool CloseDoor();

 private:
  CdDrive(void* cdio, std::string source);
  bool ReadToc();

  void* cdio_;
  std::string source_;  // the device path or CUE file it was opened from
  int driver_ = 0;      // libcdio's driver id, to reach the same drive again
  std::vector<CdTrack> tracks_;
  int32_t leadout_ = 0;
};

}  // namespace platform
