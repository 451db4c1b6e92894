// Grabbing a CD image into the archive from the record scene, converting files from the lister's
// menu, cancelling a grab and losing the worker mid-job, all through the staged program with
// real pointer input. The image's tracks hold known tones, so every output can be checked
// against the samples it came from.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "journey/audio_probe.h"
#include "journey/fixtures.h"
#include "journey/session.h"
#include "platform/files/output_file.h"
#include "ui/bitmap_image.h"

namespace journey {
namespace {

namespace fs = std::filesystem;

// Window-relative places. The record scene's window stands at 9, 68; its list at 18, 46 in it.
constexpr Point kRecordButton{646, 50};
constexpr Point kRecordCorner{634, 38};
constexpr Point kStart{9 + 436 + 66, 68 + 374 + 18};
constexpr Point kWavButton{9 + 532 + 45, 68 + 94 + 14};
constexpr Point kMp3Button{9 + 436 + 45, 68 + 94 + 14};
// The check box of track n (1 = first): rows 17 pixels apart below the drive row.
Point TrackBox(int n) { return {9 + 18 + 24, 68 + 46 + 8 + 17 * n}; }
// The progress dialog, 340 x 130: centred in the 750 x 540 main window, or, for a grab started
// in the record window (732 x 428 at 9, 68), centred over that.
constexpr Rect kDialog{205, 205, 340, 130};
constexpr Rect kRecordDialog{9 + 196, 68 + 149, 340, 130};
// Its cancel button.
constexpr Point CancelOf(const Rect& dialog) { return {dialog.x + 232 + 48, dialog.y + 92 + 14}; }
// The archive tree's "New" folder, the archive lister's rows and the menu's entries below the
// point of the right-click.
constexpr Point kNewFolderRow{57, 128};
constexpr int kFirstListerRow = 105, kListerPitch = 17;
constexpr int kMenuEncode = 34, kMenuDecode = 51;
constexpr Rect kListerArea{232, 97, 236, 360};

constexpr int kSectorBytes = 2352;

// "At once" where a slow share would hold a worker that does not let go for over a minute: the
// time is what is checked, well above what a starved machine needs and well below that minute.
constexpr Seconds kAtOnce{20};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The hidden parts of job outputs being written in folder.
std::vector<std::string> PartsIn(const fs::path& folder) {
  std::vector<std::string> parts;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(folder, error))
    if (platform::IsWorkingName(e.path().filename())) parts.push_back(e.path().filename());
  return parts;
}

// Whether the screen shows the staged picture's top rows at window-relative `at`.
bool ShowsPicture(Session& session, const TopWindow& window, const std::string& file, Point at,
                  int rows) {
  ui::BitmapImage picture;
  if (!picture.Load((session.ProgramFolder() / file).string())) return false;
  Image expected;
  expected.width = picture.Width();
  expected.height = rows;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const uint8_t* bgr = picture.Row(y) + 3 * x;
      expected.rgb.insert(expected.rgb.end(), {bgr[2], bgr[1], bgr[0]});
    }
  picture.Free();
  Image shot = session.screen().Capture(
      {window.area.x + at.x, window.area.y + at.y, expected.width, expected.height});
  return DifferingPixels(shot, expected, 4) < expected.width / 10;
}

bool DialogShown(Session& session, const TopWindow& window, const Rect& dialog) {
  return ShowsPicture(session, window, "progress_panel.bmp", {dialog.x, dialog.y}, 4);
}

// The PCM bytes of a WAV file's data chunk.
std::string WavData(const fs::path& path) {
  const std::string bytes = ReadAll(path);
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  return {};
}

// Left channel of 16-bit stereo PCM as floats.
std::vector<float> LeftChannel(const std::string& pcm) {
  std::vector<float> left;
  for (size_t i = 0; i + 4 <= pcm.size(); i += 4) {
    int16_t s;
    std::memcpy(&s, pcm.data() + i, 2);
    left.push_back(s / 32768.0f);
  }
  return left;
}

// The image's tracks: their tones and where their bytes lie in the .bin file.
struct Disc {
  std::vector<Tone> tones;
  std::string cue, bin;
  std::string TrackBytes(int n) const {  // n from 1
    size_t from = 0;
    for (int t = 1; t < n; ++t) from += Sectors(t) * kSectorBytes;
    return bin.substr(from, Sectors(n) * kSectorBytes);
  }
  size_t Sectors(int n) const { return size_t(std::ceil(tones[n - 1].seconds * 75)); }
};

