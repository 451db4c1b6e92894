#include "isoburn/data_cd_burner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>

#include "kom/tests/cd_image_fixture.h"
#include "platform/fakes/refused_calls.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/test_fs_mount.h"
#include "platform/places/places.h"
#include "platform/files/text_file.h"
#include "platform/files/unique_fd.h"
#include "platform/cd/volumes.h"

namespace isoburn {
namespace {

std::string List(std::initializer_list<std::string> paths) {
  std::string list;
  for (const std::string& path : paths) list += path + '\0';
  return list + '\0';
}

// Runs a program with an argument vector and answers what it wrote to standard output.
std::string Output(std::vector<std::string> argv) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return "";
  const platform::UniqueFd readEnd(pipeFds[0]);
  platform::UniqueFd writeEnd(pipeFds[1]);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(writeEnd.Get(), 1);  // the copy keeps no close-on-exec flag
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  writeEnd.Reset();
  std::string out;
  char chunk[4096];
  for (ssize_t n; (n = ::read(readEnd.Get(), chunk, sizeof chunk)) > 0;) out.append(chunk, n);
  int status = 0;
  ::waitpid(child, &status, 0);
  return out;
}

class DataCdBurnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "stage/Rock/Live");
    ASSERT_TRUE(platform::WriteFileAtomic(folder_ / "stage/Rock/a.mp3", std::string(1000, 'a')));
    ASSERT_TRUE(platform::WriteFileAtomic(folder_ / "stage/Rock/Live/b.wav", std::string(3000, 'b')));
    ASSERT_TRUE(platform::WriteFileAtomic(folder_ / "single file.mp3", std::string(500, 's')));
  }

  platform::fakes::ScratchFolder folder_;
};

TEST(BurnListTest, SplitsAtNulUpToTheEmptyEntry) {
  EXPECT_EQ(SplitBurnList(List({"C:\\a", "D:\\"})), (std::vector<std::string>{"C:\\a", "D:\\"}));
  EXPECT_EQ(SplitBurnList(std::string("a\0\0b\0\0", 6)), std::vector<std::string>{"a"});
  EXPECT_EQ(SplitBurnList(std::string("tail", 4)), std::vector<std::string>{"tail"});
  EXPECT_TRUE(SplitBurnList(std::string(1, '\0')).empty());
  EXPECT_TRUE(SplitBurnList("").empty());
}

TEST(BurnListTest, VolumeIdsKeepToTheDiscsCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"MUSIK", "MUSIK"}, {"Rock 2024!", "ROCK 2024_"}, {"", ""}, {"\xe4x", "_X"},
      {"MP3 CDROM  ", "MP3 CDROM"},
      {std::string(40, 'a'), std::string(32, 'A')}};
  for (const auto& [name, id] : cases) EXPECT_EQ(IsoVolumeId(name), id) << name;
}

TEST(BurnListTest, ListedPathsBecomeLocalAbsolutePaths) {
  const std::pair<std::string, std::string> cases[] = {
      {"/music/rock/", "/music/rock"},
      {"\\music\\rock\\a.mp3", "/music/rock/a.mp3"},
      {"/music/./x/../rock", "/music/rock"},
      {"C:\\music\\rock", "/music/rock"},  // C is the root file system
      {"c:/", "/"},
  };
  for (const auto& [listed, local] : cases) EXPECT_EQ(LocalPath(listed), local) << listed;
  EXPECT_EQ(LocalPath("relative/x"), std::filesystem::current_path().string() + "/relative/x");
}

TEST_F(DataCdBurnerTest, SizeCountsListedFilesAndEverythingBelowListedFolders) {
  EXPECT_EQ(DirsSize(List({folder_ / "stage"})), 4000);
  EXPECT_EQ(DirsSize(List({folder_ / "stage/Rock/Live", folder_ / "single file.mp3"})), 3500);
  EXPECT_EQ(DirsSize(List({folder_ / "missing", folder_ / "single file.mp3"})), 500);
  EXPECT_EQ(DirsSize(List({})), 0);
  std::filesystem::create_symlink(folder_ / "stage/Rock", folder_ / "stage/loop");
  EXPECT_EQ(DirsSize(List({folder_ / "stage"})), 4000);  // a link inside is not followed
}

TEST_F(DataCdBurnerTest, WriterSpeedOfAPseudoDriveAndOfNone) {
  EXPECT_GE(WriterSpeed("stdio:" + (folder_ / "speed.iso")), 1);
  EXPECT_EQ(WriterSpeed("stdio:" + (folder_ / "no/such/folder/x.iso")), -1);
}

