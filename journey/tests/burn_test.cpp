// Writing and copying CDs as a user does it: the playlist's burn button with the audio or data
// format, the archive tree's menu, the CD copy button. Audio CDs go to the image writer
// (TUNEGARDEN_CD_WRITER_IMAGE), data CDs to libburn's file pseudo-drive (TUNEGARDEN_BURN_DRIVE),
// and what was written is read back: tracks with libcdio, files with xorriso.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "journey/fixtures.h"
#include "journey/session.h"
#include "kom/tests/cd_image_fixture.h"
#include "kom/zrt_kom_sound.h"
#include "platform/cd/drive.h"
#include "platform/fakes/cd_image_tracks.h"
#include "zazodur/tests/fifo_drain.h"

namespace journey {
namespace {

// Window-relative centres of the buttons under the playlist and in the title strip.
constexpr Point kBurnButton{616, 480};
constexpr Point kDataFormat{666, 480};
constexpr Point kAudioFormat{716, 480};
constexpr Point kCopyButton{702, 50};
// The middle of the archive tree's first folder row (its list starts at y 120), the rows'
// pitch, the menu rows' pitch.
constexpr Point kFirstFolder{70, 128};
constexpr int kTreeRow = 17;
constexpr int kMenuRow = 17;
// The archive tree's menu: add to the playlist, new folder, new sub-folder, rename, delete,
// write to a data CD, size.
constexpr int kMenuAddFolder = 0;
constexpr int kMenuBurnFolder = 5;
// The rows of the current playlist, window-relative.
constexpr Rect kPlaylistRows{493, 96, 234, 344};
// The job's progress dialog, 340 x 130, centred in the 750 x 540 main window.
constexpr Point kProgressDialog{205, 205};
constexpr const char* kBurnCaption = "Write a CD";
constexpr const char* kCopyCaption = "Copy a CD";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The samples of a WAV file with the 44-byte header.
std::string WavSamples(const fs::path& path) { return ReadAll(path).substr(44); }

// A song decoded to CD format by the system's own decoder, as the worker decodes it.
std::string DecodedSamples(const fs::path& song, const fs::path& scratch) {
  const std::string target = (scratch / (song.filename().string() + ".wav")).string();
  if (SoundPlay(song.c_str(), 0, target.c_str()) != 1) return {};
  while (SoundSchritt(0) < 1000) {
  }
  SoundSchritt(1000);
  return WavSamples(target);
}

// What a track holds for a song: its samples, then silence to the sector's end.
std::string AsTrack(std::string samples) {
  samples.resize((samples.size() + platform::kCdSectorBytes - 1) / platform::kCdSectorBytes *
                     platform::kCdSectorBytes,
                 '\0');
  return samples;
}

// What a program writes to standard output.
std::string Output(std::vector<std::string> argv) {
  const fs::path file = fs::temp_directory_path() / ("burn-journey-" + std::to_string(::getpid()));
  pid_t child = ::fork();
  if (child == 0) {
    std::freopen(file.c_str(), "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::waitpid(child, nullptr, 0);
  std::string text = ReadAll(file);
  fs::remove(file);
  return text;
}

// The files of an ISO image, one quoted path a line, as xorriso finds them.
std::string IsoFiles(const fs::path& image) {
  return Output({"xorriso", "-indev", image.string(), "-find", "/", "-type", "f"});
}
std::string IsoVolume(const fs::path& image) {
  const std::string info = Output({"xorriso", "-indev", image.string(), "-pvd_info"});
  const std::size_t at = info.find("Volume Id    : ");
  return at == std::string::npos ? "" : info.substr(at + 15, info.find('\n', at) - at - 15);
}
// A file of an ISO image, taken out into the scratch folder.
std::string IsoFile(const fs::path& image, const std::string& path, const fs::path& scratch) {
  const fs::path out = scratch / fs::path(path).filename();
  fs::remove(out);
  Output({"xorriso", "-osirrox", "on", "-indev", image.string(), "-extract", path, out.string()});
  return ReadAll(out);
}

class BurnJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.Ready()) << session_.Problem();
    fs::create_directories(session_.MusicFolder() / "Mix");
    songs_ = {session_.MusicFolder() / "Mix/a one.mp3", session_.MusicFolder() / "Mix/b two.wav",
              session_.MusicFolder() / "Mix/c three.mp3"};
    ASSERT_TRUE(WriteToneMp3(songs_[0].string(), {.hz = 440, .seconds = 2.3}));
    ASSERT_TRUE(WriteToneWav(songs_[1].string(), {.hz = 660, .seconds = 1.7}));
    ASSERT_TRUE(WriteToneMp3(songs_[2].string(), {.hz = 880, .seconds = 1.1}));
    scratch_ = session_.Root() / "check";
    fs::create_directories(scratch_);
    ArchiveIsTheMusicFolder();
  }
  // The archive is the music folder, as the user chose it in the options.
  void ArchiveIsTheMusicFolder() {
    fs::create_directories(session_.UserFolder());
    std::ofstream(session_.UserFolder() / "tunegarden.opt", std::ios::binary)
        << "Option.ArchivePath.Value=" << session_.MusicFolder().string() << "\r\n";
  }
  // Right-clicks the archive tree's folder row (0 the first) and chooses a command of its menu
  // (0 the first).
  void ArchiveMenu(int row, int command) {
    session_.input().RightClick(window_->At(kFirstFolder.x, kFirstFolder.y + row * kTreeRow));
    auto menu = session_.screen().WaitForWindow("PopUp");
    ASSERT_TRUE(menu) << session_.Output();
    // The row lights under the pointer first; the click then takes it.
    const Point entry{menu->area.x + 40, menu->area.y + 8 + command * kMenuRow};
    session_.input().Move(entry);
    session_.screen().WaitForPainted(*window_, menu->area);
    session_.input().Click(entry);
    ASSERT_TRUE(session_.screen().WaitForWindowGone("PopUp"));
  }
  // The songs of the folder Mix (the archive's first) become the current playlist.
  void PlaylistOfMix() { AddFolderToPlaylist(0); }
  // Adds the songs of the archive folder in that row to the playlist; waits until it shows them.
  void AddFolderToPlaylist(int row) {
    const Rect list{window_->area.x + kPlaylistRows.x, window_->area.y + kPlaylistRows.y,
                    kPlaylistRows.width, kPlaylistRows.height};
    const Image before = session_.screen().Capture(list);
    ArchiveMenu(row, kMenuAddFolder);
    ASSERT_TRUE(session_.screen().WaitForChange(list, before, 50));
    session_.screen().WaitForPainted(*window_, list);
  }
  void StartProgram() {
    ASSERT_TRUE(session_.Start());
    window_ = session_.WaitForMainWindow();
    ASSERT_TRUE(window_) << session_.Output();
  }
  void Click(Point p) { session_.input().Click(window_->At(p)); }
  // Answers the question of a burn or copy with OK: that box goes (a message of the same
  // caption, such as a warning, may follow it at once).
  void Confirm(const std::string& caption) {
    ASSERT_TRUE(session_.screen().WaitForWindow(caption)) << session_.Output();
    ASSERT_TRUE(session_.AnswerMessageBox(caption)) << "the question did not go\n" << session_.Output();
  }
  // The error messages of the burns and copies all say what could not be done.
  bool AnyErrorShown() { return session_.Output().find("could not") != std::string::npos; }
  bool MessageShown(const std::string& text, size_t times = 1) {
    return WaitFor([&] { return Count(session_.Output(), text) >= times; });
  }
  // Burns the playlist as a data CD and waits until image holds its last song.
  void BurnPlaylistAsDataCd(const fs::path& image) {
    Click(kDataFormat);
    Click(kBurnButton);
    Confirm(kBurnCaption);
    ASSERT_TRUE(WaitFor([&] { return IsoFiles(image).find("c three.mp3") != std::string::npos; }))
        << session_.Output();
  }
  // A live process of this journey whose program is name; -1 when there is none.
  pid_t ProcessNamed(const std::string& name) {
    for (pid_t pid : session_.LiveProcesses()) {
      std::string command;
      std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), command);
      if (command == name) return pid;
    }
    return -1;
  }
  // Whether the main window shows the job's progress dialog (centred in it): the top rows of
  // its panel picture.
  bool ProgressDialogShown() {
    const auto panel = LoadBmp((session_.ProgramFolder() / "progress_panel.bmp").string());
    if (!panel) return false;
    const Rect top{0, 0, panel->width, 4};
    const Image shot = session_.screen().Capture(
        {window_->area.x + kProgressDialog.x, window_->area.y + kProgressDialog.y, top.width, top.height});
    return DifferingPixels(shot, panel->Crop(top), top, 4) < top.width / 10;
  }
  bool FileAppears(const fs::path& path) {
    return WaitFor([&] { return fs::exists(path); });
  }

  Session session_;
  std::optional<TopWindow> window_;
  std::vector<fs::path> songs_;
  fs::path scratch_;
};

