#include "platform/cd/drive.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

namespace platform {

namespace {
CdIo_t* Cdio(void* p) { return static_cast<CdIo_t*>(p); }
}  // namespace

std::unique_ptr<CdDrive> CdDrive::Open(const std::string& device) {
  if (device.empty()) return nullptr;
  cdio_loglevel_default = CDIO_LOG_ERROR;  // no warnings on standard error for probes
  CdIo_t* cdio = cdio_open(device.c_str(), DRIVER_UNKNOWN);
  if (cdio == nullptr) return nullptr;
  std::unique_ptr<CdDrive> drive(new CdDrive(cdio));
  if (!drive->ReadToc()) return nullptr;
  return drive;
}

CdDrive::~CdDrive() { cdio_destroy(Cdio(cdio_)); }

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
  if (lsn < 0 || count == 0 || lsn + int64_t(count) > leadout_) return false;
  return cdio_read_audio_sectors(Cdio(cdio_), out, lsn, count) == DRIVER_OP_SUCCESS;
}

bool CdDrive::ReadData(int32_t lsn, uint32_t count, uint8_t* out) {
  if (lsn < 0 || count == 0 || lsn + int64_t(count) > leadout_) return false;
  return cdio_read_mode1_sectors(Cdio(cdio_), out, lsn, false, count) == DRIVER_OP_SUCCESS;
}

}  // namespace platform
