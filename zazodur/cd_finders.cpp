/*
 * Describes the CD drives of the system and picks a source disc among them. ViewOf turns a volume
 * into a root, label, size and list of names, read from the file system when the disc is mounted
 * and from the drive otherwise. The finders tell audio from data by the names alone, so both ways
 * of reading must supply names that IsAudioTrackName can judge. The finders without arguments and
 * VolumeLabel read the drives again at each call.
 */
#include "zazodur/cd_finders.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/cd/drive.h"
#include "platform/cd/volumes.h"

namespace zazodur {

namespace {

constexpr const char* kDefaultDataLabel = "MP3 CDROM";
constexpr int kVolumeDescriptorSector = 16;  // the ISO 9660 primary volume descriptor
constexpr int kVolumeIdOffset = 40;
constexpr int kVolumeIdLength = 32;
constexpr std::size_t kMaxLabelLength = 32;

std::string Lower(std::string text) {
  // The cast is needed because tolower is undefined for negative char values other than EOF, which
  // accented letters can give.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsAudioTrackName(const std::string& name) { return Lower(name).find(".cda") != std::string::npos; }

std::string TrimmedLabel(std::string label) {
  label.resize(std::min(label.size(), kMaxLabelLength));
  while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
  return label;
}

// A disc that is not mounted: its tracks by name, its size and, for a data disc, the volume id.
void ReadUnmountedDisc(const platform::Volume& volume, CdRootView& view) {
  auto drive = platform::CdDrive::Open(volume.device);
  if (!drive) return;
  for (const platform::CdTrack& track : drive->Tracks()) {
    char name[24];
    // Audio tracks get names like Track01.cda, which IsAudioTrackName accepts; a single data track
    // makes the whole disc count as data.
    std::snprintf(name, sizeof name, "Track%02d.%s", track.number, track.audio ? "cda" : "iso");
    view.names.push_back(name);
  }
  view.megabytes = static_cast<int>(std::int64_t(drive->LeadoutLsn()) *
                                    platform::kCdDataSectorBytes / (1024 * 1024));
  const auto data = std::find_if(drive->Tracks().begin(), drive->Tracks().end(),
                                 [](const platform::CdTrack& t) { return !t.audio; });
  std::vector<std::uint8_t> sector(platform::kCdDataSectorBytes);
  // The descriptor is counted from the start of the data track, since audio tracks may come before
  // it. A label already known is kept.
  if (view.label.empty() && data != drive->Tracks().end() &&
      drive->ReadData(data->first_lsn + kVolumeDescriptorSector, 1, sector.data()))
    view.label = TrimmedLabel(
        std::string(reinterpret_cast<char*>(sector.data()) + kVolumeIdOffset, kVolumeIdLength));
}

void ReadMountedDisc(const platform::Volume& volume, CdRootView& view) {
  std::error_code error;
  // The error_code forms do not throw; a read error ends the loop and keeps the names gathered so
  // far.
  for (std::filesystem::directory_iterator it(volume.root, error), end; !error && it != end;
       it.increment(error))
    view.names.push_back(it->path().filename().string());
  struct statvfs fs {};
  if (::statvfs(volume.root.c_str(), &fs) == 0)
    view.megabytes = static_cast<int>(std::uint64_t(fs.f_blocks) * fs.f_frsize / (1024 * 1024));
}

CdRootView ViewOf(const platform::Volume& volume) {
  CdRootView view;
  view.root = std::string(1, volume.letter) + ":/";
  view.label = TrimmedLabel(volume.label);
  if (volume.root.empty())
    ReadUnmountedDisc(volume, view);
  else
    ReadMountedDisc(volume, view);
  return view;
}

}  // namespace

std::vector<CdRootView> SystemCdRoots() {
  std::vector<CdRootView> roots;
  for (const platform::Volume& volume : platform::ListVolumes())
    if (volume.kind == platform::VolumeKind::CdRom) roots.push_back(ViewOf(volume));
  return roots;
}

std::string FindDataCd(const std::vector<CdRootView>& drives) {
  std::string bestRoot, bestLabel;
  int bestSize = 0;
  for (const CdRootView& drive : drives) {
    // The larger disc wins and a tie keeps the earlier one. While the best so far carries the
    // default label, the size is not compared: default at 600 MB followed by another data disc at
    // 200 MB yields the second.
    if (Lower(bestLabel) != Lower(kDefaultDataLabel) && drive.megabytes <= bestSize && bestSize != 0)
      continue;
    if (drive.names.empty()) continue;
    if (std::all_of(drive.names.begin(), drive.names.end(), IsAudioTrackName)) continue;
    bestRoot = drive.root;
    bestLabel = drive.label;
    bestSize = drive.megabytes;
  }
  return bestRoot;
}

std::string FindAudioCd(const std::vector<CdRootView>& drives) {
  std::string result;
  // A later audio disc replaces an earlier one. The empty test is needed because all_of is true
  // for a list without names.
  for (const CdRootView& drive : drives)
    if (!drive.names.empty() && std::all_of(drive.names.begin(), drive.names.end(), IsAudioTrackName))
      result = drive.root;
  return result;
}

std::string FindDataCd() { return FindDataCd(SystemCdRoots()); }
std::string FindAudioCd() { return FindAudioCd(SystemCdRoots()); }

std::string VolumeLabel(const std::string& root) {
  // The comparison is exact, so root must have the form ViewOf builds, such as D:/. An unknown
  // root and a disc without a label both give an empty text.
  for (const CdRootView& drive : SystemCdRoots())
    if (drive.root == root) return drive.label;
  return {};
}

}  // namespace zazodur
