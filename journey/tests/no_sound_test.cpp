// Playing on a machine whose sound output cannot be opened: the program says so once and
// blames no song; a later play tries the output again.
#include <cstdlib>
#include <fstream>

#include "journey/tests/main_window.h"
#include "journey/tests/play_texts.h"

namespace journey::main_window {
namespace {

constexpr char kNoOutputBox[] = "[Play] The sound output cannot be opened, so nothing can be played.\n";

// How the sound output fails: no driver starts, or a driver starts but opens no device (ALSA
// without a card: here a configuration that names no device at all).
enum class Failure { NoDriver, NoDevice };

class NoSoundOutput : public MainWindow, public ::testing::WithParamInterface<Failure> {
 protected:
  void SetUp() override {
    if (GetParam() == Failure::NoDriver) {
      session.SetEnvironment("SDL_AUDIODRIVER", "no-such-driver");
    } else {
      const fs::path config = session.Root() / "alsa.conf";
      std::ofstream(config) << "# no devices\n";
      session.SetEnvironment("SDL_AUDIODRIVER", "alsa");
      session.SetEnvironment("ALSA_CONFIG_PATH", config.string());
    }
    MainWindow::SetUp();
  }
};

INSTANTIATE_TEST_SUITE_P(Failures, NoSoundOutput,
                         ::testing::Values(Failure::NoDriver, Failure::NoDevice),
                         [](const auto& info) {
                           return info.param == Failure::NoDriver ? "NoDriver" : "NoDevice";
                         });

TEST_P(NoSoundOutput, OneBoxSaysSoAndNoOtherSongIsTried) {
  std::vector<std::string> songs;
  for (const char* name : {"01 Morning Light.mp3", "02 Noon.mp3", "03 Dusk.mp3", "04 Night.mp3"})
    songs.push_back(Song(name, {440, 3}));
  Open();
  const Image slider = Shot(kPosition);
  for (int play = 1; play <= 2; ++play) {
    SCOPED_TRACE(play);
    session.input().DoubleClick(At(ListerRow(0)));
    ASSERT_TRUE(session.AnswerMessageBox("Play")) << session.Output();
    const std::string output = session.Output();
    EXPECT_EQ(Occurrences(output, kNoOutputBox), play) << output;
    EXPECT_EQ(Occurrences(output, "[Play] "), play) << "another box came:\n" << output;
    EXPECT_EQ(ValueOf(session.JobText(), "file000"), songs[0]);
  }
  // Two status writes of the worker and two pings later, a song tried after the boxes would
  // have moved the slider.
  ASSERT_TRUE(session.ProgramAndWorkerCaughtUp(window)) << "the program or its worker does not answer";
  Settle(kPosition);
  EXPECT_EQ(DifferingPixels(slider, Shot(kPosition), 24), 0)
      << "the position slider moved";
  // The next job is the Stop pressed now: nothing was tried after the boxes.
  const int played = JobNumberOf(session.JobText());
  session.input().Click(At(kStop));
  ASSERT_TRUE(WaitFor([&] { return ValueOf(session.JobText(), "command") == "stop"; }));
  EXPECT_EQ(JobNumberOf(session.JobText()), played + 1);
}

}  // namespace
}  // namespace journey::main_window
