// The options as a user meets them: the options button opens the scene with the value in force
// lit on each row; a choice lights its button, is saved when the scene closes and is what the
// next play and grab jobs carry; no other scene stands open with the options.
#include <fstream>
#include <sstream>

#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

// Window-relative places. The options scene lies at 9, 68 of the main window; its choice
// buttons are 72 x 24, given here by their top-left corners.
constexpr Point kOptionsButton{674, 50};
constexpr Point kOptionsButtonCorner{662, 38};
constexpr Point kRecordButton{646, 50};
constexpr Point kSmallView{112, 437};
constexpr Point kAnalog{249, 116}, kDigital{329, 116};
constexpr Point kWav{249, 156}, kMp3{329, 156};
constexpr Point kQuality320{569, 196};
constexpr Point kGrabSecure{329, 236};
constexpr Point kWriterAudio{249, 316}, kWriterData{329, 316};
constexpr Point kVisualiserOn{249, 356}, kVisualiserOff{329, 356};
constexpr Point kDefaults{9 + 20 + 48, 68 + 388 + 12};
// The playlist's writer buttons under the song list, and the small view's backdrop.
constexpr Point kPlaylistData{643, 468}, kPlaylistAudio{693, 468};
constexpr Point kSmallViewCorner{42, 397};
constexpr Point kAnimClose{669, 462};  // the visualiser scene's close button
constexpr Point kChooseFolder{9 + 620 + 48, 68 + 328 + 12};
constexpr Rect kArchiveLine{9 + 240, 68 + 328, 372, 24};
// The record scene: its start button and the check box of the first track.
constexpr Point kStartRecord{9 + 436 + 66, 68 + 374 + 18};
constexpr Point kFirstTrackBox{9 + 18 + 24, 68 + 46 + 8 + 17};

Point Middle(Point corner) { return {corner.x + 36, corner.y + 12}; }

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Options : public MainWindow {
 protected:
  // A user who records WAV files and plays CDs through the drive's output, with a CD inserted.
  void SetUp() override {
    MainWindow::SetUp();
    fs::create_directories(session.UserFolder());
    std::ofstream(OptionsFile(), std::ios::binary)
        << "Option.CDPlay.Value=Analog\r\nOption.Record.Value=Wav\r\n";
    const std::string cue = WriteCdImage(session.Root().string(), "disc", {{330, 8}, {660, 4}});
    ASSERT_FALSE(cue.empty());
    session.SetCdImages({cue});
  }
  fs::path OptionsFile() const { return session.UserFolder() / "tunegarden.opt"; }
  bool Saved(const std::string& line) const {
    return FileText(OptionsFile()).find(line + "\r\n") != std::string::npos;
  }
  bool JobHas(const std::string& key, const std::string& value) const {
    return session.JobText().find(key + "\r" + value + "\r") != std::string::npos;
  }
  // True once every (picture, place) pair shows on screen.
  bool Shows(std::initializer_list<std::pair<const char*, Point>> pictures) {
    return WaitFor([&] {
      const Image shot = session.screen().Capture(window);
      for (const auto& [name, at] : pictures)
        if (DiffersFromPicture(shot, (session.ProgramFolder() / name).string(), at) != 0) return false;
      return true;
    });
  }
  bool ShowsNot(const char* picture, Point at) {
    const Image shot = session.screen().Capture(window);
    return DiffersFromPicture(shot, (session.ProgramFolder() / picture).string(), at) > 0;
  }
  // The picture's first rows at `at` (a scene's panel, which its controls cover further down).
  bool ShowsTopRows(const char* picture, Point at, int rows = 4) {
    std::optional<Image> panel = LoadBmp((session.ProgramFolder() / picture).string());
    if (!panel) return false;
    const Rect top{0, 0, panel->width, rows};
    return DifferingPixels(Shot({at.x, at.y, panel->width, rows}), panel->Crop(top), 4) == 0;
  }
  void Click(Point at) { session.input().Click(At(at)); }
};

