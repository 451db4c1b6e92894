// The grab device on CUE/BIN images: drive selection, track table, reads into WAV files in both
// copy modes, the events of a read, and a stop in the middle.
#include "platform/cd/grab.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "kom/tests/cd_image_fixture.h"
#include "platform/fakes/eventually.h"
#include "platform/fakes/test_fs_mount.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Kind = CdGrabDevice::EventKind;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits for a read are guards: only a fault takes a minute.
constexpr auto kGuard = std::chrono::minutes(1);

// Whether a thread of this process sleeps in the kernel, as one waiting in a join does.
bool Sleeping(pid_t thread) {
  const std::string stat = ReadAll("/proc/self/task/" + std::to_string(thread) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

class CdGrabTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tg-grab-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    big_ = fixtures::WriteCdImage(folder_, "big", {300, 150, 75});
    small_ = fixtures::WriteCdImage(folder_, "small", {40});
  }
  void TearDown() override { fs::remove_all(folder_); }

  CdGrabDevice::EventSink Sink() {
    return [this](const CdGrabDevice::Event& e) {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(e);
      changed_.notify_all();
    };
  }
  // Waits for the read's last event (completion or failure).
  CdGrabDevice::Event WaitEnd() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kGuard, [&] {
      return !events_.empty() && events_.back().kind != Kind::Position;
    });
    EXPECT_FALSE(events_.empty());
    return events_.empty() ? CdGrabDevice::Event{Kind::Position, -1, 0} : events_.back();
  }
  // The bytes of track t (1-based) of an image made by the fixture.
  std::string TrackBytes(const std::string& cue, int64_t firstSector, int64_t sectors) {
    std::string bin = ReadAll(cue.substr(0, cue.size() - 4) + ".bin");
    return bin.substr(firstSector * kCdSectorBytes, sectors * kCdSectorBytes);
  }

  fs::path folder_;
  std::string big_, small_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CdGrabDevice::Event> events_;
};

TEST_F(CdGrabTest, DrivesTracksAndLengths) {
  CdGrabDevice grab({big_, small_, (folder_ / "none.cue").string()}, nullptr);
  EXPECT_EQ(grab.Init(), 1);
  EXPECT_EQ(grab.DriveCount(), 3);
  EXPECT_EQ(grab.TrackCount(), 3);
  EXPECT_EQ(grab.TrackLengthMs(1), 4000);  // 300 sectors of 1/75 s
  EXPECT_EQ(grab.TrackLengthMs(3), 1000);
  EXPECT_EQ(grab.TrackLengthMs(4), 0);
  grab.SelectDrive(2);
  EXPECT_EQ(grab.TrackCount(), 1);
  grab.SelectDrive(3);
  EXPECT_EQ(grab.TrackCount(), 0);  // no disc
  EXPECT_EQ(grab.TrackLengthMs(1), 0);
  grab.SelectDrive(4);  // no such drive: the selection stays
  EXPECT_EQ(grab.SelectedDrive(), 3);
  grab.Init();
  EXPECT_EQ(grab.SelectedDrive(), 1);
}

TEST_F(CdGrabTest, BothCopyModesWriteTheTrackExactlyWithAHeader) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    events_.clear();
    CdGrabDevice grab({big_}, Sink());
    grab.SetCopyMode(mode);
    const std::string target = (folder_ / "t2.wav").string();
    grab.Read(2, target);
    CdGrabDevice::Event end = WaitEnd();
    EXPECT_EQ(end.kind, Kind::Complete);
    EXPECT_EQ(end.read, grab.ReadSerial());
    const std::string wav = ReadAll(target);
    ASSERT_EQ(wav.size(), 44u + 150 * kCdSectorBytes);
    EXPECT_EQ(wav.substr(0, 44), CdWavHeader(150 * kCdSectorBytes));
    EXPECT_TRUE(wav.substr(44) == TrackBytes(big_, 300, 150));
    // Positions rise below 1000 before the completion.
    ASSERT_GE(events_.size(), 3u);
    for (size_t i = 0; i + 1 < events_.size(); ++i) {
      EXPECT_EQ(events_[i].kind, Kind::Position);
      EXPECT_LT(events_[i].position, 1000);
      if (i > 0) {
        EXPECT_GT(events_[i].position, events_[i - 1].position);
      }
    }
  }
}

