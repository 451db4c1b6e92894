// Volumes named by drive letters, because many parts of the system index by them: "C" is the
// root file system "/", CD drives follow from "D" (libcdio's devices, then the CUE images named
// in TUNEGARDEN_CD_IMAGES), then the other mounted volumes in mount-point order. Every process
// that sees the same drives and mounts computes the same table.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class VolumeKind { Fixed, Removable, CdRom, Network };

struct Volume {
  char letter = 0;
  std::string root;        // mount point; empty for a CD drive or image without a file system
  VolumeKind kind = VolumeKind::Fixed;
  std::string device;      // block device, or the CUE path of a disc image
  std::string label;       // empty when unknown
  std::string filesystem;  // type from the mount table ("ext4", "iso9660"); empty when unmounted
};

// What the table is computed from; tests fill it by hand.
struct VolumeSources {
  std::vector<std::string> cd_devices;  // libcdio's device list, in its order
  std::string cd_images;                // colon-separated CUE files
  std::string mounts;                   // the text of /proc/self/mounts
  std::function<bool(const std::string& device)> is_removable;
  std::function<bool(const std::string& path)> is_folder;
  std::function<std::string(const std::string& device)> label_of;
};

// The sources of this machine: libcdio, TUNEGARDEN_CD_IMAGES, /proc/self/mounts, /sys, /dev/disk.
VolumeSources SystemVolumeSources();
std::vector<Volume> ListVolumesFrom(const VolumeSources& sources);

std::vector<Volume> ListVolumes();
// The volume of a letter (either case); nullopt when no volume has it.
std::optional<Volume> FindVolume(char letter);

// A label as udev names its link in /dev/disk/by-label: "\xNN" with two hex digits is that byte,
// anything else is kept as it stands.
std::string DecodeLabelName(std::string_view name);

// Free bytes available to this user on the file system of `path`; nullopt when it cannot be asked.
std::optional<uint64_t> FreeSpaceBytes(const std::string& path);

}  // namespace platform