Disc MakeDisc(Session& session, const std::vector<Tone>& tones) {
  Disc disc;
  disc.tones = tones;
  disc.cue = WriteCdImage(session.Root().string(), "disc", tones);
  disc.bin = ReadAll(session.Root() / "disc.bin");
  session.SetCdImages({disc.cue});
  return disc;
}

class GrabJourney : public ::testing::Test {
 protected:
  void Open(const std::vector<Tone>& tones) {
    ASSERT_TRUE(session.Ready()) << session.Problem();
    disc = MakeDisc(session, tones);
    ASSERT_TRUE(session.Start());
    auto shown = session.WaitForMainWindow();
    ASSERT_TRUE(shown) << session.Output();
    window = *shown;
    session.screen().WaitForPainted(window, window.area);
  }
  // Opens the record window; the progress dialogs of its grabs stand over it.
  void OpenRecordScene() {
    dialog = kRecordDialog;
    session.input().Click(window.At(kRecordButton));
    ASSERT_TRUE(WaitFor([&] {
      return ShowsPicture(session, window, "record_panel.bmp", {9, 68}, 30);
    })) << session.Output();
    session.screen().WaitForPainted(window, window.area);
  }
  fs::path Archive() const { return session.MusicFolder() / "Archive" / "New"; }
  // Waits until more than `pixels` of the progress dialog's bar show its filled colour.
  bool BarFills(int pixels, Seconds limit = kGuard) {
    const Rect bar{window.area.x + dialog.x + 12, window.area.y + dialog.y + 62, 316, 14};
    return WaitFor([&] {
      return PixelsOfColour(session.screen().Capture(bar), {0, 0, 316, 14}, 0x5CC2B5, 6) > pixels;
    }, limit);
  }
  // Opens the archive's working folder, which holds one song, and decodes it from the lister's
  // menu until the progress dialog shows; `worker` is the worker that takes the job.
  void DecodeTheOnlySong(pid_t& worker) {
    session.input().Click(window.At(kNewFolderRow));
    ASSERT_TRUE(WaitFor([&] { return ListerRows() == 1; })) << ListerRows();
    worker = WorkerPid();
    ASSERT_GT(worker, 0);
    session.input().RightClick(window.At(300, kFirstListerRow));
    session.screen().WaitForPainted(window, session.screen().Bounds());
    session.input().Click(window.At(340, kFirstListerRow + kMenuDecode));
    ASSERT_TRUE(WaitFor([&] { return DialogShown(session, window, dialog); })) << session.Output();
  }
  // Decodes an MP3 with lame and gives its PCM.
  std::string DecodedMp3(const fs::path& mp3) {
    const fs::path wav = session.Root() / (mp3.stem().string() + ".decoded.wav");
    EXPECT_TRUE(RunTool({"lame", "--quiet", "--decode", mp3.string(), wav.string()}));
    return WavData(wav);
  }
  // Rows of the archive lister that show a name: runs of pixel rows holding light text.
  int ListerRows() {
    const Image shot = session.screen().Capture(
        {window.area.x + kListerArea.x, window.area.y + kListerArea.y, kListerArea.width,
         kListerArea.height});
    int rows = 0;
    bool inRow = false;
    for (int y = 0; y < shot.height; ++y) {
      bool text = false;
      for (int x = 20; x < shot.width && !text; ++x) {
        const uint32_t c = shot.Rgb(x, y);
        text = ((c >> 16) & 0xFF) > 170 && ((c >> 8) & 0xFF) > 170 && (c & 0xFF) > 170;
      }
      if (text && !inRow) ++rows;
      inRow = text;
    }
    return rows;
  }
  pid_t WorkerPid() {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream comm(entry.path() / "comm");
      std::string command;
      std::getline(comm, command);
      if (command != "zazodur") continue;
      const std::string environment = ReadAll(entry.path() / "environ");
      if (environment.find(session.Root().string()) != std::string::npos) return std::stoi(name);
    }
    return -1;
  }

  Session session;
  Disc disc;
  TopWindow window;
  Rect dialog = kDialog;  // where the next job's progress dialog stands
};

