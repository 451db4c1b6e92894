/*
 * Builds the drive-letter table from the mount table, the CD device list and a list of disc
 * images. SystemVolumeSources gathers those inputs from the machine, and ListVolumesFrom turns
 * them into volumes using just what it is given, which keeps it deterministic. Letters are handed
 * out in one pass from a single counter, so the order of the steps there decides which volume gets
 * which letter. Nothing is cached: ListVolumes and FindVolume gather the sources again on each
 * call.
 */
#include "platform/cd/volumes.h"

#include <algorithm>
#include <cdio/cdio.h>
#include <cdio/device.h>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/cd/drive.h"
#include "platform/files/percent_escape.h"
#include "platform/files/text_file.h"

namespace platform {
namespace {

struct Mount {
  std::string device;
  std::string point;
  std::string type;
};

// Undoes the octal escapes of the mount table ("\040" for a blank).
std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The bound i + 3 < size guarantees three characters after the backslash. For "\040" the
    // digits 040 in base 8 give 32, a blank, and i skips past them; a backslash without three
    // octal digits is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<Mount> ParseMounts(const std::string& text) {
  std::vector<Mount> mounts;
  for (const auto& line : SplitLines(text)) {
    std::istringstream fields(line);
    Mount m;
    // Splitting on blanks has to come before unescaping, or a mount point such as
    // "/media/My\040Disc" would break into two fields. A line with fewer than three fields is
    // dropped.
    if (fields >> m.device >> m.point >> m.type) {
      m.device = UnescapeMountField(m.device);
      m.point = UnescapeMountField(m.point);
      mounts.push_back(std::move(m));
    }
  }
  return mounts;
}

bool IsNetworkType(const std::string& type) {
  static const std::set<std::string> kinds = {"nfs",  "nfs4",  "cifs",       "smb3",
                                              "smbfs", "ncpfs", "afs",       "9p",
                                              "davfs", "fuse.sshfs", "fuse.rclone"};
  return kinds.count(type) > 0;
}

bool IsCdType(const std::string& type) { return type == "iso9660" || type == "udf"; }

// A real volume: a block device (not a read-only package image) or a network share.
bool IsRealMount(const Mount& m) {
  // A network share's device usually names a host and not a /dev/ path, so it has to be accepted
  // before the prefix test.
  if (IsNetworkType(m.type)) return true;
  return m.device.rfind("/dev/", 0) == 0 && m.type != "squashfs";
}

// Counts path levels: "/" gives 0, "/mnt" 1 and "/mnt/a" 2. The root needs the correction because
// its one slash starts no component.
int Depth(const std::string& path) {
  return static_cast<int>(std::count(path.begin(), path.end(), '/')) - (path == "/" ? 1 : 0);
}

// Follows links to the real path, or returns the path unchanged when it cannot be resolved, so
// callers always have a string to compare.
std::string ResolvedPath(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool SysRemovable(const std::string& device) {
  std::string name = ResolvedPath(device);
  name = name.substr(name.find_last_of('/') + 1);
  std::string sys = "/sys/class/block/" + name;
  struct stat st {};
  // A partition's directory holds a "partition" file, while the removable flag belongs to the
  // whole disk one level up. For /dev/sdb1 the flag is therefore read from the parent directory,
  // that of sdb.
  if (::stat((sys + "/partition").c_str(), &st) == 0) sys = ResolvedPath(sys) + "/..";
  auto lines = ReadTextLines(sys + "/removable");
  return lines && !lines->empty() && (*lines)[0] == "1";
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The label udev gives the device, with its "\x20" escapes undone.
std::string DiskLabel(const std::string& device) {
  const std::string folder = "/dev/disk/by-label";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  std::string target = ResolvedPath(device), label;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    // Both sides are resolved before comparing, since the entries are links to device nodes. The
    // first link that leads to the device supplies the label.
    if (name == "." || name == ".." || ResolvedPath(folder + "/" + name) != target) continue;
    label = DecodeLabelName(name);
    break;
  }
  ::closedir(dir);
  return label;
}

std::vector<std::string> SplitColons(const std::string& text) {
  std::vector<std::string> parts;
  std::string current;
  // The added colon flushes the last part without a second push after the loop. Empty parts are
  // skipped, so "a.cue::b.cue" yields two entries and an empty text none.
  for (char c : text + ":") {
    if (c == ':') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  return parts;
}

}  // namespace

std::string DecodeLabelName(std::string_view name) {
  std::string label;
  for (size_t i = 0; i < name.size(); ++i) {
    // For "My\x20Disc" the digits 2 and 0 give 2 * 16 + 0 = 32, a blank. When the escape is cut
    // short or its digits are not hex, just the backslash is copied and the scan goes on with the
    // next character.
    bool escape = i + 3 < name.size() && name[i] == '\\' && name[i + 1] == 'x';
    int high = escape ? HexDigit(name[i + 2]) : -1;
    int low = escape ? HexDigit(name[i + 3]) : -1;
    if (high >= 0 && low >= 0) {
      label.push_back(static_cast<char>(high * 16 + low));
      i += 3;
    } else {
      label.push_back(name[i]);
    }
  }
  return label;
}

VolumeSources SystemVolumeSources() {
  VolumeSources sources;
  KeepCdioErrors();  // a drive that fails its probe must not end the process
  if (char** devices = ::cdio_get_devices(DRIVER_DEVICE)) {
    // Resolved because ListVolumesFrom matches devices to mounts by plain string comparison; an
    // alias link would otherwise miss its mount entry.
    for (char** d = devices; *d; ++d) sources.cd_devices.push_back(ResolvedPath(*d));
    ::cdio_free_device_list(devices);
  }
  if (const char* images = std::getenv("TUNEGARDEN_CD_IMAGES")) sources.cd_images = images;
  sources.mounts = ReadFile("/proc/self/mounts").value_or("");
  sources.is_removable = SysRemovable;
  sources.is_folder = IsFolder;
  sources.label_of = DiskLabel;
  return sources;
}

std::vector<Volume> ListVolumesFrom(const VolumeSources& sources) {
  auto mounts = ParseMounts(sources.mounts);
  auto label_of = [&](const std::string& device) {
    return sources.label_of ? sources.label_of(device) : std::string();
  };
  std::vector<Volume> volumes;

  // C is added even when the mount table is empty; its device and filesystem then stay empty. The
  // loop runs to the end on purpose of order: the last entry for "/" wins, as a later mount covers
  // an earlier one.
  Volume root{'C', "/", VolumeKind::Fixed, "", "", ""};
  for (const auto& m : mounts)
    if (m.point == "/") root.device = m.device, root.filesystem = m.type;
  root.label = label_of(root.device);
  volumes.push_back(root);

  char next = 'D';
  std::set<std::string> taken_devices = {root.device};
  for (const auto& device : sources.cd_devices) {
    // Letters stop at Z, leaving 23 from D on; whatever comes later gets no volume. A drive
    // without a mounted disc still uses up its letter, with an empty root.
    if (next > 'Z') break;
    Volume cd{next++, "", VolumeKind::CdRom, device, "", ""};
    for (const auto& m : mounts)
      if (m.device == device) cd.root = m.point, cd.filesystem = m.type;
    cd.label = label_of(device);
    // Marks the drive as listed, so its mount does not appear a second time among the other
    // volumes below.
    taken_devices.insert(device);
    volumes.push_back(cd);
  }
  for (const auto& image : SplitColons(sources.cd_images)) {
    if (next > 'Z') break;
    volumes.push_back({next++, "", VolumeKind::CdRom, image, "", ""});
  }

  // Other volumes: one mount per device, the shallowest mount point first; folders only (a
  // container's bind-mounted files are no volumes).
  std::vector<Mount> others;
  for (const auto& m : mounts)
    if (m.point != "/" && IsRealMount(m) && (!sources.is_folder || sources.is_folder(m.point)))
      others.push_back(m);
  // Depth comes first so that the loop below keeps the shallowest mount of a device: with one
  // device at "/data" and "/mnt/a/b", "/data" is kept. Equal depths are ordered by path.
  std::stable_sort(others.begin(), others.end(), [](const Mount& a, const Mount& b) {
    return std::pair(Depth(a.point), a.point) < std::pair(Depth(b.point), b.point);
  });
  std::vector<Volume> rest;
  for (const auto& m : others) {
    // A failed insert means the device already has an entry: it is the root device, a CD drive, or
    // was seen at an earlier mount point.
    if (!taken_devices.insert(m.device).second) continue;
    VolumeKind kind = IsNetworkType(m.type) ? VolumeKind::Network
                      : IsCdType(m.type)    ? VolumeKind::CdRom
                      : (sources.is_removable && sources.is_removable(m.device))
                          ? VolumeKind::Removable
                          : VolumeKind::Fixed;
    // The letter 0 is a placeholder; real letters must wait for the sort by mount point below,
    // which replaces the depth order.
    rest.push_back({0, m.point, kind, m.device, label_of(m.device), m.type});
  }
  std::sort(rest.begin(), rest.end(), [](const Volume& a, const Volume& b) { return a.root < b.root; });
  for (auto& v : rest) {
    if (next > 'Z') break;
    v.letter = next++;
    volumes.push_back(v);
  }
  return volumes;
}

std::vector<Volume> ListVolumes() { return ListVolumesFrom(SystemVolumeSources()); }

std::optional<Volume> FindVolume(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  for (auto& v : ListVolumes())
    if (v.letter == letter) return v;
  return std::nullopt;
}

std::optional<uint64_t> FreeSpaceBytes(const std::string& path) {
  struct statvfs st {};
  if (path.empty() || ::statvfs(path.c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 bytes are 4096000 bytes free.
  // The cast comes first so that the product is computed in 64 bits.
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

}  // namespace platform
