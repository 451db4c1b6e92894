/*
 * Builds volume tables from mount text, CD devices, CD images and answers about devices and
 * folders, all supplied as strings and lambdas, so the expected rows do not depend on the machine.
 * One mixed set of sources feeds the row-by-row check of order and fields; label decoding and the
 * letter limit are tested apart. Only the last test asks the real system.
 */
#include "platform/cd/volumes.h"

#include <gtest/gtest.h>

namespace {

using platform::Volume;
using platform::VolumeKind;
using platform::VolumeSources;

VolumeSources Fixture() {
  VolumeSources s;
  // Rows that must give no volume are mixed in: kernel and memory file systems, a file as mount
  // point, a squashfs loop, and a second mount of /dev/sda2. The \040 in the stick's path is the
  // mount table's octal escape for a space.
  s.mounts =
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "/dev/vda / ext4 rw 0 0\n"
      "tmpfs /dev/shm tmpfs rw 0 0\n"
      "server:/music /net/music nfs4 rw 0 0\n"
      "/dev/sdb1 /media/u/STICK\\040ONE vfat rw 0 0\n"
      "/dev/sr0 /media/u/DISC iso9660 ro 0 0\n"
      "/dev/vda /etc/hosts ext4 rw 0 0\n"
      "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
      "/dev/sda2 /data ext4 rw 0 0\n"
      "/dev/sda2 /data/bind ext4 rw 0 0\n";
  s.cd_devices = {"/dev/sr0"};
  // The empty entry between the two colons must not use up a letter.
  s.cd_images = "/t/one.cue::/t/two.cue";
  s.is_removable = [](const std::string& d) { return d == "/dev/sdb1"; };
  s.is_folder = [](const std::string& p) { return p != "/etc/hosts"; };
  s.label_of = [](const std::string& d) { return d == "/dev/sr0" ? std::string("MY CD") : ""; };
  return s;
}

TEST(Volumes, LabelEscapesAreDecodedOnlyWithTwoHexDigits) {
  // A sign or a space after \x is something a lenient number parser would accept, so both must
  // stay as written. The last label is given its length because it starts with a NUL.
  const std::pair<const char*, std::string> cases[] = {
      {"MY\\x20CD", "MY CD"},
      {"\\x41\\x62", "Ab"},
      {"a\\xZZ", "a\\xZZ"},
      {"a\\x2Z", "a\\x2Z"},
      {"a\\x-1b", "a\\x-1b"},
      {"a\\x 1", "a\\x 1"},
      {"end\\x2", "end\\x2"},
      {"end\\x", "end\\x"},
      {"\\x00\\xfF", std::string("\0\xff", 2)},
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(platform::DecodeLabelName(name), label) << name;
}

TEST(Volumes, TableOrderAndFields) {
  struct Row {
    char letter;
    const char* root;
    VolumeKind kind;
    const char* device;
    const char* label;
    const char* filesystem;
  };
  // CDs follow the root, the mounted disc before the images; the other mounts come after them, not
  // in mount order.
  const Row expected[] = {
      {'C', "/", VolumeKind::Fixed, "/dev/vda", "", "ext4"},
      {'D', "/media/u/DISC", VolumeKind::CdRom, "/dev/sr0", "MY CD", "iso9660"},
      {'E', "", VolumeKind::CdRom, "/t/one.cue", "", ""},
      {'F', "", VolumeKind::CdRom, "/t/two.cue", "", ""},
      {'G', "/data", VolumeKind::Fixed, "/dev/sda2", "", "ext4"},
      {'H', "/media/u/STICK ONE", VolumeKind::Removable, "/dev/sdb1", "", "vfat"},
      {'I', "/net/music", VolumeKind::Network, "server:/music", "", "nfs4"},
  };
  auto volumes = platform::ListVolumesFrom(Fixture());
  ASSERT_EQ(volumes.size(), std::size(expected));
  for (size_t i = 0; i < volumes.size(); ++i) {
    const Volume& v = volumes[i];
    const Row& e = expected[i];
    EXPECT_EQ(v.letter, e.letter) << i;
    EXPECT_EQ(v.root, e.root) << e.letter;
    EXPECT_EQ(v.kind, e.kind) << e.letter;
    EXPECT_EQ(v.device, e.device) << e.letter;
    EXPECT_EQ(v.label, e.label) << e.letter;
    EXPECT_EQ(v.filesystem, e.filesystem) << e.letter;
  }
}

TEST(Volumes, LettersStopAtZ) {
  VolumeSources s;
  s.mounts = "/dev/vda / ext4 rw 0 0\n";
  for (int i = 0; i < 30; ++i) s.cd_images += "/i/" + std::to_string(i) + ".cue:";
  auto volumes = platform::ListVolumesFrom(s);
  ASSERT_EQ(volumes.size(), 24u);  // C, then D .. Z
  // D takes image 0, so Z, 22 letters later, takes image 22; images 23 to 29 get no letter.
  EXPECT_EQ(volumes.back().letter, 'Z');
  EXPECT_EQ(volumes.back().device, "/i/22.cue");
}

TEST(Volumes, ThisMachineHasARootVolumeWithFreeSpace) {
  // Lower case must find the volume lettered C.
  auto c = platform::FindVolume('c');
  ASSERT_TRUE(c);
  EXPECT_EQ(c->root, "/");
  EXPECT_EQ(platform::ListVolumes().front().letter, 'C');
  EXPECT_TRUE(platform::FreeSpaceBytes("/"));
  EXPECT_FALSE(platform::FreeSpaceBytes("/no/such/folder"));
  EXPECT_FALSE(platform::FindVolume('@'));
}

}  // namespace
