// The CD grab device: reads an audio track of one of the CD drives (or CUE/BIN images) into a
// 44.1 kHz 16-bit stereo WAV file on a reader thread of its own, and reports the read's
// progress, completion or failure through events. Copy mode 1 reads the sectors as they are,
// mode 2 a drive's through cdio-paranoia's error correction. A read that fails fails its track
// alone, never the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/cd/drive.h"

namespace platform {

class CdGrabDevice {
 public:
  // Failure: the track could not be read; WriteFailure: its file could not be made or written.
  enum class EventKind { Position, Failure, WriteFailure, Complete };
  struct Event {
    EventKind kind;
    int position;      // per mille of the track read so far (Position)
    std::uint64_t read;  // the read that sent it, as ReadSerial counts
    int error = 0;       // the errno of the failed read (Failure, 0 when unknown) or of the
                         // file's write, sync or making (WriteFailure)
  };
  // Called on the reader thread (on the caller's for a read that cannot start); the receiver
  // hands the event over to its own thread.
  using EventSink = std::function<void(const Event&)>;

  // devices: the drives in drive-number order (device paths or CUE files).
  CdGrabDevice(std::vector<std::string> devices, EventSink sink);
  ~CdGrabDevice();  // stops a read still under way
  CdGrabDevice(const CdGrabDevice&) = delete;
  CdGrabDevice& operator=(const CdGrabDevice&) = delete;

  // The CD drives of this machine in drive-letter order, images included.
  static std::vector<std::string> SystemDrives();

  // All of these run on the owner's thread.
  int Init();                   // selects drive 1; answers 1
  int DriveCount() const { return static_cast<int>(devices_.size()); }
  void SelectDrive(int drive);  // 1-based; another number leaves the selection
  int SelectedDrive() const { return selected_; }
  int TrackCount();             // audio tracks of the disc in the selected drive; 0 without one
  int TrackLengthMs(int track);  // 0 for a track the disc does not have
  void SetCopyMode(int mode) { copyMode_ = mode == 2 ? 2 : 1; }
  int CopyMode() const { return copyMode_; }
  // Starts reading track into target (replacing it); a read still under way is stopped first.
  // A track the disc does not have, or a target that cannot be made, fails through an event.
  void Read(int track, const std::string& target);
  // The same into the file open at fd (from its start), which stays the caller's and must stay
  // open until the read has ended or been stopped.
  void Read(int track, int fd);
  // Stops a running read and waits for its thread; the partial file stays.
  void Stop();
  void ResetDrive() { Stop(); }  // lets go of the selected drive
  // The number of the latest read (unique in the process); events of other reads are stale.
  std::uint64_t ReadSerial() const { return serial_.load(); }

 private:
  static const CdTrack* FindTrack(const std::vector<CdTrack>& tracks, int track);
  void Start(int track, const std::string& target, int fd);
  void ReadTrack(std::uint64_t serial, std::string device, int32_t firstLsn, int32_t sectors,
                 int mode, std::string target, int fd);
  void Send(EventKind kind, int position, std::uint64_t serial, int error = 0);

  std::vector<std::string> devices_;
  EventSink sink_;
  int selected_ = 1;
  int copyMode_ = 1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> serial_{0};
};

// The 44-byte header of a 44.1 kHz 16-bit stereo WAV file holding dataBytes of samples.
std::string CdWavHeader(std::uint32_t dataBytes);

}  // namespace platform
