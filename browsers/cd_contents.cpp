#include "browsers/cd_contents.h"

#include <cctype>

#include "browsers/ascii_case.h"
#include "browsers/directory_listing.h"
#include "ui/wait_cursor.h"
#include "platform/cd/drive.h"
#include "platform/cd/volumes.h"

namespace browsers {

namespace {

constexpr int64_t kLeadInFrames = 150;  // a track's address on the disc's time scale
constexpr int kFramesPerSecond = 75;

void SplitMsf(int64_t frames, int& minute, int& second, int& frame) {
  minute = int(frames / (60 * kFramesPerSecond));
  second = int(frames / kFramesPerSecond % 60);
  frame = int(frames % kFramesPerSecond);
}

int DigitSum(int value) {
  int sum = 0;
  for (; value > 0; value /= 10) sum += value % 10;
  return sum;
}

// The CD device behind "D:" or "D:/" (a CD drive or disc image); empty when there is none.
std::string CdDeviceOf(const std::string& drivePath) {
  const bool root = drivePath.size() == 2 ||
                    (drivePath.size() == 3 && (drivePath[2] == '/' || drivePath[2] == '\\'));
  if (!root || drivePath[1] != ':' || !std::isalpha(static_cast<unsigned char>(drivePath[0])))
    return {};  // a drive's root only: a folder on a drive is no disc
  auto volume = platform::FindVolume(drivePath[0]);
  if (!volume || volume->kind != platform::VolumeKind::CdRom) return {};
  return volume->device;
}

// The device's answers: every track's start and length. Like the CD-audio device, it reports the
// last track one frame short, which the lead-out formula of Build adds back.
bool AskTrackTimes(const platform::CdDrive& drive, std::vector<CdTrackTimes>& times) {
  const auto& tracks = drive.Tracks();
  if (tracks.empty() || !tracks.front().audio) return false;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const bool last = i + 1 == tracks.size();
    const int64_t length = tracks[i].sectors - (last ? 1 : 0);
    if (tracks[i].first_lsn < 0 || length < 0) return false;
    times.push_back({tracks[i].first_lsn + kLeadInFrames, length});
  }
  return true;
}

}  // namespace

bool CdTableOfContents::Read(const std::string& drivePath) {
  const std::string device = CdDeviceOf(drivePath);
  if (device.empty()) return false;
  auto drive = platform::CdDrive::Open(device);  // closed again when this returns
  if (!drive) return false;
  std::vector<CdTrackTimes> times;
  if (!AskTrackTimes(*drive, times)) return false;
  return Build(times);
}

bool CdTableOfContents::Build(const std::vector<CdTrackTimes>& tracks) {
  if (tracks.empty()) return false;
  const int count = int(tracks.size());
  NumberOfTracks = count;
  Entries.assign(size_t(count) + 1, CdTocEntry{});
  for (int t = 0; t < count; ++t) {
    CdTocEntry& e = Entries[size_t(t)];
    SplitMsf(tracks[size_t(t)].start, e.StartMinute, e.StartSecond, e.StartFrame);
    SplitMsf(tracks[size_t(t)].length, e.LengthMinute, e.LengthSecond, e.LengthFrame);
  }
  const CdTocEntry& last = Entries[size_t(count) - 1];
  const int64_t leadout =
      (int64_t(last.StartMinute + last.LengthMinute) * 60 + last.StartSecond + last.LengthSecond) *
          kFramesPerSecond +
      last.StartFrame + last.LengthFrame + 1;
  CdTocEntry& out = Entries[size_t(count)];
  SplitMsf(leadout, out.StartMinute, out.StartSecond, out.StartFrame);

  int digits = 0;
  for (int t = 0; t < count; ++t)
    digits += DigitSum(Entries[size_t(t)].StartMinute * 60 + Entries[size_t(t)].StartSecond);
  const CdTocEntry& first = Entries.front();
  TotalSeconds = (out.StartMinute * 60 + out.StartSecond) - (first.StartMinute * 60 + first.StartSecond);
  DiscId = (uint32_t(digits % 255) << 24) | (uint32_t(TotalSeconds) << 8) | uint32_t(count);
  return true;
}

bool CdInfo::Refresh(const std::string& drivePath) {
  bool read = false;
  {
    ui::WaitCursor wait;
    read = Contents.Read(drivePath);
  }
  return read && Contents.DiscId == StoredDiscId;
}

int CdInfo::TrackCount(const std::string& drivePath) {
  CdTableOfContents contents;
  try {
    if (!contents.Read(drivePath)) return -1;
  } catch (...) {
    return -1;
  }
  // A disc of one audio track is a CD like any other.
  return contents.NumberOfTracks < 1 ? -1 : contents.NumberOfTracks;
}

bool CdInfo::IsAudioCd(const std::string& drivePath) {
  DirectoryListing listing;
  listing.ListFolder(drivePath);
  if (listing.Entries.empty()) return false;
  return LowerAscii(listing.Entries.front().Extension) == "cda";  // folders sort first
}

}  // namespace browsers