TEST_F(DataCdBurnerTest, WritesFolderContentsAndFilesToTheRootOfAnIsoImage) {
  std::string image = folder_ / "out.iso";
  std::string volume = "Tunegarden data CD with a very long name";
  ASSERT_EQ(WriteDirs(List({folder_ / "stage", folder_ / "single file.mp3"}), volume, 8,
                      "stdio:" + image),
            1);
  EXPECT_EQ(volume, "TUNEGARDEN DATA CD WITH A VERY L");  // what the disc holds
  std::string root = Output({"xorriso", "-indev", image, "-ls", "/"});
  EXPECT_NE(root.find("'Rock'"), std::string::npos) << root;
  EXPECT_NE(root.find("'single file.mp3'"), std::string::npos) << root;
  EXPECT_EQ(root.find("stage"), std::string::npos) << root;
  std::string live = Output({"xorriso", "-indev", image, "-ls", "/Rock/Live"});
  EXPECT_NE(live.find("'b.wav'"), std::string::npos) << live;
  std::string info = Output({"xorriso", "-indev", image, "-pvd_info"});
  EXPECT_NE(info.find("Volume Id    : TUNEGARDEN DATA CD WITH A VERY L\n"), std::string::npos) << info;
}

TEST_F(DataCdBurnerTest, WriteFailsForMissingPathsAnEmptyListOrNoWriter) {
  std::string volume = "CD";
  EXPECT_EQ(WriteDirs(List({folder_ / "missing"}), volume, 0, "stdio:" + (folder_ / "a.iso")), 0);
  EXPECT_EQ(WriteDirs(List({}), volume, 0, "stdio:" + (folder_ / "b.iso")), 0);
  EXPECT_EQ(WriteDirs(List({folder_ / "stage"}), volume, 0, "stdio:" + (folder_ / "no/such/c.iso")), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a.iso"));
}

// A burn stopped once the write is under way leaves the image as it was, and no working file;
// a whole burn replaces the image and leaves no working file either. (The stopped burn runs in
// a child: libburn refuses the process's next write for a while after a cancel.)
TEST_F(DataCdBurnerTest, AStoppedBurnLeavesNoHalfImage) {
  // Big enough that the write is still under way when it is first followed, however fast the disk.
  ASSERT_TRUE(platform::WriteFileAtomic(folder_ / "stage/big.wav", std::string(48 << 20, 'x')));
  const std::string image = folder_ / "stopped.iso";
  const std::string working = folder_ / ".stopped.iso.abcdef.part";
  // The working files of the image: hidden names beside it.
  const auto workingFiles = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
      count += entry.path().filename().string().starts_with(".stopped.iso.");
    return count;
  };
  ASSERT_TRUE(platform::WriteFileAtomic(image, "the disc before"));
  const pid_t child = ::fork();
  if (child == 0) {
    std::string volume = "CD";
    int asked = 0;
    const auto underWay = [&asked] { return ++asked > 1; };  // asked first just before the write
    const int written = WriteDirs(List({folder_ / "stage"}), volume, 0, "stdio:" + image, underWay);
    ::_exit(written == 0 && asked > 1 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stopped under way, not written";
  EXPECT_TRUE(platform::ReadFile(image) == "the disc before");
  EXPECT_EQ(workingFiles(), 0);

  ASSERT_TRUE(platform::WriteFileAtomic(working, "left by a killed burn"));
  std::string volume = "CD";
  ASSERT_EQ(WriteDirs(List({folder_ / "single file.mp3"}), volume, 0, "stdio:" + image), 1);
  const std::string root = Output({"xorriso", "-indev", image, "-ls", "/"});
  EXPECT_NE(root.find("'single file.mp3'"), std::string::npos) << root;
  EXPECT_EQ(workingFiles(), 0);
}

// An unmounted data disc (here a disc image in a CD drive) listed by its drive root is copied
// whole: the new image holds the same file tree with the same bytes.
TEST_F(DataCdBurnerTest, ADataDiscListedByItsDriveRootIsCopiedWhole) {
  std::string original = folder_ / "original.iso";
  std::string volume = "MY MIX";
  ASSERT_EQ(WriteDirs(List({folder_ / "stage"}), volume, 0, "stdio:" + original), 1);
  const std::string cue =
      fixtures::WriteDataCdImage(folder_.Path(), "disc", *platform::ReadFile(original));
  ::setenv("TUNEGARDEN_CD_IMAGES", cue.c_str(), 1);
  const std::vector<platform::Volume> volumes = platform::ListVolumes();
  auto cd = std::find_if(volumes.begin(), volumes.end(),
                         [&](const platform::Volume& v) { return v.device == cue; });
  ASSERT_NE(cd, volumes.end());
  const std::string root = std::string(1, cd->letter) + ":/";

  std::string copy = folder_ / "copy.iso";
  std::string copyVolume = "MY MIX";
  EXPECT_EQ(DirsSize(List({root})), std::filesystem::file_size(original));
  ASSERT_EQ(WriteDirs(List({root}), copyVolume, 0, "stdio:" + copy), 1);
  ::unsetenv("TUNEGARDEN_CD_IMAGES");
  EXPECT_EQ(Output({"xorriso", "-indev", copy, "-find", "/", "-type", "f"}),
            Output({"xorriso", "-indev", original, "-find", "/", "-type", "f"}));
  std::string extracted = folder_ / "b.wav";
  Output({"xorriso", "-osirrox", "on", "-indev", copy, "-extract", "/Rock/Live/b.wav", extracted});
  EXPECT_EQ(std::filesystem::file_size(extracted), 3000u);
  std::string info = Output({"xorriso", "-indev", copy, "-pvd_info"});
  EXPECT_NE(info.find("Volume Id    : MY MIX\n"), std::string::npos) << info;
}

}  // namespace
}  // namespace isoburn

