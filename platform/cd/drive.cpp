#include "platform/cd/drive.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform {

namespace {

CdIo_t* Cdio(void* p) { return static_cast<CdIo_t*>(p); }

// The errno of the first error libcdio logged on this thread since it was last taken; 0 none.
thread_local int t_cdioError = 0;

void CdioLog(cdio_log_level_t level, const char message[]) {
  const int error = errno;
  // libcdio goes on past a failed assertion only on the promise that its log handler ends it.
  if (level == CDIO_LOG_ASSERT) {
    std::fprintf(stderr, "libcdio assertion: %s\n", message != nullptr ? message : "");
    std::abort();
  }
  // Warnings of probes are no news; an error is the caller's, through its failed call.
  if (level == CDIO_LOG_ERROR && t_cdioError == 0) t_cdioError = error != 0 ? error : EIO;
}

// Checks a call's outcome against what libcdio logged on the way.
bool ReadWithoutLoggedError(bool ok) {
  if (TakeCdioError()) return false;
  if (!ok) errno = EIO;
  return ok;
}

}  // namespace

void KeepCdioErrors() {
  static std::once_flag once;
  std::call_once(once, [] { cdio_log_set_handler(CdioLog); });
}

bool TakeCdioError() {
  if (t_cdioError == 0) return false;
  errno = std::exchange(t_cdioError, 0);
  return true;
}

std::unique_ptr<CdDrive> CdDrive::Open(const std::string& device) {
  if (device.empty()) return nullptr;
  KeepCdioErrors();
  CdIo_t* cdio = cdio_open(device.c_str(), DRIVER_UNKNOWN);
  if (cdio == nullptr) return nullptr;
  std::unique_ptr<CdDrive> drive(new CdDrive(cdio, device));
  if (!drive->ReadToc()) return nullptr;
  return drive;
}

CdDrive::CdDrive(void* cdio, std::string source)
    : cdio_(cdio), source_(std::move(source)), driver_(cdio_get_driver_id(Cdio(cdio))) {}

CdDrive::~CdDrive() {
  if (cdio_ != nullptr) cdio_destroy(Cdio(cdio_));
}

bool CdDrive::HasDoor() const {
  if (cdio_ == nullptr) return true;  // its door is open
  cdio_drive_read_cap_t read = 0;
  cdio_drive_write_cap_t write = 0;
  cdio_drive_misc_cap_t misc = 0;
  cdio_get_drive_cap(Cdio(cdio_), &read, &write, &misc);
  // A disc image never has a door; a drive that cannot tell is tried.
  if (misc & CDIO_DRIVE_CAP_MISC_FILE) return false;
  if (misc & (CDIO_DRIVE_CAP_ERROR | CDIO_DRIVE_CAP_UNKNOWN)) return true;
  return (misc & CDIO_DRIVE_CAP_MISC_EJECT) != 0;
}

bool CdDrive::OpenDoor() {
  if (cdio_ == nullptr) return true;
  if (!HasDoor()) return false;
  CdIo_t* cdio = Cdio(cdio_);
  if (cdio_eject_media(&cdio) != DRIVER_OP_SUCCESS) return false;
  if (cdio != nullptr) cdio_destroy(cdio);  // the library frees it only on some drivers
  cdio_ = nullptr;
  tracks_.clear();
  leadout_ = 0;
  return true;
}

bool CdDrive::CloseDoor() {
  if (cdio_ != nullptr && !HasDoor()) return false;
  driver_id_t driver = driver_id_t(driver_);
  if (cdio_close_tray(source_.c_str(), &driver) != DRIVER_OP_SUCCESS) return false;
  if (cdio_ == nullptr) cdio_ = cdio_open(source_.c_str(), driver_id_t(driver_));
  tracks_.clear();
  leadout_ = 0;
  if (cdio_ != nullptr) ReadToc();  // no disc inside: no tracks
  return true;
}

bool CdDrive::ReadToc() {
  const track_t first = cdio_get_first_track_num(Cdio(cdio_));
  const track_t count = cdio_get_num_tracks(Cdio(cdio_));
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return false;
  leadout_ = cdio_get_track_lsn(Cdio(cdio_), CDIO_CDROM_LEADOUT_TRACK);
  if (leadout_ == CDIO_INVALID_LSN) return false;
  for (int i = 0; i < count; ++i) {
    const track_t number = track_t(first + i);
    CdTrack track;
    track.number = number;
    track.first_lsn = cdio_get_track_lsn(Cdio(cdio_), number);
    track.audio = cdio_get_track_format(Cdio(cdio_), number) == TRACK_FORMAT_AUDIO;
    tracks_.push_back(track);
  }
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const int32_t end = i + 1 < tracks_.size() ? tracks_[i + 1].first_lsn : leadout_;
    const bool known = tracks_[i].first_lsn != CDIO_INVALID_LSN && end != CDIO_INVALID_LSN;
    tracks_[i].sectors = known && end > tracks_[i].first_lsn ? end - tracks_[i].first_lsn : -1;
  }
  return true;
}

bool CdDrive::ReadAudio(int32_t lsn, uint32_t count, uint8_t* out) {
  if (cdio_ == nullptr || lsn < 0 || count == 0 || lsn + int64_t(count) > leadout_) return false;
  TakeCdioError();  // an error of an earlier call is not this one's
  return ReadWithoutLoggedError(cdio_read_audio_sectors(Cdio(cdio_), out, lsn, count) == DRIVER_OP_SUCCESS);
}

bool CdDrive::ReadData(int32_t lsn, uint32_t count, uint8_t* out) {
  if (cdio_ == nullptr || lsn < 0 || count == 0 || lsn + int64_t(count) > leadout_) return false;
  TakeCdioError();
  return ReadWithoutLoggedError(cdio_read_mode1_sectors(Cdio(cdio_), out, lsn, false, count) == DRIVER_OP_SUCCESS);
}

}  // namespace platform
