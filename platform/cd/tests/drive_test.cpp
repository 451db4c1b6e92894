// A CUE/BIN image opened as a drive: table of contents and audio sectors as written.
#include "platform/cd/drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace platform {
namespace {

class CdImage : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("tg-cd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // Two tracks: 100 sectors of byte value 1, then 50 sectors of byte value 2.
    std::ofstream bin(folder_ / "d.bin", std::ios::binary);
    bin << std::string(100 * kCdSectorBytes, '\1') << std::string(50 * kCdSectorBytes, '\2');
    std::ofstream(folder_ / "d.cue") << "FILE \"d.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n    INDEX 01 00:01:25\n";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(CdImage, TableOfContentsAndSectors) {
  auto drive = CdDrive::Open((folder_ / "d.cue").string());
  ASSERT_NE(drive, nullptr);
  ASSERT_EQ(drive->Tracks().size(), 2u);
  EXPECT_EQ(drive->Tracks()[0].first_lsn, 0);
  EXPECT_EQ(drive->Tracks()[0].sectors, 100);
  EXPECT_EQ(drive->Tracks()[1].first_lsn, 100);
  EXPECT_EQ(drive->Tracks()[1].sectors, 50);
  EXPECT_TRUE(drive->Tracks()[1].audio);
  EXPECT_EQ(drive->LeadoutLsn(), 150);

  std::vector<uint8_t> sectors(2 * kCdSectorBytes);
  ASSERT_TRUE(drive->ReadAudio(99, 2, sectors.data()));
  EXPECT_EQ(sectors[0], 1);
  EXPECT_EQ(sectors[kCdSectorBytes], 2);
  EXPECT_FALSE(drive->ReadAudio(149, 2, sectors.data()));  // past the lead-out
  EXPECT_FALSE(drive->ReadAudio(-1, 1, sectors.data()));
}

// An image has no tray: the door stays shut and the disc readable.
TEST_F(CdImage, AnImageHasNoDoor) {
  auto drive = CdDrive::Open((folder_ / "d.cue").string());
  ASSERT_NE(drive, nullptr);
  EXPECT_FALSE(drive->HasDoor());
  EXPECT_FALSE(drive->OpenDoor());
  EXPECT_FALSE(drive->CloseDoor());
  EXPECT_EQ(drive->Tracks().size(), 2u);
  std::vector<uint8_t> sector(kCdSectorBytes);
  EXPECT_TRUE(drive->ReadAudio(0, 1, sector.data()));
}

TEST_F(CdImage, NothingOpensWithoutADisc) {
  EXPECT_EQ(CdDrive::Open((folder_ / "missing.cue").string()), nullptr);
  EXPECT_EQ(CdDrive::Open(""), nullptr);
  std::ofstream(folder_ / "empty.cue") << "FILE \"d.bin\" BINARY\n";
  EXPECT_EQ(CdDrive::Open((folder_ / "empty.cue").string()), nullptr);
}

}  // namespace
}  // namespace platform
