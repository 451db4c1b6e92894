// The options as a user meets them: the options button opens the scene with the value in force
// lit on each row; a choice lights its button, is saved when the scene closes and is what the
// next job carries; the options scene and the visualiser's never stand open together.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <iostream>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey {
namespace {

// Window-relative places. The options scene lies at 9, 68 of the main window.
constexpr Point kOptionsButton{646, 50};
constexpr Point kStop{97, 518};
constexpr Point kPlay{61, 518};
constexpr Point kSmallView{112, 437};
constexpr Point kAnalog{249, 116}, kDigital{329, 116};  // top-left corners of choice buttons
constexpr Point kWav{249, 156}, kMp3{329, 156};
constexpr Point kAnimClose{669, 462};  // the visualiser scene's close button

Point Middle(Point corner) { return {corner.x + 36, corner.y + 12}; }

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Options : public ::testing::Test {
 protected:
  fs::path OptionsFile() const { return session.UserFolder() / "tunegarden.opt"; }
  std::string Picture(const std::string& name) const {
    return (session.ProgramFolder() / name).string();
  }
  // True once every (picture, place) pair shows on screen.
  bool Shows(const TopWindow& window, std::initializer_list<std::pair<const char*, Point>> pictures) {
    return WaitFor([&] {
      const Image shot = session.screen().Capture(window);
      for (const auto& [name, at] : pictures)
        if (DiffersFromPicture(shot, Picture(name), at) != 0) return false;
      return true;
    });
  }
  void Click(const TopWindow& window, Point at) { session.input().Click(window.At(at)); }

  // Starts with a user who records WAV files and plays CDs through the drive's output.
  std::optional<TopWindow> StartAsWavUser(const std::vector<std::string>& arguments = {}) {
    fs::create_directories(session.UserFolder());
    std::ofstream(OptionsFile(), std::ios::binary)
        << "Option.CDPlay.Value=Analog\r\nOption.Record.Value=Wav\r\n";
    if (!session.Start(arguments)) return std::nullopt;
    return session.WaitForMainWindow();
  }

  Session session;
};

TEST_F(Options, ChoicesLightTheirButtonsAreSavedOnCloseAndReachTheNextPlayJob) {
  ASSERT_TRUE(session.Ready()) << session.Problem();
  const std::string song = (session.MusicFolder() / "tone.mp3").string();
  ASSERT_TRUE(WriteToneMp3(song, {.hz = 440, .seconds = 30}));
  auto window = StartAsWavUser({song});
  ASSERT_TRUE(window) << session.Output();
  ASSERT_TRUE(WaitFor([&] { return session.WorkerAudio().Playing(440); }, Seconds(15)));
  EXPECT_NE(session.JobText().find("analog\r1\r"), std::string::npos) << session.JobText();

  Click(*window, kOptionsButton);
  ASSERT_TRUE(Shows(*window, {{"opt_analog_down.bmp", kAnalog}, {"opt_digital_up.bmp", kDigital},
                              {"opt_wav_down.bmp", kWav}, {"opt_mp3_up.bmp", kMp3},
                              {"options_down.bmp", {634, 38}}}))
      << "the scene does not show the values in force\n" << session.Output();

  Click(*window, Middle(kDigital));
  Click(*window, Middle(kMp3));
  EXPECT_TRUE(Shows(*window, {{"opt_analog_up.bmp", kAnalog}, {"opt_digital_down.bmp", kDigital},
                              {"opt_wav_up.bmp", kWav}, {"opt_mp3_down.bmp", kMp3}}))
      << "the choices do not light their buttons";
  EXPECT_EQ(FileText(OptionsFile()).find("CDPlay.Value=Digital"), std::string::npos)
      << "saved before the scene was closed";

  // The options button, lit while the scene is open, closes and saves it.
  Click(*window, kOptionsButton);
  ASSERT_TRUE(WaitFor([&] {
    return FileText(OptionsFile()).find("Option.CDPlay.Value=Digital\r\n") != std::string::npos;
  })) << FileText(OptionsFile());
  EXPECT_NE(FileText(OptionsFile()).find("Option.Record.Value=Mp3\r\n"), std::string::npos);
  EXPECT_TRUE(Shows(*window, {{"options_up.bmp", {634, 38}}}));
  const Image closed = session.screen().Capture(*window);
  EXPECT_NE(DiffersFromPicture(closed, Picture("opt_digital_down.bmp"), kDigital), 0)
      << "the scene still shows";

  // The next play job carries the new CD play mode.
  Click(*window, kStop);
  Click(*window, kPlay);
  EXPECT_TRUE(WaitFor([&] { return session.JobText().find("analog\r0\r") != std::string::npos; }))
      << session.JobText();
}

TEST_F(Options, TheVisualiserSceneAndTheOptionsSceneNeverStandOpenTogether) {
  ASSERT_TRUE(session.Ready()) << session.Problem();
  auto window = StartAsWavUser();
  ASSERT_TRUE(window) << session.Output();

  Click(*window, kOptionsButton);
  ASSERT_TRUE(Shows(*window, {{"opt_wav_down.bmp", kWav}})) << session.Output();
  Click(*window, Middle(kMp3));
  ASSERT_TRUE(Shows(*window, {{"opt_mp3_down.bmp", kMp3}}));

  // A click on the small visualiser saves and closes the options, then opens its own scene.
  Click(*window, kSmallView);
  EXPECT_TRUE(WaitFor([&] {
    return FileText(OptionsFile()).find("Option.Record.Value=Mp3\r\n") != std::string::npos;
  })) << "the options were not saved";
  EXPECT_TRUE(Shows(*window, {{"key_close_up.bmp", kAnimClose}, {"options_up.bmp", {634, 38}}}))
      << "the visualiser scene did not take the options' place\n" << session.Output();

  // The options button closes the visualiser scene and opens the options again.
  Click(*window, kOptionsButton);
  EXPECT_TRUE(Shows(*window, {{"opt_mp3_down.bmp", kMp3}, {"options_down.bmp", {634, 38}}}))
      << "the options did not come back\n" << session.Output();
  const Image shot = session.screen().Capture(*window);
  EXPECT_NE(DiffersFromPicture(shot, Picture("key_close_up.bmp"), kAnimClose), 0)
      << "the visualiser scene still shows under the options";
}

}  // namespace
}  // namespace journey
namespace journey {
using namespace journey;
std::string FileText2(const fs::path& path) { std::ifstream in(path); std::stringstream t; t << in.rdbuf(); return t.str(); }
TEST(OptionsLook, Shot) {
  Session session;
  ASSERT_TRUE(session.Start());
  auto window = session.WaitForMainWindow();
  ASSERT_TRUE(window);
  session.screen().WaitForStill(window->area);
  session.input().Click(window->At(646, 50));
  WaitFor([] { return false; }, Seconds(3));
  session.SaveScreenshot(window->area, "/tmp/opt_shot.png");
  session.Stop();
  std::cout << session.Output();
  std::cout << "FILE:" << FileText2(session.UserFolder() / "tunegarden.opt");
}
}
