#include "platform/cd/grab.h"

#include <fcntl.h>
#include <unistd.h>
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/files/file_names.h"
#include "platform/files/output_file.h"
#include "platform/cd/volumes.h"
#include "platform/files/write_behind.h"
#include "platform/files/unique_fd.h"

namespace platform {

namespace {

constexpr int kChunkSectors = 25;  // a third of a second per write, so a reader can follow

// Reads are numbered across every device of the process, so that no event is taken for another's.
std::atomic<std::uint64_t> g_lastRead{0};

// Writes the track's samples through one descriptor: the file it made anew at a path, or one
// its caller handed over (and keeps). Each chunk reaches the file at once for readers of the
// growing file, and is handed to the disk behind the read, so that a slow disk paces the read
// rather than a long sync at the end; every write and every wait for the disk is checked.
class WavWriter {
 public:
  WavWriter(const std::string& path, int given, uint32_t dataBytes) {
    if (given >= 0) {
      fd_ = given;
    } else {
      owned_.Reset(CreateFollowedFile(path));
      fd_ = owned_.Get();
    }
    if (fd_ >= 0) behind_.emplace(fd_);
    if (fd_ >= 0 && !Write(CdWavHeader(dataBytes).data(), 44)) Close();
  }
  ~WavWriter() { Close(); }
  bool Open() const { return fd_ >= 0; }
  bool Write(const void* data, size_t bytes) {
    if (!WriteAll(fd_, std::string_view(static_cast<const char*>(data), bytes))) return false;
    written_ += static_cast<off_t>(bytes);
    return behind_->Wrote(written_);
  }
  // The rest synced; false when it or any earlier write or wait failed.
  bool Finish() {
    const bool whole = fd_ >= 0 && behind_->Finish({});
    return Close() && whole;
  }

 private:
  bool Close() {
    fd_ = -1;
    return owned_.Close() == 0;
  }

  int fd_ = -1;
  UniqueFd owned_;
  std::optional<WriteBehind> behind_;
  off_t written_ = 0;
};

// Reads sectors one chunk at a time, as they are or through cdio-paranoia; false, with errno
// set, when the chunk could not be read whole.
class SectorSource {
 public:
  virtual ~SectorSource() = default;
  virtual bool Read(int32_t lsn, uint32_t count, uint8_t* out) = 0;
};

class PlainSource final : public SectorSource {
 public:
  explicit PlainSource(std::unique_ptr<CdDrive> drive) : drive_(std::move(drive)) {}
  bool Read(int32_t lsn, uint32_t count, uint8_t* out) override {
    return drive_->ReadAudio(lsn, count, out);
  }