TEST_F(CdGrabTest, HeaderDescribesCdSound) {
  const std::string h = CdWavHeader(176400);
  ASSERT_EQ(h.size(), 44u);
  EXPECT_EQ(h.substr(0, 4), "RIFF");
  EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(h.substr(36, 4), "data");
  auto u32 = [&](int at) { uint32_t v; std::memcpy(&v, h.data() + at, 4); return v; };
  EXPECT_EQ(u32(4), 176400u + 36);
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 176400u);
  EXPECT_EQ(u32(40), 176400u);
}

TEST_F(CdGrabTest, ReadsThatCannotStartFail) {
  const struct {
    const char* name;
    std::vector<std::string> drives;
    int track;
    std::string target;
    Kind end;
  } cases[] = {
      {"no such track", {big_}, 4, (folder_ / "x.wav").string(), Kind::Failure},
      {"track 0", {big_}, 0, (folder_ / "x.wav").string(), Kind::Failure},
      {"no disc", {(folder_ / "none.cue").string()}, 1, (folder_ / "x.wav").string(), Kind::Failure},
      {"no drive", {}, 1, (folder_ / "x.wav").string(), Kind::Failure},
      {"target in a missing folder", {big_}, 1, (folder_ / "missing" / "x.wav").string(),
       Kind::WriteFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    CdGrabDevice grab(c.drives, Sink());
    grab.Read(c.track, c.target);
    EXPECT_EQ(WaitEnd().kind, c.end);
  }
}

TEST_F(CdGrabTest, StopEndsTheReadAndANewReadMakesOlderEventsStale) {
  // The reader holds after its first chunk until this thread waits inside the stop for it, so
  // that the stop lands in the middle of the track however the threads are scheduled.
  const pid_t tester = ::gettid();
  std::atomic<bool> stopping{false};
  bool held = false;
  CdGrabDevice grab({big_}, [&](const CdGrabDevice::Event& e) {
    Sink()(e);
    if (std::exchange(held, true)) return;
    platform::fakes::Eventually([&] { return stopping && Sleeping(tester); });
  });
  const std::string target = (folder_ / "stopped.wav").string();
  grab.Read(1, target);
  const std::uint64_t first = grab.ReadSerial();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, kGuard, [&] { return !events_.empty(); }));
  }
  stopping = true;
  grab.Stop();
  ASSERT_EQ(events_.size(), 1u);  // nothing after the stop
  EXPECT_EQ(events_[0].kind, Kind::Position);
  EXPECT_EQ(fs::file_size(target), 44u + 25 * kCdSectorBytes);  // the partial file stays
  grab.Read(3, (folder_ / "again.wav").string());
  EXPECT_GT(grab.ReadSerial(), first);
  CdGrabDevice::Event end = WaitEnd();
  EXPECT_EQ(end.kind, Kind::Complete);
  EXPECT_EQ(end.read, grab.ReadSerial());
}

// An image on a disk with a bad spot in its second track (a stick or share that fails a read):
// that track fails with the disk's error, and the process and its other reads go on: the
// tracks before and after it come out whole, in both copy modes.
TEST_F(CdGrabTest, AReadErrorFailsItsTrackOnlyInBothCopyModes) {
  fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, folder_.string(),
                          {.readFailsAt = 375 * kCdSectorBytes + 1000});  // half into track 2
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  fixtures::WriteCdImage(disk.Backing(), "spotted", {300, 150, 75});
  const std::string cue = disk.Path() + "/spotted.cue";
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    CdGrabDevice grab({cue}, Sink());
    grab.SetCopyMode(mode);
    const struct {
      int track;
      Kind end;
      int64_t first, sectors;
    } reads[] = {{2, Kind::Failure, 300, 150}, {1, Kind::Complete, 0, 300}, {3, Kind::Complete, 450, 75}};
    for (const auto& r : reads) {
      SCOPED_TRACE(r.track);
      events_.clear();
      const std::string target = (folder_ / ("t" + std::to_string(r.track) + ".wav")).string();
      grab.Read(r.track, target);
      const CdGrabDevice::Event end = WaitEnd();
      EXPECT_EQ(end.kind, r.end);
      if (r.end == Kind::Failure) {
        EXPECT_EQ(end.error, EIO);
        continue;
      }
      EXPECT_TRUE(ReadAll(target).substr(44) ==
                  TrackBytes(disk.Backing() + "/spotted.cue", r.first, r.sectors));
    }
  }
}

}  // namespace
}  // namespace platform