TEST_F(GrabJourney, TheTickedTracksBecomeMp3AndWavFilesInTheArchive) {
  Open({{440, 4}, {550, 3}, {660, 5}});
  session.input().Click(window.At(kNewFolderRow));  // the archive's working folder, empty
  session.screen().WaitForPainted(window, window.area);
  EXPECT_EQ(ListerRows(), 0);
  OpenRecordScene();
  const Image before = session.screen().Capture(window.area);
  session.input().Click(window.At(TrackBox(2)));
  ASSERT_TRUE(session.screen().WaitForChange(
      {window.area.x + TrackBox(2).x - 6, window.area.y + TrackBox(2).y - 6, 12, 12},
      before.Crop({TrackBox(2).x - 6, TrackBox(2).y - 6, 12, 12})));
  session.input().Click(window.At(kStart));
  EXPECT_TRUE(WaitFor([&] { return DialogShown(session, window, dialog); }))
      << "no progress dialog\n" << session.Output();
  ASSERT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }))
      << session.Output();

  EXPECT_FALSE(fs::exists(Archive() / "Track02.mp3"));
  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    const fs::path mp3 = Archive() / ("Track0" + std::to_string(n) + ".mp3");
    ASSERT_TRUE(fs::exists(mp3)) << session.Output();
    const std::string pcm = DecodedMp3(mp3);
    const long frames = long(pcm.size() / 4), expected = long(disc.Sectors(n) * 588);
    EXPECT_LE(std::labs(frames - expected), 1152) << frames << " vs " << expected;
    EXPECT_NEAR(DominantFrequency(LeftChannel(pcm)), disc.tones[n - 1].hz, 5);
  }
  EXPECT_TRUE(WaitFor([&] { return ListerRows() == 2; })) << "the lister shows " << ListerRows();

  // The other format: WAV, byte for byte the image's samples.
  OpenRecordScene();
  session.input().Click(window.At(kWavButton));
  session.input().Click(window.At(TrackBox(1)));
  session.input().Click(window.At(TrackBox(3)));
  session.input().Click(window.At(kStart));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Archive() / "Track02.wav"); }))
      << session.Output();
  ASSERT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }));
  EXPECT_FALSE(fs::exists(Archive() / "Track01.wav"));
  EXPECT_TRUE(WavData(Archive() / "Track02.wav") == disc.TrackBytes(2));
  EXPECT_TRUE(WaitFor([&] { return ListerRows() == 3; })) << "the lister shows " << ListerRows();
}

// A disc of one audio track is a CD with one track: the explorer lists and plays it, and the
// record scene grabs it.
TEST_F(GrabJourney, AOneTrackDiscPlaysAndGrabs) {
  Open({{550, 4}});
  constexpr Point kComputerPage{60, 77};
  constexpr int kExplorerRowHeight = 15;
  const int explorerTop = session.StagedNumber("LV_Explorer", "Y") + 1;
  session.input().Click(window.At(kComputerPage));
  session.screen().WaitForPainted(window, window.area);
  session.input().Click(window.At(60, explorerTop + kExplorerRowHeight + kExplorerRowHeight / 2));
  session.screen().WaitForPainted(window, window.area);
  EXPECT_TRUE(WaitFor([&] { return ListerRows() == 1; })) << "the lister shows " << ListerRows();
  session.input().DoubleClick(window.At(300, kFirstListerRow));
  EXPECT_TRUE(WaitFor([&] { return session.WorkerAudio().Playing(550); }))
      << "the track is not heard\n" << session.Output();

  OpenRecordScene();
  session.input().Click(window.At(kStart));  // its one track comes ticked
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Archive() / "Track01.mp3"); }))
      << session.Output();
  ASSERT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }));
  EXPECT_NEAR(DominantFrequency(LeftChannel(DecodedMp3(Archive() / "Track01.mp3"))), 550, 5);
}