TEST_F(Options, ChoicesLightTheirButtonsAreSavedOnCloseAndReachTheNextPlayAndGrabJobs) {
  Open();
  Click(kOptionsButton);
  ASSERT_TRUE(Shows({{"opt_analog_down.bmp", kAnalog}, {"opt_digital_up.bmp", kDigital},
                     {"opt_wav_down.bmp", kWav}, {"opt_mp3_up.bmp", kMp3},
                     {"options_down.bmp", kOptionsButtonCorner}}))
      << "the scene does not show the values in force\n" << session.Output();

  for (Point choice : {kDigital, kMp3, kQuality320, kGrabSecure}) Click(Middle(choice));
  EXPECT_TRUE(Shows({{"opt_analog_up.bmp", kAnalog}, {"opt_digital_down.bmp", kDigital},
                     {"opt_wav_up.bmp", kWav}, {"opt_mp3_down.bmp", kMp3},
                     {"opt_q320_down.bmp", kQuality320}, {"opt_secure_down.bmp", kGrabSecure}}))
      << "the choices do not light their buttons";
  EXPECT_FALSE(Saved("Option.CDPlay.Value=Digital")) << "saved before the scene was closed";

  // The options button, lit while the scene is open, saves and closes it.
  Click(kOptionsButton);
  ASSERT_TRUE(WaitFor([&] { return Saved("Option.CDPlay.Value=Digital"); }))
      << FileText(OptionsFile());
  for (const char* line : {"Option.Record.Value=Mp3", "Option.Quality.Value=320",
                           "Option.GrabSpeed.Value=Secure"})
    EXPECT_TRUE(Saved(line)) << line << " not in\n" << FileText(OptionsFile());
  EXPECT_TRUE(Shows({{"options_up.bmp", kOptionsButtonCorner}}));
  EXPECT_TRUE(ShowsNot("opt_digital_down.bmp", kDigital)) << "the scene still shows";

  // A CD track now plays digitally: through the worker, not the drive's output.
  Settle();
  Click(kComputerPage);
  Settle();
  Click(Row(60, explorerTreeTop, 1, kExplorerRowHeight));
  Settle();
  session.input().DoubleClick(At(ListerRow(0)));
  EXPECT_TRUE(WaitFor([&] { return JobHas("command", "play") && JobHas("analog", "0"); }))
      << session.JobText();
  EXPECT_TRUE(Hears(330)) << Heard();

  // The next grab records MP3 files at 320 kbit/s, reading carefully.
  Click(kRecordButton);
  ASSERT_TRUE(WaitFor([&] { return ShowsTopRows("record_panel.bmp", {9, 68}); })) << session.Output();
  session.screen().WaitForPainted(window, window.area);
  Click(kFirstTrackBox);
  Settle();
  Click(kStartRecord);
  EXPECT_TRUE(WaitFor([&] {
    return JobHas("command", "grabmp3") && JobHas("speed", "320") && JobHas("quality", "1");
  })) << session.JobText();
}

// The visualiser switch has an On and an Off button, the one in force lit; the writer kind
// lights the playlist's own Data and Audio buttons at once; Defaults bring both back.
TEST_F(Options, TheVisualiserShowsOnAndOffAndTheWriterKindReachesThePlaylist) {
  Song("a440.wav", {440, 20});
  Open();
  Click(kOptionsButton);
  ASSERT_TRUE(Shows({{"opt_animation_on_down.bmp", kVisualiserOn},
                     {"opt_animation_off_up.bmp", kVisualiserOff},
                     {"opt_audio_down.bmp", kWriterAudio}, {"opt_cdrom_up.bmp", kWriterData}}))
      << "the scene does not show On and Off\n" << session.Output();
  Click(Middle(kVisualiserOff));
  Click(Middle(kWriterData));
  EXPECT_TRUE(Shows({{"opt_animation_on_up.bmp", kVisualiserOn},
                     {"opt_animation_off_down.bmp", kVisualiserOff},
                     {"opt_audio_up.bmp", kWriterAudio}, {"opt_cdrom_down.bmp", kWriterData}}))
      << "Off and Data CD do not light";
  Click(Middle(kVisualiserOff));  // choosing the lit one again changes nothing
  EXPECT_TRUE(Shows({{"opt_animation_off_down.bmp", kVisualiserOff}}));
  Click(kOptionsButton);
  ASSERT_TRUE(WaitFor([&] { return Saved("Option.Animation.Value=Off"); })) << FileText(OptionsFile());
  EXPECT_TRUE(Saved("Option.WriterTyp.Value=Cdrom"));
  EXPECT_TRUE(Shows({{"writer_data_down.bmp", kPlaylistData}, {"writer_audio_up.bmp", kPlaylistAudio}}))
      << "the playlist's writer buttons did not follow";

  // Off: a song plays, and the small view keeps its plain backdrop.
  session.input().DoubleClick(At(ListerRow(0)));
  ASSERT_TRUE(Hears(440)) << Heard();
  // A visualiser that ran would have drawn many frames (one each 40 ms) in two seconds of the
  // song, and the program, answering two pings, has shown what it was handed.
  const double heard = session.WorkerAudio().Seconds();
  ASSERT_TRUE(WaitFor([&] { return session.WorkerAudio().Seconds() > heard + 2; })) << Heard();
  ASSERT_TRUE(session.screen().PingProgram(window)) << "the program does not answer";
  ASSERT_TRUE(session.screen().PingProgram(window)) << "the program does not answer";
  EXPECT_FALSE(ShowsNot("visual_back.bmp", kSmallViewCorner)) << "the visualiser draws";

  // Defaults: the visualiser on, an audio CD, here and under the playlist.
  Click(kOptionsButton);
  ASSERT_TRUE(Shows({{"opt_animation_off_down.bmp", kVisualiserOff}}));
  Click(kDefaults);
  EXPECT_TRUE(Shows({{"opt_animation_on_down.bmp", kVisualiserOn},
                     {"opt_animation_off_up.bmp", kVisualiserOff},
                     {"opt_audio_down.bmp", kWriterAudio}}));
  Click(kOptionsButton);
  EXPECT_TRUE(Shows({{"writer_audio_down.bmp", kPlaylistAudio}, {"writer_data_up.bmp", kPlaylistData}}));
}

