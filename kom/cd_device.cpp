/*
 * Plays a CD through a player channel and keeps track of where the disc stands. PlayFrom wraps the
 * sectors up to the lead-out in a stream and hands it to the player; the position is then the
 * starting frame plus the sectors already sounded. When nothing plays, `rest_` holds the position
 * instead. Position and GetMode first call Settle, which notices that the player has ended by
 * itself, so the state is brought up to date by asking and not by a callback.
 */
#include "kom/cd_device.h"

#include <algorithm>
#include <cstring>

#include "kom/player_channel.h"

namespace kom {

namespace {

constexpr int64_t kSector = platform::kCdSectorBytes;
constexpr uint32_t kReadSectors = 32;

// Audio sectors from one address to another as a 44100 Hz stereo stream. A sector that cannot
// be read sounds as silence.
class CdSectorStream : public PcmStream {
 public:
  // The stream shares ownership of the drive, which therefore lives as long as a stream may still
  // read from it. An end before the start gives an empty stream.
  CdSectorStream(std::shared_ptr<platform::CdDrive> drive, int32_t first, int32_t end)
      : drive_(std::move(drive)), first_(first), length_(std::max(0, end - first) * kSector),
        buffer_(kReadSectors * kSector) {}

  int Rate() const override { return 44100; }
  int Channels() const override { return 2; }
  int64_t LengthBytes() const override { return length_; }
  int64_t Tell() const override { return position_; }
  bool AtEnd() const override { return position_ >= length_; }
  bool Seek(int64_t byte_position) override {
    if (byte_position < 0) return false;
    // Rounded down to a multiple of 4, one 16-bit stereo sample pair, so that the channels cannot
    // swap; a position past the end becomes the end.
    position_ = std::min(byte_position - byte_position % 4, length_);
    return true;
  }
  size_t Read(uint8_t* out, size_t bytes) override {
    size_t done = 0;
    bytes -= bytes % 4;
    while (done < bytes && position_ < length_) {
      // Whole sectors are read even when the position lies inside one. With 2352-byte sectors,
      // byte 5000 is in sector 2 of the stream, 296 bytes in, and those 296 are skipped when
      // copying.
      const int32_t sector = first_ + int32_t(position_ / kSector);
      const int64_t within = position_ % kSector;
      const uint32_t count =
          uint32_t(std::min<int64_t>(kReadSectors, (length_ - (position_ - within)) / kSector));
      if (!drive_->ReadAudio(sector, count, buffer_.data())) {
        // A failed read silences the whole batch, and the position still moves on, so a bad spot
        // cannot hold up the player.
        std::memset(buffer_.data(), 0, buffer_.size());
      }
      const size_t take = size_t(std::min<int64_t>({int64_t(count) * kSector - within,
                                                    int64_t(bytes - done), length_ - position_}));
      std::memcpy(out + done, buffer_.data() + within, take);
      done += take;
      position_ += int64_t(take);
    }
    return done;
  }

 private:
  std::shared_ptr<platform::CdDrive> drive_;
  int32_t first_;
  int64_t length_;
  int64_t position_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace

std::unique_ptr<CdDevice> CdDevice::Open(const std::string& device) {
  std::unique_ptr<platform::CdDrive> drive = platform::CdDrive::Open(device);
  if (!drive) return nullptr;
  return std::unique_ptr<CdDevice>(new CdDevice(std::move(drive)));
}

CdDevice::CdDevice(std::unique_ptr<platform::CdDrive> drive)
    : drive_(std::move(drive)),
      ring_(kRingBytes),
      player_(PlayerEnvironment{
          .ring = [this] { return ring_.data(); },
          .offset_word_before_ring = false,
          .open_output = platform::OpenMusicOutput,
          .gain = ChannelGain,
          .frees_decoder = false,
      }) {
  rest_ = TrackStart(1);
}

// The player is closed before the members go, because its environment reads `ring_` through this
// object.
CdDevice::~CdDevice() { player_.Close(); }

int64_t CdDevice::TrackStart(int track) const {
  if (track < 1 || track > TrackCount()) return -1;
  // Positions include the lead-in, while the drive counts sectors without it; PlayFrom takes it
  // off again.
  return drive_->Tracks()[track - 1].first_lsn + kLeadInFrames;
}

int64_t CdDevice::TrackFrames(int track) const {
  if (track < 1 || track > TrackCount()) return -1;
  return drive_->Tracks()[track - 1].sectors;
}

int64_t CdDevice::DiscFrames() const { return DiscEnd() - TrackStart(1); }

int64_t CdDevice::Clamp(int64_t frame) const {
  return std::clamp(frame, TrackStart(1), DiscEnd());
}

void CdDevice::Settle() {
  if (!playing_ || player_.Running()) return;
  playing_ = false;
  // A player that reached 1000 has played to the end, so the disc rests there; otherwise it rests
  // at the last sector sounded.
  rest_ = player_.Position() >= 1000 ? DiscEnd()
                                     : Clamp(play_start_ + player_.SoundedBytes() / kSector);
}

int64_t CdDevice::Position() {
  Settle();
  if (!playing_) return rest_;
  // One sector is one frame: 176400 bytes sounded are 75 sectors of 2352 bytes, so a start at
  // frame 150 gives 225.
  return Clamp(play_start_ + player_.SoundedBytes() / kSector);
}

int CdDevice::CurrentTrack() {
  const int64_t at = Position();
  // The last track that starts at or before the position wins; before the second track starts the
  // answer is 1.
  int track = 1;
  for (int t = 2; t <= TrackCount(); ++t) {
    if (TrackStart(t) <= at) track = t;
  }
  return track;
}

int CdDevice::GetMode() {
  Settle();
  if (door_open_) return kDoorOpen;
  return playing_ ? kPlaying : paused_ ? kPaused : kStopped;
}

bool CdDevice::PlayFrom(int64_t frame) {
  frame = Clamp(frame);
  auto stream = std::make_unique<CdSectorStream>(drive_, int32_t(frame - kLeadInFrames),
                                                 drive_->LeadoutLsn());
  const bool started = player_.PlayHandle(RegisterStream(std::move(stream))) == 1;
  paused_ = false;
  playing_ = started;
  play_start_ = frame;
  // Set even while playing, so that a failed start leaves the disc resting at the requested frame.
  rest_ = frame;
  return started;
}

bool CdDevice::SeekTo(int64_t frame) {
  player_.Close();
  playing_ = false;
  paused_ = false;
  rest_ = Clamp(frame);
  return true;
}

bool CdDevice::Pause() {
  // Taken before the player closes and `playing_` falls, since until then the position comes from
  // the player's count.
  const int64_t at = Position();
  player_.Close();
  playing_ = false;
  paused_ = true;
  rest_ = at;
  return true;
}

bool CdDevice::OpenDoor() {
  // A drive without a door leaves here, before the player is touched, and so plays on.
  if (!drive_->HasDoor()) return false;
  player_.Close();  // no read may run while the disc goes
  playing_ = false;
  paused_ = false;
  if (!drive_->OpenDoor()) return false;
  door_open_ = true;
  rest_ = 0;
  return true;
}

bool CdDevice::CloseDoor() {
  if (!drive_->HasDoor() || !drive_->CloseDoor()) return false;
  door_open_ = false;
  // The tracks are asked for again, as another disc may be in; with none, the position is 0.
  rest_ = TrackCount() > 0 ? TrackStart(1) : 0;
  return true;
}

}  // namespace kom
