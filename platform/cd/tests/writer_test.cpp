// The CD writer device on its image back-end: tracks written one by one become a CUE/BIN image
// that libcdio reads back sample for sample; a disc left unfinished is removed; an image that
// exists is a disc that takes nothing. Also the WAV files the writer takes.
#include "platform/cd/writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/cd/drive.h"
#include "platform/cd/grab.h"
#include "platform/files/output_file.h"
#include "platform/fakes/eventually.h"
#include "platform/files/unique_fd.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Samples(int frames, int seed) {
  std::string pcm(std::size_t(frames) * 4, '\0');
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = char((i * 7 + seed * 31) & 0xff);
  return pcm;
}

// Waits for a write or a tracer are guards: only a fault takes a minute.
constexpr auto kGuard = std::chrono::minutes(1);

class CdWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cdwriter-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    cue_ = folder_ + "/disc.cue";
    device_ = std::make_unique<CdWriterDevice>(MakeImageWriterBackEnd(cue_), [this](const auto& e) {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(e);
      changed_.notify_all();
    });
  }
  void TearDown() override {
    device_.reset();
    fs::remove_all(folder_);
  }
  std::string Wav(const std::string& name, const std::string& pcm, const std::string& header) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << header << pcm;
    return folder_ + "/" + name;
  }
  // Writes one prepared track and waits for the write's last event.
  CdWriterDevice::EventKind Write(const std::string& wav, bool last) {
    device_->SelectAdapter(0);
    device_->SelectDevice(device_->DeviceId());
    EXPECT_EQ(device_->AddTrack(wav), 0);
    device_->SetLastTrack(last);
    EXPECT_EQ(device_->NotReady(), 0);
    const std::size_t before = Ends();
    EXPECT_EQ(device_->StartWrite(), 0);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kGuard, [&] { return EndsLocked() > before; });
    return events_.back().kind;
  }
  std::size_t Ends() {
    std::lock_guard<std::mutex> lock(mutex_);
    return EndsLocked();
  }
  std::size_t EndsLocked() const {
    std::size_t n = 0;
    for (const auto& e : events_) n += e.kind != CdWriterDevice::EventKind::Percent;
    return n;
  }

  std::string folder_, cue_;
  std::unique_ptr<CdWriterDevice> device_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CdWriterDevice::Event> events_;
};

TEST_F(CdWriterTest, TracksWrittenOneByOneReadBackFromTheImage) {
  // 100 sectors, and 50.5 sectors that the writer pads with silence.
  const std::string one = Samples(100 * 588, 1), two = Samples(50 * 588 + 294, 2);
  using Kind = CdWriterDevice::EventKind;
  ASSERT_EQ(Write(Wav("1.wav", one, CdWavHeader(uint32_t(one.size()))), false), Kind::Complete);
  EXPECT_FALSE(fs::exists(cue_)) << "the disc is finished only by its last track";
  ASSERT_EQ(Write(Wav("2.wav", two, CdWavHeader(uint32_t(two.size()))), true), Kind::Complete);

  auto drive = CdDrive::Open(cue_);
  ASSERT_TRUE(drive);
  ASSERT_EQ(drive->Tracks().size(), 2u);
  EXPECT_EQ(drive->Tracks()[0].sectors, 100);
  EXPECT_EQ(drive->Tracks()[1].sectors, 51);
  std::string read(151 * kCdSectorBytes, '\0');
  ASSERT_TRUE(drive->ReadAudio(0, 151, reinterpret_cast<uint8_t*>(read.data())));
  EXPECT_EQ(read.substr(0, one.size()), one);
  EXPECT_EQ(read.substr(100 * kCdSectorBytes, two.size()), two);
  EXPECT_EQ(read.substr(100 * kCdSectorBytes + two.size()), std::string(1176, '\0'));
  EXPECT_NE(device_->NotReady(), 0) << "a finished image is no blank disc";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files of the folder but the track WAVs, by name.
std::vector<std::string> ImageFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() != ".wav") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CdWriterTest, ResetRemovesTheImageOfAnUnfinishedDisc) {
  const std::string pcm = Samples(588, 3);
  ASSERT_EQ(Write(Wav("1.wav", pcm, CdWavHeader(uint32_t(pcm.size()))), false),
            CdWriterDevice::EventKind::Complete);
  EXPECT_FALSE(fs::exists(folder_ + "/disc.bin")) << "an unfinished image never has the disc's names";
  const std::vector<std::string> files = ImageFiles(folder_);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].starts_with(".disc.bin.") && IsWorkingName(files[0])) << files[0];
  device_->Reset();
  EXPECT_EQ(ImageFiles(folder_), std::vector<std::string>{});
  EXPECT_EQ(device_->NotReady(), 0) << "the drive takes a new disc";
}