 private:
  std::unique_ptr<CdDrive> drive_;
};

// What cdio-paranoia told of the reads of this thread's track: it passes over a sector it
// could not read after its retries, and hands silence for it, telling only its callback.
thread_local bool t_readFailed = false;
thread_local bool t_skipAfterReadError = false;

void NoteParanoia(long, paranoia_cb_mode_t mode) {
  if (mode == PARANOIA_CB_READERR) t_readFailed = true;
  // A sector given up on after read errors is a hole, not a correction.
  if (mode == PARANOIA_CB_SKIP && t_readFailed) t_skipAfterReadError = true;
}

class ParanoiaSource final : public SectorSource {
 public:
  static std::unique_ptr<ParanoiaSource> Open(const std::string& device, int32_t firstLsn) {
    KeepCdioErrors();
    t_readFailed = t_skipAfterReadError = false;
    auto source = std::unique_ptr<ParanoiaSource>(new ParanoiaSource);
    source->cdio_ = cdio_open(device.c_str(), DRIVER_UNKNOWN);
    if (!source->cdio_) return nullptr;
    source->drive_ = cdio_cddap_identify_cdio(source->cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!source->drive_) return nullptr;
    // Guessed from the audio, the byte order can come out wrong; discs and images are little-endian.
    source->drive_->bigendianp = 0;
    if (cdio_cddap_open(source->drive_) != 0) return nullptr;
    source->paranoia_ = cdio_paranoia_init(source->drive_);
    if (!source->paranoia_) return nullptr;
    cdio_paranoia_modeset(source->paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    cdio_paranoia_seek(source->paranoia_, firstLsn, SEEK_SET);
    return source;
  }
  ~ParanoiaSource() override {
    if (paranoia_) cdio_paranoia_free(paranoia_);
    if (drive_) cdio_cddap_close_no_free_cdio(drive_);
    if (cdio_) cdio_destroy(cdio_);
  }
  // Reads on from where the last read ended; the first read starts at the track.
  bool Read(int32_t, uint32_t count, uint8_t* out) override {
    for (uint32_t i = 0; i < count; ++i) {
      const int16_t* sector = cdio_paranoia_read_limited(paranoia_, NoteParanoia, 3);
      // Its reads ahead may fail past the track unharmed; a sector given up on is a hole.
      TakeCdioError();
      if (!sector || t_skipAfterReadError) {
        errno = EIO;
        return false;
      }
      std::memcpy(out + size_t(i) * kCdSectorBytes, sector, kCdSectorBytes);
    }
    return true;
  }

 private:
  ParanoiaSource() = default;
  CdIo_t* cdio_ = nullptr;
  cdrom_drive_t* drive_ = nullptr;
  cdrom_paranoia_t* paranoia_ = nullptr;
};

// An image's file holds the sectors as they are, with no jitter or scratches to correct, and
// a failed read of it must fail the track, which paranoia's reads ahead would blur.
std::unique_ptr<SectorSource> OpenSource(const std::string& device, int32_t firstLsn, int mode) {
  std::error_code error;
  if (mode == 2 && !std::filesystem::is_regular_file(device, error))
    return ParanoiaSource::Open(device, firstLsn);
  auto drive = CdDrive::Open(device);
  if (!drive) return nullptr;
  return std::make_unique<PlainSource>(std::move(drive));
}

void PutU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

}  // namespace

std::string CdWavHeader(uint32_t dataBytes) {
  std::string h("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\0\0\0\0\0\0\0\0\x04\0\x10\0data\0\0\0\0", 44);
  PutU32(h, 4, dataBytes + 36);
  PutU32(h, 24, 44100);
  PutU32(h, 28, 44100 * 4);
  PutU32(h, 40, dataBytes);
  return h;
}

CdGrabDevice::CdGrabDevice(std::vector<std::string> devices, EventSink sink)
    : devices_(std::move(devices)), sink_(std::move(sink)) {}

CdGrabDevice::~CdGrabDevice() { Stop(); }

std::vector<std::string> CdGrabDevice::SystemDrives() {
  std::vector<std::string> drives;
  for (const Volume& volume : ListVolumes())
    if (volume.kind == VolumeKind::CdRom) drives.push_back(volume.device);
  return drives;
}

int CdGrabDevice::Init() {
  selected_ = 1;
  return 1;
}

void CdGrabDevice::SelectDrive(int drive) {
  if (drive >= 1 && drive <= DriveCount()) selected_ = drive;
}

const CdTrack* CdGrabDevice::FindTrack(const std::vector<CdTrack>& tracks, int track) {
  for (const CdTrack& t : tracks)
    if (t.number == track && t.audio && t.sectors > 0) return &t;
  return nullptr;
}

int CdGrabDevice::TrackCount() {
  if (selected_ > DriveCount()) return 0;
  auto drive = CdDrive::Open(devices_[selected_ - 1]);
  if (!drive) return 0;
  int count = 0;
  for (const CdTrack& t : drive->Tracks()) count += t.audio ? 1 : 0;
  return count;
}

int CdGrabDevice::TrackLengthMs(int track) {
  if (selected_ > DriveCount()) return 0;
  auto drive = CdDrive::Open(devices_[selected_ - 1]);
  const CdTrack* t = drive ? FindTrack(drive->Tracks(), track) : nullptr;
  return t ? static_cast<int>(int64_t(t->sectors) * 1000 / kCdFramesPerSecond) : 0;
}

void CdGrabDevice::Read(int track, const std::string& target) { Start(track, target, -1); }

void CdGrabDevice::Read(int track, int fd) { Start(track, std::string(), fd); }

void CdGrabDevice::Start(int track, const std::string& target, int fd) {
  Stop();
  const std::uint64_t serial = serial_ = ++g_lastRead;
  std::string device = selected_ <= DriveCount() ? devices_[selected_ - 1] : "";
  auto drive = CdDrive::Open(device);
  const CdTrack* t = drive ? FindTrack(drive->Tracks(), track) : nullptr;
  if (!t) return Send(EventKind::Failure, 0, serial);
  stop_ = false;
  reader_ = std::thread(&CdGrabDevice::ReadTrack, this, serial, device, t->first_lsn, t->sectors,
                        copyMode_, target, fd);
}

void CdGrabDevice::Stop() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

void CdGrabDevice::ReadTrack(std::uint64_t serial, std::string device, int32_t firstLsn,
                             int32_t sectors, int mode, std::string target, int fd) {
  KeepCdioErrors();
  WavWriter wav(target, fd, static_cast<uint32_t>(sectors) * kCdSectorBytes);
  if (!wav.Open()) return Send(EventKind::WriteFailure, 0, serial, errno);
  auto source = OpenSource(device, firstLsn, mode);
  if (!source) return Send(EventKind::Failure, 0, serial);
  std::vector<uint8_t> chunk(size_t(kChunkSectors) * kCdSectorBytes);
  int reported = -1;
  for (int32_t done = 0; done < sectors;) {
    if (stop_) return;
    const uint32_t n = static_cast<uint32_t>(std::min(kChunkSectors, sectors - done));
    if (!source->Read(firstLsn + done, n, chunk.data()))
      return Send(EventKind::Failure, 0, serial, errno);
    if (!wav.Write(chunk.data(), size_t(n) * kCdSectorBytes))
      return Send(EventKind::WriteFailure, 0, serial, errno);
    done += static_cast<int32_t>(n);
    const int perMille = static_cast<int>(int64_t(done) * 1000 / sectors);
    if (perMille != reported && done < sectors) Send(EventKind::Position, reported = perMille, serial);
  }
  const bool whole = wav.Finish();
  Send(whole ? EventKind::Complete : EventKind::WriteFailure, 1000, serial, whole ? 0 : errno);
}

void CdGrabDevice::Send(EventKind kind, int position, std::uint64_t serial, int error) {
  if (sink_) sink_(Event{kind, position, serial, error});
}

}  // namespace platform