TEST_F(BurnJourney, APlaylistBurnedAsAnAudioCdReadsBackAsItsSongs) {
  const fs::path image = session_.Root() / "audio.cue";
  session_.SetEnvironment("TUNEGARDEN_CD_WRITER_IMAGE", image.string());
  StartProgram();
  PlaylistOfMix();
  Click(kAudioFormat);
  Click(kBurnButton);
  Confirm(kBurnCaption);
  ASSERT_TRUE(FileAppears(image)) << session_.Output();
  ASSERT_TRUE(WaitFor([&] { return cdimage::ImageTracks(image.string()).size() == 3; }));
  const std::vector<std::string> tracks = cdimage::ImageTracks(image.string());
  EXPECT_TRUE(tracks[0] == AsTrack(DecodedSamples(songs_[0], scratch_)));
  EXPECT_TRUE(tracks[1] == AsTrack(WavSamples(songs_[1]))) << "a WAV is written byte for byte";
  EXPECT_TRUE(tracks[2] == AsTrack(DecodedSamples(songs_[2], scratch_)));
  EXPECT_FALSE(AnyErrorShown()) << session_.Output();
}

// A song renamed after it joined the playlist: the burn ends naming it, and no disc is left.
TEST_F(BurnJourney, ASongRenamedAwayIsNamedWhenTheAudioCdCannotBeWritten) {
  const fs::path image = session_.Root() / "audio.cue";
  session_.SetEnvironment("TUNEGARDEN_CD_WRITER_IMAGE", image.string());
  StartProgram();
  PlaylistOfMix();
  fs::rename(songs_[1], session_.MusicFolder() / "Mix/b renamed.wav");
  Click(kAudioFormat);
  Click(kBurnButton);
  Confirm(kBurnCaption);
  EXPECT_TRUE(MessageShown("this song could not be read or prepared: " + songs_[1].string()))
      << session_.Output();
  EXPECT_TRUE(session_.AnswerMessageBox(kBurnCaption));
  EXPECT_FALSE(fs::exists(image));
}

