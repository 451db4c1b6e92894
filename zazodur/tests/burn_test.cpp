// The write and cdcopy jobs of audio CDs, on CUE/BIN images: the CD tracks are grabbed from an
// image drive and written by the image writer, whose image must read back equal; and the ways
// a burn fails, each with its error code and nothing claimed written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "kom/tests/cd_image_fixture.h"
#include "platform/cd/drive.h"
#include "platform/fakes/cd_image_tracks.h"
#include "zazodur/grab_controller.h"
#include "zazodur/tests/worker_fixture.h"
#include "zazodur/writer_controller.h"
#include "platform/fakes/eventually.h"

namespace zazodur {
namespace {

namespace fs = std::filesystem;
using testing::Job;
using Files = std::vector<std::pair<std::string, std::string>>;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A writer back-end that plays a script instead of writing: the percents it reports, then
// whether it fails, or hangs until it is stopped.
class ScriptedBackEnd final : public platform::CdWriterBackEnd {
 public:
  std::vector<int> percents{10, 50, 80};
  bool fails = false, hangs = false;
  bool ready = true;  // holds a disc it can write
  std::atomic<bool>* held = nullptr;  // the write ends only once the test lets it (a minute's guard)
  std::optional<std::string> WriterName(int adapter) override {
    return adapter == 0 ? std::optional<std::string>("scripted") : std::nullopt;
  }
  bool DiscReady(int) override { return ready; }
  bool WriteTrack(int, const platform::WavTrack&, bool, int,
                  const std::function<bool(int)>& progress) override {
    for (int p : percents) progress(p);
    if (held) platform::fakes::Eventually([this] { return held->load(); });
    while (hangs && progress(percents.back())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !fails && !hangs;
  }
  void Discard() override {}
};

class BurnTest : public testing::WorkerFixture {
 protected:
  void SetUp() override {
    WorkerFixture::SetUp();
    image_ = folder_ + "/written.cue";
    source_ = fixtures::WriteCdImage(folder_, "source", {120, 75});
    grab_ = std::make_unique<GrabController>(*worker_, [this](platform::CdGrabDevice::EventSink sink) {
      return std::make_unique<platform::CdGrabDevice>(std::vector<std::string>{source_},
                                                      std::move(sink));
    });
    UseWriter([this] { return platform::MakeImageWriterBackEnd(image_); });
  }
  void TearDown() override {
    writer_.reset();
    grab_.reset();
    unsetenv("TUNEGARDEN_CD_IMAGES");
    WorkerFixture::TearDown();
  }
  void UseWriter(std::function<std::unique_ptr<platform::CdWriterBackEnd>()> backEnd,
                 platform::Millis silenceLimit = platform::Millis(1) << 50) {
    writer_.reset();
    writer_ = std::make_unique<WriterController>(
        *worker_,
        [backEnd](platform::CdWriterDevice::EventSink sink) {
          return std::make_unique<platform::CdWriterDevice>(backEnd(), std::move(sink));
        },
        silenceLimit);
  }
  // Posts the job and lets it run to its end.
  jobs::StatusRecord Run(const std::string& command, const Files& files) {
    Files entries{{"command", command}, {"speed", "4"}, {"iso", "0"}};
    entries.insert(entries.end(), files.begin(), files.end());
    Post(Job(++number_, entries));
    Ticks(3);
    return Status();
  }

