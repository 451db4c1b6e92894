// The main window as the main-window journeys use it: where its controls stand (window-relative,
// from the shipped skin) and a fixture that fills the archive, starts the program and gives
// screen points of those controls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey::main_window {

// Listing rows are 17 pixels high in the listers and the archive and playlist trees.
constexpr int kRowHeight = 17;
constexpr Rect kTitle{233, 10, 385, 22};      // TO_Title
constexpr Rect kTime{233, 36, 70, 22};        // TO_Time
constexpr Rect kPosition{195, 506, 254, 24};  // MBM_POSITION
constexpr Rect kVolume{596, 506, 122, 24};    // MBM_VOLUMESLIDER
constexpr Rect kPitch{460, 502, 58, 32};      // MBM_PITCHWHEEL
constexpr Rect kLister{227, 96, 246, 384};    // the listing area the three listers share
constexpr Rect kListerHeader{227, 72, 260, 20};
constexpr Rect kFileLister{493, 96, 234, 344};  // C_PlaylistFileLister
constexpr Rect kTimeList{493, 444, 234, 18};    // BM_TimeList, the capacity bar
constexpr Rect kPlaylistName{493, 72, 234, 20};  // BM_Playlist
constexpr Point kBack{25, 518}, kPlay{61, 518}, kStop{97, 518}, kForward{133, 518};
constexpr Point kHelp{646, 20};
// The button bar's page selectors.
constexpr Point kComputerPage{60, 77}, kArchivePage{60, 97}, kPlaylistPage{60, 383};
// The explorer tree's rows are 15 pixels high (a smaller font).
constexpr int kExplorerRowHeight = 15;

// Centre of row `row` of a list whose rows start at `top`, at x.
constexpr Point Row(int x, int top, int row, int height = kRowHeight) {
  return {x, top + row * height + height / 2};
}
inline Point ListerRow(int row) { return Row(290, kLister.y, row); }
inline Point FileListerRow(int row) { return Row(560, kFileLister.y, row); }
// The strip of a lister row (inside the view's scroll bar).
inline Rect ListerRowArea(int row) { return {kLister.x, kLister.y + row * kRowHeight, 230, kRowHeight}; }

class MainWindow : public ::testing::Test {
 protected:
  MainWindow() = default;
  // On a screen of another size than the harness's default.
  explicit MainWindow(SessionOptions options) : session(std::move(options)) {}

  void SetUp() override {
    ASSERT_TRUE(session.Ready()) << session.Problem();
    archive = session.MusicFolder() / "Archive";
    playlists = session.MusicFolder() / "Playlists";
    fs::create_directories(archive);
    fs::create_directories(playlists);
    // Where each tree's rows begin when its page is open, as the staged skin places it.
    archiveTreeTop = session.StagedNumber("LV_Archiv", "Y") + 1;
    explorerTreeTop = session.StagedNumber("LV_Explorer", "Y") + 1;
    playlistTreeTop = session.StagedNumber("LV_Playlist", "Y") + 1;
    ASSERT_GT(archiveTreeTop, 0);
    ASSERT_GT(explorerTreeTop, 0);
    ASSERT_GT(playlistTreeTop, 0);
  }

  // Starts the program and waits until its window has painted and stopped changing.
  void Open(const std::vector<std::string>& arguments = {}) {
    ASSERT_TRUE(session.Start(arguments));
    auto shown = session.WaitForMainWindow();
    ASSERT_TRUE(shown) << session.Output();
    window = *shown;
    Settle();
  }
  // Waits until the window (or one area of it: while a song plays, its time and position
  // never stand still) stops changing: the program has finished painting.
  // The program has acted on every event before first, so the stillness is that of the
  // painting done, not of a program that has not yet begun it.
  void Settle() { Settle({0, 0, window.area.width, window.area.height}); }
  void Settle(const Rect& area) { session.screen().WaitForPainted(window, OnScreen(area), Seconds(0.25)); }

  Point At(Point p) const { return window.At(p); }
  Rect OnScreen(const Rect& r) const { return {window.area.x + r.x, window.area.y + r.y, r.width, r.height}; }
  Image Shot(const Rect& r) { return session.screen().Capture(OnScreen(r)); }
  // Waits until window-relative area `r` differs from `before` in at least `pixels` pixels.
  bool Changes(const Rect& r, const Image& before, int pixels = 20, Seconds timeout = kGuard) {
    return session.screen().WaitForChange(OnScreen(r), before, pixels, timeout);
  }
  // Pixels of `r` that are not the colour of its top-left pixel: how much is drawn there.
  int Drawn(const Rect& r) {
    Image image = Shot(r);
    if (image.width == 0) return 0;
    return image.width * image.height -
           PixelsOfColour(image, {0, 0, image.width, image.height}, image.Rgb(0, 0), 6);
  }
  bool Hears(double hz, Seconds timeout = kGuard) {
    return WaitFor([&] { return session.WorkerAudio().Playing(hz); }, timeout);
  }
  std::string Heard() const {
    auto samples = session.WorkerAudio().Latest(0.4);
    return std::to_string(DominantFrequency(samples)) + " Hz at level " + std::to_string(Rms(samples));
  }
  // The archive tree's row `row` (its folders first, 17 high).
  Point ArchiveTreeRow(int row) const { return At(Row(60, archiveTreeTop, row)); }
  // Clicks the archive tree's folder at `row`; true once the lister has changed to show it and
  // stands still.
  bool ListsFolder(int row) {
    const Image lister = Shot(kLister);
    session.input().Click(ArchiveTreeRow(row));
    if (!Changes(kLister, lister)) return false;
    Settle();
    return true;
  }
  // Lists the folder at `row`, then plays the lister's first song with a double click; true
  // once its tone of `hz` is heard.
  bool ListsAndPlaysFirstSong(int row, double hz) {
    if (!ListsFolder(row)) return false;
    session.input().DoubleClick(At(ListerRow(0)));
    return Hears(hz);
  }
  std::string Song(const std::string& name, const Tone& tone) {
    std::string path = (archive / name).string();
    bool made = name.ends_with(".mp3") ? WriteToneMp3(path, tone) : WriteToneWav(path, tone);
    EXPECT_TRUE(made) << path;
    return path;
  }
  // The worker's sound level over the last fifth of a second.
  double Level() { return Rms(session.WorkerAudio().Latest(0.2)); }
  // Plays a minute-long 0.5 tone from the archive; its level once no silence from the start is
  // left in the window (a 0.5 sine: 0.35), or 0 when it is not heard.
  double PlayLongToneAtFullLevel() {
    Song("long.wav", {440, 60, 0.5});
    Open();
    session.input().DoubleClick(At(ListerRow(0)));
    if (!Hears(440) || !WaitFor([&] { return Level() > 0.34; })) return 0;
    return Level();
  }
  // Presses "-" 30 times; true once the level falls below 90 % of `full`.
  bool MinusLowersTheLevel(double full) {
    for (int i = 0; i < 30; ++i) session.input().Key("minus");
    return WaitFor([&] { return Level() < full * 0.9; });
  }

  Session session;
  TopWindow window;
  fs::path archive, playlists;
  int archiveTreeTop = -1, explorerTreeTop = -1, playlistTreeTop = -1;
};

}  // namespace journey::main_window