TEST_F(BurnJourney, ThePlaylistAndAnArchiveFolderAsDataCds) {
  const fs::path image = session_.Root() / "data.iso";
  session_.SetEnvironment("TUNEGARDEN_BURN_DRIVE", "stdio:" + image.string());
  StartProgram();
  PlaylistOfMix();
  ASSERT_NO_FATAL_FAILURE(BurnPlaylistAsDataCd(image));
  std::string files = IsoFiles(image);
  for (const fs::path& song : songs_) {
    EXPECT_NE(files.find("'/" + song.filename().string() + "'"), std::string::npos) << files;
    EXPECT_EQ(IsoFile(image, "/" + song.filename().string(), scratch_), ReadAll(song));
  }
  EXPECT_EQ(IsoVolume(image), "MP3 CDROM");
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(session_.CacheFolder() / "tunegarden/Tunegarden"); }))
      << "the staging folder goes after the burn";

  // The folder itself, from the archive tree's menu: it reappears on the disc with its name.
  const fs::path playlistDisc = session_.Root() / "playlist.iso";
  fs::rename(image, playlistDisc);  // a blank disc in the drive again
  ArchiveMenu(0, kMenuBurnFolder);
  Confirm(kBurnCaption);
  ASSERT_TRUE(WaitFor([&] { return IsoFiles(image).find("c three.mp3") != std::string::npos; }))
      << session_.Output();
  files = IsoFiles(image);
  for (const fs::path& song : songs_) {
    EXPECT_NE(files.find("'/Mix/" + song.filename().string() + "'"), std::string::npos) << files;
    EXPECT_EQ(IsoFile(image, "/Mix/" + song.filename().string(), scratch_), ReadAll(song));
  }
  EXPECT_EQ(IsoVolume(image), "MP3 CDROM");
}