// A writer killed at any moment of a disc leaves only files it recognises as its own; the next
// writer (a new device, as after a restart) writes the disc over them.
TEST_F(CdWriterTest, WhatAKilledWriteLeftIsWrittenOver) {
  struct Leftover {
    const char* moment;
    std::function<void()> make;
  } cases[] = {
      {"during a track", [&] { std::ofstream(folder_ + "/.disc.bin.abcdef.part") << "half"; }},
      {"before the naming", [&] {
         std::ofstream(folder_ + "/.disc.bin.abcdef.part") << "whole";
         std::ofstream(folder_ + "/.disc.cue.abcdef.part") << "FILE";
       }},
      {"between the BIN's naming and the CUE's", [&] {
         std::ofstream(folder_ + "/.disc.bin.abcdef.part") << "whole";
         fs::create_hard_link(folder_ + "/.disc.bin.abcdef.part", folder_ + "/disc.bin");
       }},
      // A disk without hard links: the BIN's working name went with its naming.
      {"between the BIN's naming and the CUE's, without links",
       [&] { std::ofstream(folder_ + "/disc.bin") << "whole"; }},
  };
  const std::string pcm = Samples(588, 5);
  for (const Leftover& c : cases) {
    device_.reset();
    c.make();
    device_ = std::make_unique<CdWriterDevice>(MakeImageWriterBackEnd(cue_), [this](const auto& e) {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(e);
      changed_.notify_all();
    });
    ASSERT_EQ(Write(Wav("1.wav", pcm, CdWavHeader(uint32_t(pcm.size()))), true),
              CdWriterDevice::EventKind::Complete) << c.moment;
    EXPECT_EQ(ImageFiles(folder_), (std::vector<std::string>{"disc.bin", "disc.cue"})) << c.moment;
    auto drive = CdDrive::Open(cue_);
    ASSERT_TRUE(drive) << c.moment;
    std::string read(kCdSectorBytes, '\0');
    ASSERT_TRUE(drive->ReadAudio(0, 1, reinterpret_cast<uint8_t*>(read.data())));
    EXPECT_EQ(read, pcm) << c.moment;
    fs::remove(cue_);
    fs::remove(folder_ + "/disc.bin");
  }
}

// A file that takes the disc's name while the disc is written is never replaced: the disc fails.
TEST_F(CdWriterTest, AFileTakingTheDiscsNameMidwayIsKept) {
  const std::string pcm = Samples(588, 6);
  const std::string wav = Wav("1.wav", pcm, CdWavHeader(uint32_t(pcm.size())));
  ASSERT_EQ(Write(wav, false), CdWriterDevice::EventKind::Complete);
  std::ofstream(folder_ + "/disc.bin") << "someone's";
  device_->SelectAdapter(0);
  device_->SelectDevice(device_->DeviceId());
  ASSERT_EQ(device_->AddTrack(wav), 0);
  device_->SetLastTrack(true);
  const std::size_t before = Ends();
  ASSERT_EQ(device_->StartWrite(), 0);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kGuard, [&] { return EndsLocked() > before; });
    EXPECT_EQ(events_.back().kind, CdWriterDevice::EventKind::Failure);
  }
  device_->Reset();
  EXPECT_EQ(ImageFiles(folder_), std::vector<std::string>{"disc.bin"});
  std::string kept;
  std::getline(std::ifstream(folder_ + "/disc.bin"), kept);
  EXPECT_EQ(kept, "someone's");
}