TEST_F(GrabJourney, CancelStopsTheGrabLeavingNoPartialFileAndTheWorkerReady) {
  Open({{440, 240}, {550, 2}});
  OpenRecordScene();
  session.input().Click(window.At(TrackBox(2)));  // the long track alone
  session.input().Click(window.At(kStart));
  ASSERT_TRUE(WaitFor([&] { return DialogShown(session, window, dialog); })) << session.Output();
  // The MP3 is written under a hidden name of its own until it is whole.
  ASSERT_TRUE(WaitFor([&] { return !PartsIn(Archive()).empty(); }));
  EXPECT_FALSE(fs::exists(Archive() / "Track01.mp3"));
  // The record button shows red while its tracks are grabbed.
  EXPECT_TRUE(WaitFor([&] {
    return ShowsPicture(session, window, "record_busy.bmp", kRecordCorner, 24);
  })) << "the record button has no picture while it grabs";
  // The bar moves while the worker grabs.
  EXPECT_TRUE(BarFills(20)) << "the progress bar did not move";
  session.input().Click(window.At(CancelOf(dialog)));
  ASSERT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }))
      << "the dialog stayed after Cancel";
  EXPECT_TRUE(WaitFor([&] { return PartsIn(Archive()).empty(); }))
      << "a partial MP3 was left";
  EXPECT_FALSE(fs::exists(Archive() / "Track01.mp3"));

  // The worker takes the next job at once.
  OpenRecordScene();
  session.input().Click(window.At(TrackBox(1)));
  session.input().Click(window.At(kStart));
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Archive() / "Track02.mp3"); }));
  EXPECT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }));
  EXPECT_FALSE(fs::exists(Archive() / "Track01.mp3"));
}

TEST_F(GrabJourney, AWorkerThatDiesMidJobEndsTheDialogWithAMessageAndIsStartedAgain) {
  Open({{440, 300}, {550, 2}});
  OpenRecordScene();
  session.input().Click(window.At(kStart));
  ASSERT_TRUE(WaitFor([&] { return DialogShown(session, window, dialog); })) << session.Output();
  const pid_t worker = WorkerPid();
  ASSERT_GT(worker, 0);
  ::kill(worker, SIGKILL);
  EXPECT_TRUE(session.AnswerMessageBox("Job")) << session.Output();
  EXPECT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }));
  EXPECT_NE(session.Output().find("The worker stopped"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] {
    const pid_t again = WorkerPid();
    return again > 0 && again != worker;
  })) << "no new worker";
}

// A tmpfs of a fixed size at `folder`, with `also` bound to a folder of it (same disk), while
// the object lives; Mounted() is false where mounting is not allowed.
class SmallDisk {
 public:
  SmallDisk(const fs::path& folder, long bytes, const fs::path& also) : folder_(folder), also_(also) {
    fs::create_directories(folder_);
    fs::create_directories(also_);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tunegarden-journey", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    fs::create_directories(folder_ / "tmp");
    fs::create_directories(folder_ / "archive");
    bound_ = mounted_ && ::mount((folder_ / "archive").c_str(), also_.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~SmallDisk() {
    if (bound_) ::umount2(also_.c_str(), MNT_DETACH);
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_ && bound_; }

 private:
  fs::path folder_, also_;
  bool mounted_ = false, bound_ = false;
};

// Six tracks grabbed to MP3 onto a disk that fills up (the worker's temporary folder on it too):
// the four 30 s tracks that fit one after another are kept, the 60 s one that cannot even be
// read is named in the box after the dialog, and the 10 s one that fits beside the four is kept.
TEST_F(GrabJourney, AGrabToMp3OntoAFillingDiskKeepsWhatFitsAndNamesTheRest) {
  const fs::path disk = session.Root() / "small";
  // A 30 s track's WAV is 5.29 MB and its MP3 at the program's 192 kbit/s 0.72 MB: the fourth
  // needs 8.17 MB, a fifth would need 8.89 MB.
  SmallDisk small(disk, 8500000, Archive());
  if (!small.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root (CAP_SYS_ADMIN) here";
  session.SetEnvironment("TMPDIR", (disk / "tmp").string());
  Open({{330, 30}, {440, 30}, {550, 30}, {660, 30}, {770, 60}, {880, 10}});
  OpenRecordScene();
  session.input().Click(window.At(kStart));  // every track comes ticked
  ASSERT_TRUE(WaitFor([&] { return DialogShown(session, window, dialog); })) << session.Output();
  EXPECT_TRUE(session.AnswerMessageBox("Job", "Return", Seconds(120))) << session.Output();
  EXPECT_NE(session.Output().find("These tracks could not be saved: Track05.mp3 ("),
            std::string::npos)
      << session.Output();
  for (int n : {1, 2, 3, 4, 6}) {
    SCOPED_TRACE(n);
    const fs::path mp3 = Archive() / ("Track0" + std::to_string(n) + ".mp3");
    ASSERT_TRUE(fs::exists(mp3)) << session.Output();
    EXPECT_NEAR(DominantFrequency(LeftChannel(DecodedMp3(mp3))), disc.tones[n - 1].hz, 5);
  }
  EXPECT_FALSE(fs::exists(Archive() / "Track05.mp3"));
  EXPECT_TRUE(PartsIn(Archive()).empty());
}

TEST_F(GrabJourney, EncodeAndDecodeFromTheListersMenuWriteBesideTheSource) {
  Open({{440, 2}, {550, 2}});
  fs::create_directories(Archive());
  ASSERT_TRUE(WriteToneWav((Archive() / "a.wav").string(), {330, 3}));
  ASSERT_TRUE(WriteToneMp3((Archive() / "b.mp3").string(), {770, 3}));
  session.input().Click(window.At(kNewFolderRow));
  ASSERT_TRUE(WaitFor([&] { return ListerRows() == 2; })) << ListerRows();

  session.input().RightClick(window.At(300, kFirstListerRow));
  session.screen().WaitForPainted(window, session.screen().Bounds());
  session.input().Click(window.At(340, kFirstListerRow + kMenuEncode));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Archive() / "a.mp3"); })) << session.Output();
  ASSERT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }));
  EXPECT_TRUE(WaitFor([&] { return ListerRows() == 3; })) << ListerRows();
  const std::string encoded = DecodedMp3(Archive() / "a.mp3");
  EXPECT_LE(std::labs(long(encoded.size() / 4) - 3 * 44100), 1152);
  EXPECT_NEAR(DominantFrequency(LeftChannel(encoded)), 330, 5);

  // b.mp3 is now the lister's third row (a.mp3, a.wav, b.mp3).
  session.input().RightClick(window.At(300, kFirstListerRow + 2 * kListerPitch));
  session.screen().WaitForPainted(window, session.screen().Bounds());
  session.input().Click(window.At(340, kFirstListerRow + 2 * kListerPitch + kMenuDecode));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Archive() / "b.wav"); })) << session.Output();
  ASSERT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }));
  EXPECT_TRUE(WaitFor([&] { return ListerRows() == 4; })) << ListerRows();
  const std::string decoded = WavData(Archive() / "b.wav");
  // lame's own MP3 carries its encoder delay and padding: within two frames.
  EXPECT_LE(std::labs(long(decoded.size() / 4) - 3 * 44100), 2 * 1152);
  EXPECT_NEAR(DominantFrequency(LeftChannel(decoded)), 770, 5);
}