// Audio CDs to the image writer and data CDs to the libburn drive in one session: a data CD
// after an audio CD is written as the first one was, though the audio disc is still in its
// writer.
TEST_F(BurnJourney, DataCdAudioCdAndDataCdAgainInOneSession) {
  const fs::path image = session_.Root() / "session.iso", audio = session_.Root() / "session.cue";
  session_.SetEnvironment("TUNEGARDEN_BURN_DRIVE", "stdio:" + image.string());
  session_.SetEnvironment("TUNEGARDEN_CD_WRITER_IMAGE", audio.string());
  const fs::path staging = session_.CacheFolder() / "tunegarden/Tunegarden";
  StartProgram();
  PlaylistOfMix();
  const auto dataCd = [&] {
    ASSERT_NO_FATAL_FAILURE(BurnPlaylistAsDataCd(image));
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(staging); })) << "the job's end";
  };
  ASSERT_NO_FATAL_FAILURE(dataCd());
  fs::rename(image, session_.Root() / "first.iso");  // a blank disc in the drive again
  Click(kAudioFormat);
  Click(kBurnButton);
  Confirm(kBurnCaption);
  ASSERT_TRUE(
      WaitFor([&] { return cdimage::ImageTracks(audio.string()).size() == 3; }))
      << session_.Output();
  // The burn button takes no command while the job's progress dialog is open. Two pings answered
  // come after the program showed it (it posts the job and opens the dialog in one turn), so its
  // going is what is waited for.
  ASSERT_TRUE(session_.screen().PingProgram(*window_)) << "the program does not answer";
  ASSERT_TRUE(session_.screen().PingProgram(*window_)) << "the program does not answer";
  ASSERT_TRUE(WaitFor([&] { return !ProgressDialogShown(); })) << "the progress dialog stays";
  ASSERT_NO_FATAL_FAILURE(dataCd());
  EXPECT_EQ(IsoFiles(image), IsoFiles(session_.Root() / "first.iso"));
  EXPECT_FALSE(AnyErrorShown()) << session_.Output();
}

