// The playlist page: the playlist folder listed, a .m3u opened into the playlist file lister
// with its capacity bar, and songs dragged from the archive lister into it at the drop place.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

class PlaylistPage : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    a = Song("a440.wav", {440, 30});
    b = Song("b660.wav", {660, 60});
    fs::create_directories(playlists / "New");
    std::ofstream(playlists / "New" / "mix.m3u", std::ios::binary) << b << "\r\n" << a << "\r\n";
  }
  // Opens the playlist page, its working folder, and its first playlist ("mix.m3u") into the
  // file lister.
  void OpenMix() {
    session.input().Click(At(kPlaylistPage));
    Settle();
    const Image lister = Shot(kLister);
    // The playlist tree's second row: the working folder "New" inside the playlist folder (the
    // first row is the playlist folder itself).
    session.input().Click(At(Row(60, playlistTreeTop, 1)));
    ASSERT_TRUE(Changes(kLister, lister)) << "the playlist folder was not listed";
    Settle();
    const Image files = Shot(kFileLister);
    session.input().DoubleClick(At(ListerRow(0)));
    ASSERT_TRUE(Changes(kFileLister, files)) << "the playlist did not open";
    Settle();
  }
  // The current list as the program keeps it in the user folder.
  std::vector<std::string> WorkingList() {
    std::ifstream in(session.UserFolder() / "temp.m3u", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
  }
  std::string a, b;
};

TEST_F(PlaylistPage, OpeningAPlaylistFillsTheFileListerAndItsCapacityBar) {
  Open();
  const Image bar = Shot(kTimeList), name = Shot(kPlaylistName);
  OpenMix();
  for (int row = 0; row < 2; ++row) EXPECT_GT(Drawn(Rect{kFileLister.x, kFileLister.y + row * kRowHeight, 200, kRowHeight}), 20);
  EXPECT_EQ(Drawn(Rect{kFileLister.x, kFileLister.y + 2 * kRowHeight, 200, kRowHeight}), 0);
  EXPECT_TRUE(Changes(kTimeList, bar, 10)) << "the capacity bar shows no total";
  EXPECT_TRUE(Changes(kPlaylistName, name, 10)) << "the playlist's name is not shown";
  EXPECT_EQ(WorkingList(), (std::vector<std::string>{b, a}));

  // A double click in the file lister plays that entry.
  session.input().DoubleClick(At(FileListerRow(1)));
  EXPECT_TRUE(Hears(440)) << Heard();
}

// The rightmost column of `image` that holds a bright (text) pixel, in any colour on the dark
// skin; -1 for none.
int LastTextColumn(const Image& image) {
  for (int x = image.width - 1; x >= 0; --x)
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* p = image.Pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) > 170) return x;
    }
  return -1;
}

// A row shows its song's own length. The second entry's name begins with the text the first
// row must show, "twelve.mp3(00:12)", so the two rows start with the same pixels; the total
// beside the capacity bar is more than a bare figure: it says what it counts.
TEST_F(PlaylistPage, ARowShowsItsSongsOwnLengthAndTheTotalSaysWhatItCounts) {
  const std::string twelve = Song("twelve.mp3", {440, 12});
  std::ofstream(playlists / "New" / "gaps.m3u", std::ios::binary)
      << twelve << "\r\n" << (archive / "twelve.mp3(00:12).mp3").string() << "\r\n";
  Open();
  OpenMix();  // "gaps" sorts before "mix"
  const Rect first{kFileLister.x, kFileLister.y, 210, kRowHeight};
  const Rect second{kFileLister.x, kFileLister.y + kRowHeight, 210, kRowHeight};
  const Image one = Shot(first), two = Shot(second);
  const int end = LastTextColumn(one);
  ASSERT_GT(end, 60) << "the first row shows no name";
  EXPECT_GT(LastTextColumn(two), end + 20) << "the second row is no longer than the first";
  // Up to the first row's closing bracket (less a column that the next glyph may touch).
  EXPECT_EQ(DifferingPixels(one, two, {0, 0, end - 1, kRowHeight}, 24), 0)
      << "the first row does not read twelve.mp3(00:12)";
  // "00:12 music, 00:16 on a CD" reaches far beyond a bare "00:16".
  const Image bar = Shot(kTimeList);
  EXPECT_GT(LastTextColumn(bar), 120) << "the total is a bare figure";
}