// The BIN of a disc whose writer still runs (it holds its lock until the CUE is named) is never
// taken for what a killed write left.
TEST_F(CdWriterTest, TheBinOfADiscStillBeingWrittenIsNotTaken) {
  device_.reset();
  std::ofstream(folder_ + "/disc.bin") << "being written";
  const int held = ::open((folder_ + "/disc.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto backEnd = MakeImageWriterBackEnd(cue_);
  EXPECT_FALSE(backEnd->DiscReady(0));
  EXPECT_EQ(ReadFile(folder_ + "/disc.bin"), "being written");
  ::close(held);
}

// A finished disc is no blank one, whatever working files a killed write left beside it; its
// names stay as they are.
TEST_F(CdWriterTest, AFinishedDiscKeepsOnlyItsOwnNames) {
  device_.reset();
  std::ofstream(folder_ + "/disc.bin") << "whole";
  std::ofstream(cue_) << "FILE";
  std::ofstream(folder_ + "/.disc.bin.abcdef.part") << "left";
  auto backEnd = MakeImageWriterBackEnd(cue_);
  EXPECT_FALSE(backEnd->DiscReady(0));
  EXPECT_EQ(ReadFile(folder_ + "/disc.bin"), "whole");
  EXPECT_EQ(ReadFile(cue_), "FILE");
}

// A link put at one of the image's working names between two steps never leads a write, nor a
// name, to the file it points at: the disc fails and that file stays as it was.
TEST_F(CdWriterTest, ALinkSwappedInForAWorkingNameIsNeverWrittenThrough) {
  const std::string pcm = Samples(588, 7);
  const std::string wav = Wav("1.wav", pcm, CdWavHeader(uint32_t(pcm.size())));
  const std::string victim = folder_ + "/victim.wav";
  std::ofstream(victim) << "someone's";
  ASSERT_EQ(Write(wav, false), CdWriterDevice::EventKind::Complete);
  const std::vector<std::string> files = ImageFiles(folder_);
  ASSERT_EQ(files.size(), 1u);
  const std::string working = folder_ + "/" + files[0];
  fs::remove(working);
  fs::create_symlink(victim, working);
  EXPECT_EQ(Write(wav, true), CdWriterDevice::EventKind::Failure);
  device_->Reset();
  EXPECT_TRUE(ReadFile(victim) == "someone's") << "written through the link";
  EXPECT_FALSE(fs::exists(cue_));
  EXPECT_FALSE(fs::exists(folder_ + "/disc.bin"));
  EXPECT_TRUE(fs::is_symlink(working)) << "what another user put there stays";
  fs::remove(working);
  EXPECT_EQ(ImageFiles(folder_), std::vector<std::string>{});
  EXPECT_EQ(device_->NotReady(), 0) << "the drive takes a new disc";
}

// What strace records of this process while fn runs, each descriptor shown with its path; empty
// (with the reason) when tracing is not possible here.
std::string Traced(const std::function<void()>& fn, std::string& why) {
  const std::string log = fs::temp_directory_path() / ("cdwriter-trace-" + std::to_string(::getpid()));
  const std::string self = std::to_string(::getpid());
  const pid_t tracer = ::fork();
  if (tracer == 0) {
    ::execlp("strace", "strace", "-f", "-y", "-qq", "-o", log.c_str(), "-e",
             "trace=fsync,fdatasync,link,linkat,rename,renameat,renameat2", "-p", self.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto traced = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("TracerPid:")) return std::stoi(line.substr(10)) != 0;
    return false;
  };
  bool tracerEnded = false;
  platform::fakes::Eventually(
      [&] {
        int code = 0;
        tracerEnded = ::waitpid(tracer, &code, WNOHANG) == tracer;
        return tracerEnded || traced();
      },
      kGuard, std::chrono::milliseconds(10));
  if (tracerEnded) {
    why = "strace could not trace this process (it needs strace and the right to trace)";
    return "";
  }
  if (!traced()) {
    ::kill(tracer, SIGKILL);
    ::waitpid(tracer, nullptr, 0);
    why = "strace did not attach";
    return "";
  }
  fn();
  ::kill(tracer, SIGINT);  // detaches and writes out its log
  ::waitpid(tracer, nullptr, 0);
  std::string text = ReadFile(log);
  fs::remove(log);
  return text;
}

// A power cut at any moment leaves either no image or a whole one: the BIN's and the CUE's
// bytes are on the disk before their names appear, and each name before the next step.
TEST_F(CdWriterTest, AnImagesBytesAreSyncedBeforeItsNamesAndEachNameBeforeTheNext) {
  const std::string pcm = Samples(75 * 588, 8);
  const std::string wav = Wav("1.wav", pcm, CdWavHeader(uint32_t(pcm.size())));
  const auto track = ReadCdWavTrack(wav);
  ASSERT_TRUE(track);
  device_.reset();
  auto backEnd = MakeImageWriterBackEnd(cue_);
  std::string why;
  const std::string trace = Traced([&] {
    const auto any = [](int) { return true; };
    EXPECT_TRUE(backEnd->WriteTrack(0, *track, false, 1, any));
    EXPECT_TRUE(backEnd->WriteTrack(0, *track, true, 1, any));
  }, why);
  if (trace.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(fs::exists(cue_));
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The first line at or after from that holds every needle; lines.size() when none does.
  const auto find = [&](std::size_t from, std::initializer_list<std::string> needles) {
    for (std::size_t i = from; i < lines.size(); ++i)
      if (std::all_of(needles.begin(), needles.end(),
                      [&](const std::string& n) { return lines[i].find(n) != std::string::npos; }))
        return i;
    return lines.size();
  };
  const std::size_t binNamed = find(0, {"link", "\"disc.bin\""});
  const std::size_t cueNamed = find(0, {"link", "\"disc.cue\""});
  ASSERT_LT(binNamed, lines.size()) << trace;
  ASSERT_LT(cueNamed, lines.size()) << trace;
  EXPECT_LT(binNamed, cueNamed) << trace;
  EXPECT_LT(find(0, {"fsync(", "/.disc.bin."}), binNamed) << trace;
  EXPECT_LT(find(0, {"fsync(", "/.disc.cue."}), cueNamed) << trace;
  const std::string folderSync = "<" + folder_ + ">)";
  EXPECT_LT(find(binNamed, {"fsync(", folderSync}), cueNamed) << trace;
  EXPECT_LT(find(cueNamed, {"fsync(", folderSync}), lines.size()) << trace;
}

TEST_F(CdWriterTest, ADiscThatIsThereAlreadyOrNoWriterIsNotReady) {
  device_->SelectAdapter(0);
  device_->SelectDevice(device_->DeviceId());
  // A CUE, or a BIN without its CUE that this writer did not make: neither is touched.
  for (const std::string& name : {cue_, folder_ + "/disc.bin"}) {
    std::ofstream(name) << "someone's image";
    EXPECT_NE(device_->NotReady(), 0) << name;
    device_->Reset();
    std::string kept;
    std::getline(std::ifstream(name), kept);
    EXPECT_EQ(kept, "someone's image") << "the writer leaves an image it did not make alone";
    fs::remove(name);
  }
  device_->SelectAdapter(1);
  EXPECT_EQ(device_->DeviceId(), 0) << "the image writer has one adapter";
  device_->SelectDevice(10);
  EXPECT_NE(device_->NotReady(), 0);
  EXPECT_NE(device_->StartWrite(), 0);
}

TEST_F(CdWriterTest, TakesOnlyCdFormatWavFiles) {
  const std::string pcm = Samples(588, 4);
  std::string mono = CdWavHeader(uint32_t(pcm.size()));
  mono[22] = 1;
  std::string chunked = CdWavHeader(uint32_t(pcm.size()));
  chunked.insert(36, std::string("LIST\x04\0\0\0abcd", 12));  // a chunk before the samples
  struct Case {
    std::string header;
    bool taken;
  } cases[] = {{CdWavHeader(uint32_t(pcm.size())), true}, {mono, false}, {chunked, true},
               {"RIFF\0\0\0\0AVI ", false}, {"", false}};
  for (const Case& c : cases) {
    const std::string path = Wav("t.wav", pcm, c.header);
    EXPECT_EQ(device_->AddTrack(path) == 0, c.taken) << c.header.size();
    if (!c.taken) continue;
    auto track = ReadCdWavTrack(path);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->dataOffset, c.header.size());
    EXPECT_EQ(track->dataBytes, pcm.size());
  }
}

// libburn's file pseudo-drive is a writer with a blank disc, but refuses audio: the write fails
// and nothing of the disc stays behind.
TEST_F(CdWriterTest, TheLibburnWriterReportsAnAudioDiscItCannotWriteAsFailed) {
  const std::string image = folder_ + "/data.iso";
  device_ = std::make_unique<CdWriterDevice>(MakeBurnWriterBackEnd("stdio:" + image, folder_),
                                             [this](const auto& e) {
                                               std::lock_guard<std::mutex> lock(mutex_);
                                               events_.push_back(e);
                                               changed_.notify_all();
                                             });
  EXPECT_FALSE(device_->AdapterName(0).empty());
  const std::string pcm = Samples(588, 5);
  const std::string wav = Wav("1.wav", pcm, CdWavHeader(uint32_t(pcm.size())));
  ASSERT_EQ(Write(wav, false), CdWriterDevice::EventKind::Complete) << "held back for the disc";
  EXPECT_EQ(Write(wav, true), CdWriterDevice::EventKind::Failure);
  EXPECT_FALSE(fs::exists(folder_ + "/burn-track0.pcm"));
}

// A track whose samples cannot all be copied (its WAV is shorter than its header says, as a
// file cut short) fails, and leaves no sample file of its own behind.
TEST_F(CdWriterTest, ATrackThatCannotBeCopiedWholeLeavesNoSampleFile) {
  auto backEnd = MakeBurnWriterBackEnd("stdio:" + folder_ + "/data.iso", folder_);
  const std::string pcm = Samples(588, 9);
  const std::string wav = Wav("short.wav", pcm, CdWavHeader(uint32_t(pcm.size())));
  const WavTrack cut{wav, 44, pcm.size() * 2};
  EXPECT_FALSE(backEnd->WriteTrack(0, cut, false, 1, [](int) { return true; }));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().filename() != "short.wav") left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{});
}