  std::string image_, source_;
  int number_ = 0;
  std::unique_ptr<GrabController> grab_;
  std::unique_ptr<WriterController> writer_;
};

TEST_F(BurnTest, CdTracksWrittenAsAnAudioCdReadBackEqual) {
  const jobs::StatusRecord status =
      Run("write", {{"file000", "D:/Track02.cda"}, {"file001", "D:/Track01.cda"}});
  EXPECT_EQ(status.word, "write");
  EXPECT_EQ(status.progress, 1000);
  EXPECT_EQ(status.error, 0);
  const std::vector<std::string> source = cdimage::ImageTracks(source_);
  EXPECT_EQ(cdimage::ImageTracks(image_), (std::vector<std::string>{source[1], source[0]}));
  EXPECT_EQ(State().burn.writerSpeed, 4);
  EXPECT_FALSE(fs::exists(State().paths.tempFile)) << "the track file goes with the job";
}

TEST_F(BurnTest, CopyOfAnAudioCdWritesEqualTracks) {
  setenv("TUNEGARDEN_CD_IMAGES", source_.c_str(), 1);
  const jobs::StatusRecord status = Run("cdcopy", {});
  EXPECT_EQ(status.word, "cdcopy");
  EXPECT_EQ(status.progress, 1000);
  EXPECT_EQ(status.error, 0);
  EXPECT_EQ(cdimage::ImageTracks(image_), cdimage::ImageTracks(source_));
}

// No writer, a writer that is not ready, nothing to write, a track that cannot be prepared,
// no CD to copy: each ends the job at 1000 with its code, and no image is left written.
TEST_F(BurnTest, FailedBurnsReportTheirCodeAndLeaveNoImage) {
  struct Case {
    const char* name;
    std::string command;
    Files files;
    std::function<void()> arrange;
    int error;
  } cases[] = {
      {"no writer", "write", {{"file000", "D:/Track01.cda"}},
       [this] { UseWriter([] { return platform::MakeImageWriterBackEnd(""); }); }, 10},
      {"not ready", "write", {{"file000", "D:/Track01.cda"}},
       [this] { std::ofstream(image_) << "a disc already"; }, 10},
      {"no entries", "write", {}, [] {}, 11},
      {"second track missing", "write", {{"file000", "D:/Track01.cda"}, {"file001", "D:/Track07.cda"}},
       [] {}, 11},
      {"no CD to copy", "cdcopy", {}, [] { setenv("TUNEGARDEN_CD_IMAGES", "", 1); }, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseWriter([this] { return platform::MakeImageWriterBackEnd(image_); });
    State().burn.adapter = 0;
    c.arrange();
    const std::string before = ReadAll(image_);
    const jobs::StatusRecord status = Run(c.command, c.files);
    EXPECT_EQ(status.error, c.error);
    EXPECT_EQ(status.progress, 1000);
    EXPECT_EQ(ReadAll(image_), before);
    EXPECT_FALSE(fs::exists(folder_ + "/written.bin"));
    fs::remove(image_);
  }
}

// Audio CDs to one writer, data CDs to another: the readiness test asks the writer of the job's
// disc, and a copy, whose disc is known only later, either of them.
TEST_F(BurnTest, TheReadinessTestAsksTheWriterOfTheJobsDisc) {
  const struct {
    bool audioReady, dataReady;
    DiscKind kind;
    bool ready;
  } cases[] = {
      {false, true, DiscKind::Data, true},   {true, false, DiscKind::Data, false},
      {true, false, DiscKind::Audio, true},  {false, true, DiscKind::Audio, false},
      {false, true, DiscKind::Either, true}, {true, false, DiscKind::Either, true},
      {false, false, DiscKind::Either, false},
  };
  for (const auto& c : cases) {
    auto data = std::make_unique<ScriptedBackEnd>();
    data->ready = c.dataReady;
    writer_.reset();
    writer_ = std::make_unique<WriterController>(
        *worker_,
        [audioReady = c.audioReady](platform::CdWriterDevice::EventSink sink) {
          auto audio = std::make_unique<ScriptedBackEnd>();
          audio->ready = audioReady;
          return std::make_unique<platform::CdWriterDevice>(std::move(audio), std::move(sink));
        },
        WriterController::kSilenceLimit, std::move(data));
    State().statusWord = "write";
    State().burn.adapter = 1;
    EXPECT_EQ(writer_->SchreibeTest("write", c.kind), c.ready)
        << c.audioReady << c.dataReady << static_cast<int>(c.kind);
  }
}

TEST_F(BurnTest, AFailureLateInATrackFailsTheWrite) {
  auto script = std::make_shared<ScriptedBackEnd>();
  script->fails = true;
  UseWriter([script] {
    return std::unique_ptr<platform::CdWriterBackEnd>(new ScriptedBackEnd(*script));
  });
  const jobs::StatusRecord status = Run("write", {{"file000", "D:/Track01.cda"}});
  EXPECT_EQ(status.error, 10);
  EXPECT_EQ(status.progress, 1000);
}

TEST_F(BurnTest, AWriterThatFallsSilentIsAbortedWithError10) {
  UseWriter(
      [] {
        auto script = std::make_unique<ScriptedBackEnd>();
        script->hangs = true;
        return script;
      },
      60 * 1000);
  const jobs::StatusRecord status = Run("write", {{"file000", "D:/Track01.cda"}});
  EXPECT_EQ(status.error, 10);
  EXPECT_EQ(status.progress, 1000);
}

// The track's percent moves the job's per mille within its step, never back.
TEST_F(BurnTest, WriterPercentsRaiseTheProgressOfTheirStep) {
  // One track: 4 steps; writing is step 2, so 100 % of it is 2 * 1000 / 4 + 1000 / 4 = 750.
  std::atomic<bool> released{false};
  auto script = std::make_shared<ScriptedBackEnd>();
  script->percents = {40, 20, 100};
  script->held = &released;
  std::vector<int> seen;
  UseWriter([script] {
    return std::unique_ptr<platform::CdWriterBackEnd>(new ScriptedBackEnd(*script));
  });
  kom_.beforeJobSlotRead = [&] {
    seen.push_back(State().burn.progress);
    if (seen.back() == 750) released = true;
  };
  Run("write", {{"file000", "D:/Track01.cda"}});
  EXPECT_TRUE(released) << "the write's last percent was never shown";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(WriterSpeed, JobSpeedCodesGiveWriterSpeeds) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 8}, {2, 2}, {4, 4}, {7, 7}, {8, 8}, {99, 8}, {-3, 8}};
  for (auto [job, writer] : cases) EXPECT_EQ(WriterSpeedFor(job), writer) << job;
}

}  // namespace
}  // namespace zazodur