namespace isoburn {
namespace {

// A data-CD image onto a disk without hard links, rename flags or modes (a stick through its
// FUSE driver, a share) is written as cp writes there, replacing the disc before it whole.
TEST_F(DataCdBurnerTest, AnImageIsWrittenOnADiskWithoutHardLinksOrRenameFlags) {
  const std::string image = folder_ / "stick.iso";
  ASSERT_TRUE(platform::WriteFileAtomic(image, "the disc before"));
  const int answer = platform::fakes::RunWithRefusedCalls(platform::fakes::FuseFatDisk(), [&] {
    std::string volume = "CD";
    return WriteDirs(List({folder_ / "single file.mp3"}), volume, 0, "stdio:" + image) == 1 ? 0 : 1;
  });
  if (answer == platform::fakes::kRefusalsUnavailable) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(answer, 0);
  const std::string root = Output({"xorriso", "-indev", image, "-ls", "/"});
  EXPECT_NE(root.find("'single file.mp3'"), std::string::npos) << root;
}

// In a shared folder another member keeps putting a link to the user's file beside the image,
// at the name a writer would use by name: the image is written only into a file it made
// itself, through its descriptor, never through a link at any name.
TEST_F(DataCdBurnerTest, AnImageIsNeverWrittenThroughALinkBesideIt) {
  const std::string image = folder_ / "disc.iso", precious = folder_ / "precious.txt";
  const std::string beside = image + ".tunegarden-writing";
  ASSERT_TRUE(platform::WriteFileAtomic(precious, "my notes"));
  std::atomic<bool> done{false};
  std::thread member([&] {
    while (!done) (void)::symlink(precious.c_str(), beside.c_str());
  });
  std::string volume = "CD";
  const int written = WriteDirs(List({folder_ / "single file.mp3"}), volume, 0, "stdio:" + image);
  done = true;
  member.join();
  std::filesystem::remove(beside);
  EXPECT_EQ(written, 1);
  EXPECT_TRUE(platform::ReadFile(precious) == "my notes") << "the image was written through the link";
  const std::string root = Output({"xorriso", "-indev", image, "-ls", "/"});
  EXPECT_NE(root.find("'single file.mp3'"), std::string::npos) << root;
}

}  // namespace
}  // namespace isoburn

namespace isoburn {
namespace {

// A song on a disk that drops part-way through it (a share, a stick): the library that builds
// the image would fill the rest with zeros. The burn fails instead, names the song, and neither
// an image file nor a disc is called written.
struct DroppingDiskCase {
  const char* name;
  bool songInAFolder;    // the song below a listed folder, or listed itself
  bool imageFile;        // the writer is an image file (else a device written as it is)
};
const DroppingDiskCase kDroppingDiskCases[] = {
    {"SongInAFolderToAnImage", true, true},
    {"ListedSongToAnImage", false, true},
    {"SongInAFolderToADevice", true, false},
};
void PrintTo(const DroppingDiskCase& c, std::ostream* out) { *out << c.name; }

class DroppingDiskTest : public DataCdBurnerTest,
                         public ::testing::WithParamInterface<DroppingDiskCase> {};

TEST_P(DroppingDiskTest, ASongThatCannotBeReadWholeFailsTheBurnAndIsNamed) {
  const DroppingDiskCase& kind = GetParam();
  constexpr long long kDropsAt = 1 << 20;
  platform::fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, folder_.Path(), {.readFailsAt = kDropsAt});
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  std::filesystem::create_directories(disk.Backing() + "/Rock");
  ASSERT_TRUE(platform::WriteFileAtomic(disk.Backing() + "/Rock/song.mp3", std::string(3 << 20, 's')));
  const std::string song = disk.Path() + "/Rock/song.mp3";
  const std::string image = folder_ / "data.iso";
  ASSERT_TRUE(platform::WriteFileAtomic(image, "an older image"));

  std::string volume = "CD", unreadable;
  const std::string listed = kind.songInAFolder ? disk.Path() + "/Rock" : song;
  const std::string drive = kind.imageFile ? "stdio:" + image : "stdio:/dev/null";
  EXPECT_EQ(WriteDirs(List({listed}), volume, 0, drive, {}, &unreadable), 0);
  EXPECT_EQ(unreadable, song);
  EXPECT_TRUE(platform::ReadFile(image) == "an older image");

  // The library is ready for the next burn, which reads a whole song and writes it.
  EXPECT_EQ(WriteDirs(List({folder_ / "single file.mp3"}), volume, 0, drive, {}, &unreadable), 1);
  EXPECT_EQ(unreadable, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, DroppingDiskTest, ::testing::ValuesIn(kDroppingDiskCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace isoburn