// A burn list may name a FIFO or a device: opening it to read would wait for a writer that never
// comes and hang the worker. Every step that opens a track's WAV refuses it at once instead.
TEST_F(CdWriterTest, AListEntryThatIsNoRegularFileIsRefusedAtOnce) {
  const std::string fifo = folder_ + "/song.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const WavTrack track{fifo, 44, 588 * 4};
  const std::pair<const char*, std::function<bool()>> steps[] = {
      {"AddTrack", [&] { return device_->AddTrack(fifo) == 0; }},
      {"ReadCdWavTrack", [&] { return ReadCdWavTrack(fifo).has_value(); }},
      {"image writer", [&] {
         return MakeImageWriterBackEnd(cue_)->WriteTrack(0, track, true, 1, [](int) { return true; });
       }},
      {"libburn writer", [&] {
         return MakeBurnWriterBackEnd("stdio:" + folder_ + "/data.iso", folder_)
             ->WriteTrack(0, track, false, 1, [](int) { return true; });
       }},
  };
  for (const auto& [name, step] : steps) {
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    std::thread([answer, step = step] { answer->set_value(step()); }).detach();
    const bool inTime = answered.wait_for(kGuard) == std::future_status::ready;
    EXPECT_TRUE(inTime) << name << " waited for a writer of the FIFO";
    if (!inTime) {
      // Lets the stuck reader go (as often as it opens again), so that the test can end.
      const auto guard = std::chrono::steady_clock::now() + kGuard;
      while (answered.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready &&
             std::chrono::steady_clock::now() < guard)
        const UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      continue;
    }
    EXPECT_FALSE(answered.get()) << name << " took the FIFO as a track";
  }
  EXPECT_FALSE(fs::exists(cue_));
}

}  // namespace
}  // namespace platform