// A decode onto a slow stick, as a user with a USB 2 stick meets it: the worker hands its WAV
// to the disk as it writes, so its status keeps moving through the whole job, and the program's
// watch (its limit shortened to 4 s here) never takes the working worker for a stuck one. A
// worker that wrote first and synced last would stand still for ten seconds at the end.
TEST_F(GrabJourney, ADecodeOntoASlowStickIsNeverTakenForAStuckWorker) {
  session.SetEnvironment("LD_PRELOAD", TG_SLOW_IO_SHIM);
  session.SetEnvironment("TG_SLOW_DIR", Archive().string());
  session.SetEnvironment("TG_SLOW_WRITE_KBPS", "1000");  // 10.6 MB of WAV: 10.6 s to the disk
  session.SetEnvironment("TUNEGARDEN_WORKER_STALL_MS", "4000");
  Open({{440, 2}, {550, 2}});
  fs::create_directories(Archive());
  ASSERT_TRUE(WriteToneMp3((Archive() / "long.mp3").string(), {660, 60}));
  pid_t worker = -1;
  ASSERT_NO_FATAL_FAILURE(DecodeTheOnlySong(worker));
  ASSERT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }, Seconds(90))) << session.Output();
  EXPECT_EQ(session.Output().find("stopped answering"), std::string::npos) << session.Output();
  EXPECT_EQ(session.Output().find("The worker stopped"), std::string::npos) << session.Output();
  EXPECT_EQ(WorkerPid(), worker);
  const std::string decoded = WavData(Archive() / "long.wav");
  EXPECT_LE(std::labs(long(decoded.size() / 4) - 60 * 44100), 2 * 1152);
  EXPECT_TRUE(PartsIn(Archive()).empty());
}