// After a double click has opened a playlist, Down opens the next one and Up the one before:
// never the one double-clicked again.
TEST_F(PlaylistPage, DownAfterADoubleClickOpensTheNextPlaylist) {
  std::ofstream(playlists / "New" / "one.m3u", std::ios::binary) << a << "\r\n";
  std::ofstream(playlists / "New" / "two.m3u", std::ios::binary) << b << "\r\n";
  Open();
  OpenMix();  // rows: mix, one, two
  ASSERT_EQ(WorkingList(), (std::vector<std::string>{b, a}));
  session.input().Key("Down");
  EXPECT_TRUE(WaitFor([&] { return WorkingList() == std::vector<std::string>{a}; }))
      << "Down did not open the next playlist";
  session.input().Key("Down");
  EXPECT_TRUE(WaitFor([&] { return WorkingList() == std::vector<std::string>{b}; }));
  session.input().Key("Up");
  EXPECT_TRUE(WaitFor([&] { return WorkingList() == std::vector<std::string>{a}; }));
}

// An entry whose file was renamed since the list was saved is named in a box and skipped; the
// next song plays.
TEST_F(PlaylistPage, AnEntryWhoseFileWasRenamedIsNamedAndSkipped) {
  const std::string renamed = (session.MusicFolder() / "renamed away.mp3").string();
  std::ofstream(playlists / "New" / "mix.m3u", std::ios::binary) << renamed << "\r\n" << a << "\r\n";
  Open();
  OpenMix();
  session.input().DoubleClick(At(FileListerRow(0)));
  ASSERT_TRUE(session.AnswerMessageBox("Play")) << session.Output();
  EXPECT_NE(session.Output().find("[Play] This song cannot be played and is skipped: " + renamed),
            std::string::npos)
      << session.Output();
  EXPECT_TRUE(Hears(440)) << Heard();
}

// Pixels of the capacity bar drawn in red (the total no longer fits on a CD) and in the
// colour of a total that fits (blue).
int RedPixels(const Image& bar) {
  int red = 0;
  for (size_t i = 0; i + 2 < bar.rgb.size(); i += 3) red += bar.rgb[i] > 150 && bar.rgb[i + 1] < 90 && bar.rgb[i + 2] < 90;
  return red;
}

TEST_F(PlaylistPage, ATotalLongerThanACdShowsInTheWarningColour) {
  // 1,700 entries of a one-second song count three seconds each: 85 minutes, over 80.
  const std::string short_song = Song("short.wav", {440, 1});
  {
    std::ofstream long_list(playlists / "New" / "long.m3u", std::ios::binary);
    for (int i = 0; i < 1700; ++i) long_list << short_song << "\r\n";
  }
  Open();
  OpenMix();  // "long" sorts before "mix": the first row opened is the long list
  const Image bar = Shot(kTimeList);
  EXPECT_GT(RedPixels(bar), 10) << "85 minutes do not show as too long";
  // The short list fits: no red.
  const Image long_bar = bar;
  session.input().DoubleClick(At(ListerRow(1)));
  ASSERT_TRUE(Changes(kTimeList, long_bar, 10));
  Settle();
  EXPECT_EQ(RedPixels(Shot(kTimeList)), 0);
}

// A list of thousands of lines has its rows built in parts at once: they still come in the
// list's order, each playing its own song, and the total counts them all.
TEST_F(PlaylistPage, AListOfThousandsOfSongsOpensInOrderWithItsTotal) {
  const std::string short_song = Song("short.wav", {440, 1});
  const int lines = 3000;
  {
    std::ofstream long_list(playlists / "New" / "long.m3u", std::ios::binary);
    long_list << b << "\r\n";
    for (int i = 1; i < lines; ++i) long_list << short_song << "\r\n";
  }
  Open();
  OpenMix();  // "long" sorts before "mix"
  EXPECT_GT(RedPixels(Shot(kTimeList)), 10) << "about 150 minutes do not show as too long";
  const std::vector<std::string> working = WorkingList();
  ASSERT_EQ(working.size(), size_t(lines));
  EXPECT_EQ(working.front(), b);
  session.input().DoubleClick(At(FileListerRow(0)));
  EXPECT_TRUE(Hears(660)) << Heard();
  session.input().DoubleClick(At(FileListerRow(2)));
  EXPECT_TRUE(Hears(440)) << Heard();
}