// Clicks as quick as a hand makes them: into the scene the moment it shows, and on the options
// button while the choice clicked just before still shows pressed. None of them is lost.
TEST_F(Options, QuickClicksIntoTheOpeningSceneAndOutOfItAreAllTaken) {
  Open();
  Click(kOptionsButton);
  ASSERT_TRUE(Shows({{"opt_digital_up.bmp", kDigital}})) << session.Output();
  Click(Middle(kDigital));
  EXPECT_TRUE(Shows({{"opt_digital_down.bmp", kDigital}})) << "the first click into the scene was lost";
  Click(Middle(kMp3));
  Click(kOptionsButton);
  EXPECT_TRUE(WaitFor([&] { return Saved("Option.Record.Value=Mp3"); }))
      << "the choice or the close was lost\n" << FileText(OptionsFile());
  EXPECT_TRUE(Saved("Option.CDPlay.Value=Digital")) << FileText(OptionsFile());
  EXPECT_TRUE(Shows({{"options_up.bmp", kOptionsButtonCorner}})) << "the scene did not close";
}

TEST_F(Options, NoOtherSceneStandsOpenWithTheOptions) {
  Open();
  // The visualiser's scene gives way to the options.
  Click(kSmallView);
  ASSERT_TRUE(Shows({{"key_close_up.bmp", kAnimClose}})) << session.Output();
  Click(kOptionsButton);
  ASSERT_TRUE(Shows({{"opt_wav_down.bmp", kWav}, {"options_down.bmp", kOptionsButtonCorner}}))
      << "the options did not open\n" << session.Output();
  EXPECT_TRUE(ShowsNot("key_close_up.bmp", kAnimClose)) << "the visualiser scene still shows";

  // The record button saves and closes the options before its own scene opens.
  Click(Middle(kMp3));
  ASSERT_TRUE(Shows({{"opt_mp3_down.bmp", kMp3}}));
  Click(kRecordButton);
  EXPECT_TRUE(WaitFor([&] { return Saved("Option.Record.Value=Mp3"); })) << "the options were not saved";
  EXPECT_TRUE(WaitFor([&] { return ShowsTopRows("record_panel.bmp", {9, 68}); })) << session.Output();
  EXPECT_TRUE(Shows({{"options_up.bmp", kOptionsButtonCorner}}));

  // And the options button closes the record scene before the options open.
  Click(kOptionsButton);
  EXPECT_TRUE(Shows({{"opt_mp3_down.bmp", kMp3}, {"options_down.bmp", kOptionsButtonCorner}}))
      << "the options did not come back\n" << session.Output();
  EXPECT_FALSE(ShowsTopRows("record_panel.bmp", {9, 68})) << "the record scene still shows";
}

TEST_F(Options, ChoosingAnotherArchiveFolderShowsItAndKeepsIt) {
  const fs::path other = session.MusicFolder() / "Collection";
  fs::create_directories(other);
  // The folder dialog stands in: it answers with the new folder.
  session.PutTool("zenity", "#!/bin/sh\necho '" + other.string() + "'\n");
  Open();
  Click(kOptionsButton);
  ASSERT_TRUE(Shows({{"opt_wav_down.bmp", kWav}})) << session.Output();
  const Image line = Shot(kArchiveLine);
  Click(kChooseFolder);
  EXPECT_TRUE(WaitFor([&] { return Saved("Option.ArchivePath.Value=" + other.string()); }))
      << FileText(OptionsFile());
  EXPECT_TRUE(Changes(kArchiveLine, line)) << "the archive line still shows the old folder";
  // Defaults keep the archive folder and give the record format back its first value.
  Click({9 + 20 + 48, 68 + 388 + 12});
  EXPECT_TRUE(Shows({{"opt_mp3_down.bmp", kMp3}, {"opt_wav_up.bmp", kWav}}));
  EXPECT_TRUE(WaitFor([&] { return Saved("Option.Record.Value=Mp3"); })) << FileText(OptionsFile());
  EXPECT_TRUE(Saved("Option.ArchivePath.Value=" + other.string())) << FileText(OptionsFile());
}

}  // namespace
}  // namespace journey::main_window