// The worker killed while a data CD is written (into a FIFO that the test drains slowly, so
// that the burn lasts): its burn server stops and ends with it, and the next burn, through the
// worker that the program starts again, gets the writer and writes the disc whole.
TEST_F(BurnJourney, AWorkerKilledMidBurnTakesItsBurnServerWithIt) {
  const fs::path fifo = session_.Root() / "writer.pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  session_.SetEnvironment("TUNEGARDEN_BURN_DRIVE", "stdio:" + fifo.string());
  session_.SetEnvironment("TUNEGARDEN_CD_WRITER_IMAGE", (session_.Root() / "audio.cue").string());
  StartProgram();
  PlaylistOfMix();
  const fs::path first = session_.Root() / "first.iso", second = session_.Root() / "second.iso";
  {
    fixtures::FifoDrain drain(fifo.string(), first.string(), 32 << 10);
    Click(kDataFormat);
    Click(kBurnButton);
    Confirm(kBurnCaption);
    ASSERT_TRUE(WaitFor([&] { return drain.Bytes() >= (64u << 10); }))
        << session_.Output();
    const pid_t worker = ProcessNamed("zazodur"), server = ProcessNamed("iso_zrt");
    ASSERT_GT(worker, 0);
    ASSERT_GT(server, 0);
    ::kill(worker, SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return ProcessNamed("iso_zrt") < 0; }))
        << "the burn server outlived its worker";
    // What was in the pipe when the server ended is still read, at the drain's pace.
    const std::size_t atEnd = drain.Bytes();
    EXPECT_TRUE(WaitFor([&] { return !drain.WriterOpen(); }));
    EXPECT_LE(drain.Bytes() - atEnd, 128u << 10) << "the burn went on";
    EXPECT_TRUE(session_.AnswerMessageBox("Job")) << session_.Output();
    ASSERT_TRUE(WaitFor([&] {
      const pid_t again = ProcessNamed("zazodur");
      return again > 0 && again != worker;
    })) << "no new worker";
  }
  {
    fixtures::FifoDrain drain(fifo.string(), second.string(), 0);
    ASSERT_NO_FATAL_FAILURE(BurnPlaylistAsDataCd(second));
  }
  EXPECT_LT(fs::file_size(first), fs::file_size(second)) << "the old disc was finished";
  EXPECT_EQ(session_.Output().find("The CD writer could not be used"), std::string::npos)
      << session_.Output();
}

TEST_F(BurnJourney, CdCopyOfAnAudioImageWritesEqualTracks) {
  const std::string source = WriteCdImage(session_.Root().string(), "source",
                                          {{.hz = 440, .seconds = 1.5}, {.hz = 550, .seconds = 1}});
  ASSERT_FALSE(source.empty());
  const fs::path copy = session_.Root() / "copy.cue";
  session_.SetCdImages({source});
  session_.SetEnvironment("TUNEGARDEN_CD_WRITER_IMAGE", copy.string());
  StartProgram();
  Click(kCopyButton);
  Confirm(kCopyCaption);
  ASSERT_TRUE(FileAppears(copy)) << session_.Output();
  ASSERT_TRUE(WaitFor([&] { return cdimage::ImageTracks(copy.string()).size() == 2; }));
  EXPECT_TRUE(cdimage::ImageTracks(copy.string()) == cdimage::ImageTracks(source));
}

TEST_F(BurnJourney, CdCopyOfADataImageWritesAnEqualFileTree) {
  const fs::path original = session_.Root() / "original.iso";
  ASSERT_TRUE(RunTool({"xorriso", "-outdev", "stdio:" + original.string(), "-volid", "HOLIDAY",
                       "-map", (session_.MusicFolder() / "Mix").string(), "/"}));
  const std::string source =
      fixtures::WriteDataCdImage(session_.Root().string(), "datadisc", ReadAll(original));
  const fs::path copy = session_.Root() / "copy.iso";
  session_.SetCdImages({source});
  session_.SetEnvironment("TUNEGARDEN_BURN_DRIVE", "stdio:" + copy.string());
  StartProgram();
  Click(kCopyButton);
  Confirm(kCopyCaption);
  ASSERT_TRUE(FileAppears(copy)) << session_.Output();
  ASSERT_TRUE(WaitFor([&] { return IsoFiles(copy) == IsoFiles(original); }))
      << IsoFiles(copy) << session_.Output();
  for (const fs::path& song : songs_)
    EXPECT_EQ(IsoFile(copy, "/" + song.filename().string(), scratch_), ReadAll(song));
  EXPECT_EQ(IsoVolume(copy), "HOLIDAY");
}