TEST_F(PlaylistPage, ASongDraggedFromTheArchiveListerJoinsAtTheDropPlace) {
  fs::create_directories(archive / "Album");
  const std::string d = (archive / "Album" / "d550.wav").string();
  ASSERT_TRUE(WriteToneWav(d, {550, 10}));
  Open();
  OpenMix();
  // Back on the archive page, the folder "Album" (the tree's first row) fills the lister.
  session.input().Click(At(kArchivePage));
  Settle();
  ASSERT_TRUE(ListsFolder(0)) << "the album was not listed";
  const Image files = Shot(kFileLister);
  // d550.wav dropped on the list's second row goes before it.
  session.input().Drag(At(ListerRow(0)), At(FileListerRow(1)), kNone, 20);
  EXPECT_TRUE(Changes(kFileLister, files)) << "the list did not change";
  EXPECT_TRUE(WaitFor([&] { return WorkingList().size() == 3; })) << WorkingList().size();
  EXPECT_EQ(WorkingList(), (std::vector<std::string>{b, d, a}));
}

// A line of the program's own /proc/<pid>/<file> that begins with `key` ("" when not found).
std::string ProgramProcLine(const Session& session, const std::string& file,
                            const std::string& key) {
  for (pid_t pid : session.LiveProcesses()) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name != kProgramProcess) continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key, 0) == 0) return line;
  }
  return "";
}

// The program's peak resident memory in KiB (VmHWM of its process); 0 when it is not found.
long PeakMemoryKiB(const Session& session) {
  const std::string line = ProgramProcLine(session, "status", "VmHWM:");
  return line.empty() ? 0 : std::atol(line.c_str() + 6);
}

// The processor time the program has used, user and system, in seconds; 0 when it is not
// found. Work done, which a busy machine does not stretch as it stretches the wall clock.
double WorkSeconds(const Session& session) {
  std::istringstream stat(ProgramProcLine(session, "stat", ""));
  std::string field;
  // "pid (name) state ...": user and system time are the 14th and 15th fields (the program's
  // name holds no blank).
  long ticks = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i)
    if (i >= 14) ticks += std::atol(field.c_str());
  return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

// A non-playlist kept as the current list: a working file of one 64 MiB line with no line
// break. The program starts with about as much work and memory as with an empty list, shows a
// row for it, answers a click on that row with little work, and keeps the file as it was.
TEST_F(PlaylistPage, AWorkingListOfOneHugeLineStartsQuicklyInLittleMemory) {
  const auto startWork = [&] {
    Open();
    return WorkSeconds(session);
  };
  const double plainStart = startWork();
  const long plainMemory = PeakMemoryKiB(session);
  ASSERT_GT(plainMemory, 0);
  ASSERT_GT(plainStart, 0);
  session.Stop();

  std::string huge(64 << 20, ' ');
  for (size_t i = 0; i < huge.size(); ++i) huge[i] = static_cast<char>('A' + (i * 7 + i / 91) % 26);
  std::ofstream(session.UserFolder() / "temp.m3u", std::ios::binary) << huge;
  const double hugeStart = startWork();
  const long hugeMemory = PeakMemoryKiB(session);
  EXPECT_LT(hugeStart, plainStart + 3)
      << "an empty list started with " << plainStart << " s of work";
  EXPECT_LT(hugeMemory - plainMemory, 2 * (64 << 10)) << "KiB beyond " << plainMemory;
  EXPECT_GT(Drawn(Rect{kFileLister.x + 20, kFileLister.y, 200, kRowHeight}), 20) << "no row shows";

  const Image list = Shot(kFileLister);
  const double beforeClick = WorkSeconds(session);
  session.input().Click(At(FileListerRow(0)));
  EXPECT_TRUE(Changes(kFileLister, list, 20, Seconds(120))) << "the row was not drawn selected";
  EXPECT_LT(WorkSeconds(session) - beforeClick, 1.0) << "s of work to draw the click";
  Settle();
  std::ifstream kept(session.UserFolder() / "temp.m3u", std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(kept), {}) == huge)
      << "the working file changed";
}

}  // namespace
}  // namespace journey::main_window