// A decode of a two-minute MP3 without an info frame on a share read at 30 kB/s, as a user on a
// thin line meets it: reading the song whole would take over a minute, yet its bar moves, Cancel
// closes the dialog and leaves no WAV, and the same worker takes the next job at once.
TEST_F(GrabJourney, CancelOfADecodeFromASlowShareIsTakenAtOnce) {
  session.SetEnvironment("LD_PRELOAD", TG_SLOW_IO_SHIM);
  session.SetEnvironment("TG_SLOW_DIR", Archive().string());
  session.SetEnvironment("TG_SLOW_READ_KBPS", "30");
  Open({{440, 2}, {550, 2}});
  fs::create_directories(Archive());
  const std::string source = (session.Root() / "song.wav").string();
  ASSERT_TRUE(WriteToneWav(source, {660, 120}));
  ASSERT_TRUE(RunTool({"lame", "--quiet", "-t", "-b", "128", source, (Archive() / "song.mp3").string()}));
  pid_t worker = -1;
  ASSERT_NO_FATAL_FAILURE(DecodeTheOnlySong(worker));
  // The bar moves while the song is read.
  EXPECT_TRUE(BarFills(6)) << "the progress bar did not move";
  session.input().Click(window.At(CancelOf(dialog)));
  ASSERT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }, kAtOnce))
      << "the dialog stayed after Cancel";
  EXPECT_TRUE(WaitFor([&] { return PartsIn(Archive()).empty(); }, kAtOnce)) << "a partial WAV was left";
  EXPECT_FALSE(fs::exists(Archive() / "song.wav"));
  EXPECT_EQ(WorkerPid(), worker);

  // The worker takes the next job at once: the grab of the second track alone.
  OpenRecordScene();
  session.input().Click(window.At(kWavButton));
  session.input().Click(window.At(TrackBox(1)));
  session.input().Click(window.At(kStart));
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Archive() / "Track02.wav"); }, kAtOnce)) << session.Output();
  EXPECT_TRUE(WaitFor([&] { return !DialogShown(session, window, dialog); }));
}

// Encode offered on an MP3, or Decode on a WAV, says why nothing is converted.
TEST_F(GrabJourney, EncodeOnAnMp3AndDecodeOnAWavSayWhyNot) {
  Open({{440, 2}});
  fs::create_directories(Archive());
  ASSERT_TRUE(WriteToneMp3((Archive() / "b.mp3").string(), {770, 2}));
  ASSERT_TRUE(WriteToneWav((Archive() / "c.wav").string(), {330, 2}));
  session.input().Click(window.At(kNewFolderRow));
  ASSERT_TRUE(WaitFor([&] { return ListerRows() == 2; })) << ListerRows();
  const struct {
    int row, menuOffset;
    const char* why;
  } cases[] = {{0, kMenuEncode, "Only WAV files can be encoded"},
               {1, kMenuDecode, "Only MP3 files can be decoded"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const int y = kFirstListerRow + c.row * kListerPitch;
    session.input().Click(window.At(300, y));
    session.input().RightClick(window.At(300, y));
    session.screen().WaitForPainted(window, session.screen().Bounds());
    session.input().Click(window.At(340, y + c.menuOffset));
    EXPECT_TRUE(session.AnswerMessageBox("Convert")) << session.Output();
    EXPECT_NE(session.Output().find(c.why), std::string::npos) << session.Output();
  }
  EXPECT_FALSE(fs::exists(Archive() / "b.wav"));
  EXPECT_FALSE(fs::exists(Archive() / "c.mp3"));
  EXPECT_FALSE(fs::exists(Archive() / "b000.mp3"));
}

// A decode of a file that holds no sound: the box after the dialog names it and why, and no WAV
// (nor any half of one) is left beside it.
TEST_F(GrabJourney, ADecodeOfAFileThatIsNoSoundNamesItAndLeavesNothing) {
  Open({{440, 2}});
  fs::create_directories(Archive());
  std::ofstream(Archive() / "not a song.mp3") << "these are words, not sound\n";
  session.input().Click(window.At(kNewFolderRow));
  ASSERT_TRUE(WaitFor([&] { return ListerRows() == 1; })) << ListerRows();
  session.input().RightClick(window.At(300, kFirstListerRow));
  session.screen().WaitForPainted(window, session.screen().Bounds());
  session.input().Click(window.At(340, kFirstListerRow + kMenuDecode));
  ASSERT_TRUE(session.AnswerMessageBox("Job")) << session.Output();
  EXPECT_NE(session.Output().find("[Job] These files could not be read, so they were not converted: "
                                  "not a song.mp3 (it holds no sound the decoder reads)."),
            std::string::npos)
      << session.Output();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Archive())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"not a song.mp3"});
}

}  // namespace
}  // namespace journey