// No writer, a writer whose disc is taken, and more than a CD holds: each ends with its
// message, and nothing is written.
TEST_F(BurnJourney, AMissingWriterAnUnreadyOneAndTooMuchEndWithTheirMessage) {
  session_.SetEnvironment("TUNEGARDEN_BURN_DRIVE", "/dev/no-such-writer");
  StartProgram();
  PlaylistOfMix();
  Click(kAudioFormat);
  Click(kBurnButton);
  Confirm(kBurnCaption);
  EXPECT_TRUE(MessageShown("The CD writer could not be used")) << session_.Output();
  session_.AnswerMessageBox(kBurnCaption);
  session_.Stop();

  // A disc that is there already: the image writer's target exists.
  const fs::path taken = session_.Root() / "taken.cue";
  std::ofstream(taken) << "a disc already";
  session_.SetEnvironment("TUNEGARDEN_CD_WRITER_IMAGE", taken.string());
  StartProgram();
  PlaylistOfMix();
  Click(kAudioFormat);
  Click(kBurnButton);
  Confirm(kBurnCaption);
  EXPECT_TRUE(MessageShown("The CD writer could not be used")) << session_.Output();
  session_.AnswerMessageBox(kBurnCaption);
  EXPECT_EQ(ReadAll(taken), "a disc already");
  EXPECT_FALSE(fs::exists(session_.Root() / "taken.bin"));
  session_.Stop();

  // Too much for one data CD: two sparse songs of 400 MB; the warning is answered with Cancel.
  const fs::path image = session_.Root() / "big.iso";
  session_.SetEnvironment("TUNEGARDEN_BURN_DRIVE", "stdio:" + image.string());
  fs::create_directories(session_.MusicFolder() / "Big");
  for (const char* name : {"Big/big1.wav", "Big/big2.wav"}) {
    std::ofstream(session_.MusicFolder() / name).close();
    fs::resize_file(session_.MusicFolder() / name, 400u << 20);
  }
  StartProgram();
  AddFolderToPlaylist(0);  // "Big" is the first folder now
  Click(kDataFormat);
  Click(kBurnButton);
  Confirm(kBurnCaption);
  EXPECT_TRUE(MessageShown("larger than one CD")) << session_.Output();
  EXPECT_TRUE(session_.AnswerMessageBox(kBurnCaption, "Escape"));
  // Asked again, the same warning comes back: the answer was taken and no job was posted, since a
  // job's progress window would keep every command from the burn button.
  Click(kBurnButton);
  Confirm(kBurnCaption);
  EXPECT_TRUE(MessageShown("larger than one CD", 2)) << session_.Output();
  EXPECT_TRUE(session_.AnswerMessageBox(kBurnCaption, "Escape"));
  EXPECT_FALSE(fs::exists(image));
}


// A folder of the archive whose name ends in a line feed, holding a tree that spells the path
// of a file elsewhere: the burn is refused with a message that names it, and that file stays.
TEST_F(BurnJourney, AFolderNameWithALineFeedIsRefusedAndNothingElsewhereIsTouched) {
  const fs::path image = session_.Root() / "crafted.iso";
  session_.SetEnvironment("TUNEGARDEN_BURN_DRIVE", "stdio:" + image.string());
  const fs::path elsewhere = session_.Root() / "elsewhere/keep.mp3";
  fs::create_directories(elsewhere.parent_path());
  std::ofstream(elsewhere) << "the user's own";
  const fs::path crafted = session_.MusicFolder() / "Mix" / "Evil\n" / elsewhere.relative_path();
  fs::create_directories(crafted.parent_path());
  ASSERT_TRUE(WriteToneMp3(crafted.string(), {.hz = 440, .seconds = 0.5}));
  StartProgram();
  ArchiveMenu(0, kMenuBurnFolder);
  Confirm(kBurnCaption);
  EXPECT_TRUE(MessageShown("holds a line break")) << session_.Output();
  EXPECT_NE(session_.Output().find("Evil[line break]" + elsewhere.string()), std::string::npos)
      << "the message names the file";
  EXPECT_TRUE(session_.AnswerMessageBox("Job"));
  // Asked again, the same refusal comes back: no job was posted, since a job's progress window
  // would keep the menu's command from the program.
  ArchiveMenu(0, kMenuBurnFolder);
  Confirm(kBurnCaption);
  EXPECT_TRUE(MessageShown("holds a line break", 2)) << session_.Output();
  EXPECT_TRUE(session_.AnswerMessageBox("Job"));
  EXPECT_EQ(ReadAll(elsewhere), "the user's own");
  EXPECT_FALSE(fs::exists(image));
}
}  // namespace
}  // namespace journey
