/*
 * Checks how a component is installed by version: the version is read from a text file beside the
 * component, source and target are compared, and the outcome decides whether the source is copied
 * and registered. The InstallTest fixture installs a real shared library and reads a log, named
 * through the environment, to see which registration calls ran and in what order. The other tests
 * cover free space by drive number, the folder for temporary files and the volume information of
 * CD drives.
 */
#include "kom/install_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "kom/tests/channel_fixture.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/places/places.h"
#include "platform/files/text_file.h"
#include "platform/cd/volumes.h"

namespace {

using platform::fakes::ScratchFolder;

// A failed assertion here leaves only this helper; the calling test is marked as failed but runs
// on.
void WriteFile(const std::string& path, const std::string& text) {
  ASSERT_TRUE(platform::WriteFileAtomic(path, text)) << path;
}

// The marker text lets a test state that a file is absent with the same comparison it uses for
// contents.
std::string Read(const std::string& path) { return platform::ReadFile(path).value_or("<missing>"); }

TEST(Versions, ReadFromTheVersionFileBesideTheFile) {
  ScratchFolder dir;
  const std::pair<const char*, kom::FileVersion> cases[] = {
      {"1.2.3.4\n", {0x00010002, 0x00030004}},
      {"65535.0.0.1\r\n", {0xffff0000, 1}},
      {"1.2.3", {}},
      {"1.2.3.4.5", {}},
      {"1.x.3.4", {}},
      {"1.65536.0.0", {}},
      {"", {}},
  };
  for (const auto& [text, version] : cases) {
    WriteFile(dir / "c.ocx.version", text);
    EXPECT_EQ(GetVersHigh((dir / "c.ocx").c_str()), version.high) << text;
    EXPECT_EQ(GetVersLow((dir / "c.ocx").c_str()), version.low) << text;
  }
  EXPECT_EQ(GetVersHigh((dir / "none").c_str()), 0u);
}

// The result is 0 when the first file is older, 1 when it is newer and 2 when both are equal.
TEST(Versions, NewVersComparesTheFourNumbersInTurn) {
  ScratchFolder dir;
  struct Case {
    const char* a;
    const char* b;
    int32_t result;
  };
  const Case cases[] = {
      {"1.2.0.0", "1.10.0.0", 0},  // minor numbers compared as numbers
      {"1.10.0.0", "1.2.0.0", 1},
      {"2.0.0.0", "1.9.9.9", 1},
      {"1.0.0.9", "1.0.1.0", 0},
      {"1.0.1.0", "1.0.0.9", 1},
      {"1.2.3.4", "1.2.3.4", 2},
      {"0.0.0.1", nullptr, 1},  // a missing version is 0.0
      {nullptr, nullptr, 2},
  };
  for (const auto& c : cases) {
    for (const auto& [file, version] : {std::pair{dir / "a.version", c.a}, {dir / "b.version", c.b}}) {
      // Both version files stay from one case to the next, so a case without a version has to
      // remove the old file.
      if (version) WriteFile(file, version);
      else ::unlink(file.c_str());
    }
    EXPECT_EQ(NewVers((dir / "a").c_str(), (dir / "b").c_str()), c.result)
        << (c.a ? c.a : "-") << " against " << (c.b ? c.b : "-");
  }
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TG_COMPONENT_LOG", (dir / "log").c_str(), 1);
    char self[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length, and a
    // failure (-1) gives an empty path.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string exe(self, n > 0 ? n : 0);
    component = Read(exe.substr(0, exe.find_last_of('/') + 1) + "kom_install_component.so");
    // A fatal failure in SetUp keeps the test body from running without its library.
    ASSERT_NE(component, "<missing>");
  }
  // Source and target with their versions (null: no version file).
  void Prepare(const char* source_version, const char* target_version) {
    WriteFile(source, component);
    if (source_version) WriteFile(source + ".version", source_version);
    if (target_version) {
      WriteFile(target, "old component");
      WriteFile(target + ".version", target_version);
    }
  }
  // Must stay the first of these members: they are initialized in order, and source and target
  // build their paths from it.
  ScratchFolder dir;
  std::string component;
  std::string source = dir / "source.ocx";
  std::string target = dir / "target.ocx";
};

TEST_F(InstallTest, ANewerSourceIsCopiedWithItsVersionAndRegistered) {
  Prepare("1.10.0.0", "1.2.0.0");
  EXPECT_EQ(InstallRegFast(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(Read(target), component);
  // Equal versions show that the version file was copied along with the component; without it the
  // next install would copy again.
  EXPECT_EQ(NewVers(source.c_str(), target.c_str()), 2);
  EXPECT_EQ(Read(dir / "log"), "unregister\nregister\n");
}

// Both calls answer 1 although nothing is copied, so that result does not tell whether an install
// took place.
TEST_F(InstallTest, AnOlderSourceIsLeftAlone) {
  Prepare("1.2.0.0", "1.10.0.0");
  EXPECT_EQ(InstallReg(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(InstallRegFast(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(Read(target), "old component");
  EXPECT_EQ(Read(dir / "log"), "<missing>");
}

TEST_F(InstallTest, TheSameVersionIsInstalledAgainOnlyByInstallReg) {
  Prepare("1.2.3.4", "1.2.3.4");
  EXPECT_EQ(InstallRegFast(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(Read(target), "old component");
  EXPECT_EQ(InstallReg(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(Read(target), component);
  // A single pair of calls in the log shows that InstallRegFast did not register the equal
  // version.
  EXPECT_EQ(Read(dir / "log"), "unregister\nregister\n");
}

TEST_F(InstallTest, AMissingTargetIsCreatedAndAReadOnlyOneReplaced) {
  Prepare("1.0.0.0", nullptr);
  EXPECT_EQ(InstallRegFast(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(Read(target), component);
  EXPECT_EQ(Read(target + ".version"), "1.0.0.0");

  WriteFile(source + ".version", "2.0.0.0");
  ::chmod(target.c_str(), 0444);
  EXPECT_EQ(InstallRegFast(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(Read(target + ".version"), "2.0.0.0");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The new target is writable by its owner again, so the read-only mode of the replaced file does
  // not carry over.
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST_F(InstallTest, AFileThatIsNoLibraryIsCopiedButNotRegistered) {
  WriteFile(source, "not a library");
  WriteFile(source + ".version", "1.0.0.0");
  EXPECT_EQ(InstallReg(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(Read(target), "not a library");
  EXPECT_EQ(Read(dir / "log"), "<missing>");
  EXPECT_EQ(InstallReg((dir / "missing").c_str(), (dir / "other").c_str()), 1);
}

TEST(FreeSpace, ByDriveNumberThroughTheVolumeTable) {
  auto bytes = platform::FreeSpaceBytes("/");
  ASSERT_TRUE(bytes);
  // Drives count from A = 0, so 2 is C, which stands for the root file system here.
  int32_t megabytes = AGetFree(2);
  // The two readings are taken at different moments while other programs may write, hence the
  // allowance of 64 MB.
  EXPECT_NEAR(megabytes, static_cast<double>(*bytes / 1024 / 1024), 64.0);
  for (int32_t drive : {-1, 26, 1000}) EXPECT_EQ(AGetFree(drive), 0) << drive;
  if (!platform::FindVolume('Z')) {
    EXPECT_EQ(AGetFree(25), 0);
  }
}

TEST(TestPlaces, TemporaryFilesOfATestStayInItsOwnFolder) {
  const std::string root = platform::fakes::UseTemporaryPlaces() + "/";
  ScratchFolder scratch;
  // rfind with position 0 tests for a prefix. The slash at the end of root keeps a sibling folder
  // with a longer name from matching.
  EXPECT_EQ(scratch.Path().rfind(root, 0), 0u) << scratch.Path();
  const std::string& temp = platform::Places::Get().PrivateTempFolder();
  EXPECT_EQ(temp.rfind(root, 0), 0u) << temp;
}

TEST(CdVolumeInfo, OnlyForCdDrives) {
  std::string out = "old";
  // A name that is no drive letter is refused before the output is touched, while a valid drive
  // that is no CD clears it first.
  EXPECT_EQ(kom::GetCdVolumeInfo("1:", out), -1);
  EXPECT_EQ(out, "old");
  EXPECT_EQ(kom::GetCdVolumeInfo("c:", out), -1);  // the root file system is no CD drive
  EXPECT_EQ(out, "");
}

}  // namespace
