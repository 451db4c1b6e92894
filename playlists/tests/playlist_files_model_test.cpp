// The song list: items from the working file's lines, playing times measured once a run,
// totals and their texts, the capacity bar, and opening a playlist file.
#include "playlists/playlist_files_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fakes/scripted_message_box.h"
#include "playlists/tests/playlist_fixture.h"
#include "playlists/time_bar.h"

namespace {

using playlists::CurrentPlaylist;
using playlists::PlaylistFilesModel;
using playlists::test::PlaylistTest;
using playlists::test::ProbeLog;

// Minutes keep two digits at least and grow past them; seconds always have two.
TEST(PlaylistTimes, MinutesSecondsPadsAndGrows) {
  // There is no hours field, so 6000 seconds are "100:00" and 359999 = 5999 * 60 + 59 gives
  // "5999:59". 599 and 600 stand on either side of the step to two real minute digits.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "00:00"}, {5, "00:05"}, {65, "01:05"}, {599, "09:59"}, {600, "10:00"},
      {6000, "100:00"}, {359999, "5999:59"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(playlists::MinutesSeconds(seconds), text);
}

// Playing times by normalised path; unknown paths measure 0. Counts the measurements.
std::map<std::string, int32_t>& Durations() {
  // Static because the model takes the measurement as a plain function, which cannot carry a
  // fixture with it. The fixture's constructor empties it for each test.
  static std::map<std::string, int32_t> durations;
  return durations;
}
int& Measured() {
  static int count = 0;
  return count;
}
int32_t FakeDuration(const char* path) {
  // Neither the counter nor the map is locked. Tests with lists long enough for worker threads
  // bring their own function instead, fromName or RecordedTime.
  ++Measured();
  auto found = Durations().find(path);
  return found == Durations().end() ? 0 : found->second;
}

// Gives the model tests a measurement under their control. A test writes temp.m3u and sets its
// options, builds the model with Make, and then reads the rows from the model and the totals from
// CurrentPlaylist's shared state.
class PlaylistFilesModelTest : public PlaylistTest {
 protected:
  PlaylistFilesModelTest() {
    Durations().clear();
    Measured() = 0;
  }
  // The constructor already reads the working file and fills the rows, so files, options and
  // durations must be in place before this call.
  std::unique_ptr<PlaylistFilesModel> Make() {
    return std::make_unique<PlaylistFilesModel>(Engine(), 0, &FakeDuration);
  }
  // A file of that many bytes (sparse), by its full path.
  std::string SizedFile(const std::string& name, uintmax_t bytes) {
    std::string path = folder.Write(name, "");
    // resize_file needs an existing file, which is why an empty one is written first.
    std::filesystem::resize_file(path, bytes);
    return path;
  }
  void SetOption(const std::string& option, const std::string& value) {
    Engine().Set("Options", "O_General", "Option." + option + ".Value", value);
  }
  // The attributes of the row, in the order they were set, as "Key=value" joined by blanks.
  static std::string RowAttributes(PlaylistFilesModel& model, int row) {
    EXPECT_TRUE(model.Seek(row));
    // Seek has set the cursor, and its address leads to the row's node. Comparing one joined
    // string fixes the order of the attributes and also catches an additional one.
    std::string all;
    for (const auto& child : model.Root().FindAddress(model.CursorAddress())->Children())
      all += (all.empty() ? "" : " ") + child->key + "=" + child->value;
    return all;
  }
};

TEST_F(PlaylistFilesModelTest, EachLineBecomesAnItem) {
  const std::string song = SizedFile("music/Song.MP3", 1234);
  const std::string slashed = SizedFile("music/b.wav", 10);
  std::string backslashed = slashed;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  // Durations are in milliseconds and lose their fraction: 238500 becomes 238 seconds, shown as
  // 03:58.
  Durations()[song] = 238500;
  Durations()[slashed] = 1000;
  folder.Write("temp.m3u", song + "\r\nD:\\Track03.CDA\r\nsong.mp3\r\nC:\\music\\notes.txt\r\n" +
                               backslashed + "\r\n");
  auto model = Make();
  ASSERT_EQ(model->Count(), 5);
  const std::string dir = folder.Path() + "/music";
  EXPECT_EQ(RowAttributes(*model, 0),
            "Address=0 Duration=238 Size=1234 Text=Song File=Song.MP3 Path=" + dir +
                " Name=Song.MP3(03:58) Extension=mp3 Value=Song.MP3 ListIndex=0 Typ=File "
                "MimeType=audio/mp3 Icon=BM_MP3 FullPath=" + song +
                " LinkFile= Browsable=n Status=Closed ShowStatus=ShowClosed Level=0");
  // The track keeps its whole line as File and leaves Path empty, where the file in row 3 is split
  // into folder and name. It carries a Track attribute that the mp3 row lacks. FullPath has its
  // backslash turned into a slash, and the extension is in small letters.
  EXPECT_EQ(RowAttributes(*model, 1),
            "Address=1 Duration=0 Size=0 Text=D:\\Track03 File=D:\\Track03.CDA Path= "
            "Name=D:\\Track03.CDA(00:00) Extension=cda Value=D:\\Track03.CDA ListIndex=1 Typ=File "
            "MimeType=audio/cdda Icon=BM_CDDA Track=D:\\Track03.CDA FullPath=D:/Track03.CDA "
            "LinkFile= Browsable=n Status=Closed ShowStatus=ShowClosed Level=0");
  ASSERT_TRUE(model->Seek(2));
  EXPECT_EQ(model->GetAttribute("File"), "song.mp3");
  EXPECT_EQ(model->GetAttribute("Path"), "");
  ASSERT_TRUE(model->Seek(3));
  EXPECT_EQ(model->GetAttribute("Path"), "C:/music");
  EXPECT_EQ(model->GetAttribute("Extension"), "txt");
  EXPECT_EQ(model->GetAttribute("MimeType"), "") << "no kind for other extensions";
  EXPECT_EQ(model->ItemIcon(), "");
  ASSERT_TRUE(model->Seek(4));
  EXPECT_EQ(model->GetAttribute("Size"), "10") << "a line written with \\ still finds its file";
  EXPECT_EQ(model->GetAttribute("Duration"), "1");

  // The row's name and icon as the view reads them; the icon never shows open.
  ASSERT_TRUE(model->Seek(0));
  EXPECT_EQ(model->ItemName(), "Song.MP3(03:58)");
  model->SetAttribute("IconOpen", "BM_FOLDER_OPEN");
  model->SetAttribute("ShowStatus", "ShowOpen");
  EXPECT_EQ(model->ItemIcon(), "BM_MP3");
  EXPECT_EQ(model->Level(), 0);
  EXPECT_EQ(model->GetAttribute("Current"), "");
}

// A line longer than any path names no file (a non-playlist kept as the current list): its row
// shows only its start, is no song, hands no path on and is never measured; the line itself
// stays in the list byte for byte, so an edit of the list writes it back whole.
TEST_F(PlaylistFilesModelTest, ALineLongerThanAnyPathNamesNoFileAndStaysWhole) {
  const std::string song = SizedFile("a.mp3", 2000);
  // This is the only time above zero here. With the longest path measuring 0 and a gap for each of
  // the two tracks, the total is 61 + 0 + 2 * 2 = 65 seconds, or 01:05.
  Durations()[song] = 61000;
  // "é" (two bytes) straddles the shown start's end: it is cut before, never inside.
  const std::string huge = std::string(254, 'x') + "\xC3\xA9" + std::string(16 << 20, 'y');
  // PATH_MAX counts the closing zero byte, so PATH_MAX - 1 characters are the most a path can
  // have, and PATH_MAX characters are one too many.
  const std::string longestPath(PATH_MAX - 1, 'p'), tooLong(PATH_MAX, 'q');
  folder.Write("temp.m3u", song + "\r\n" + huge + "\r\n" + longestPath + "\r\n" + tooLong + "\r\n");
  auto model = Make();
  ASSERT_EQ(model->Count(), 4);
  EXPECT_EQ(Measured(), 2) << "only the lines that can name a file are measured";
  const struct {
    int row;
    std::string name, fullPath;
  } rows[] = {
      {0, "a.mp3(01:01)", song},
      {1, std::string(254, 'x') + "...", ""},
      {2, longestPath + "(00:00)", longestPath},
      {3, std::string(255, 'q') + "...", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    ASSERT_TRUE(model->Seek(row.row));
    // The start shown is at most 255 bytes long. In row 3 that is 255 times "q"; in row 1 the
    // two-byte letter fills bytes 255 and 256, so the cut moves back to 254. Neither row gets a
    // playing time behind its name.
    EXPECT_EQ(model->ItemName(), row.name);
    EXPECT_EQ(model->GetAttribute("FullPath"), row.fullPath);
    EXPECT_EQ(model->GetAttribute("ListIndex"), std::to_string(row.row));
    // The node's own value is bounded too, so the 16 MB line is not copied into the tree.
    EXPECT_LE(model->Root().FindAddress(model->CursorAddress())->value.size(), size_t(PATH_MAX));
  }
  ASSERT_TRUE(model->Seek(1));
  EXPECT_EQ(model->GetAttribute("MimeType"), "");
  EXPECT_EQ(model->GetAttribute("Duration"), "0");
  // Only the lines that can name a file become tracks, each with its 2-second gap.
  EXPECT_EQ(CurrentPlaylist::State().TimeText, "01:05");

  // Removing a line writes the working file anew from the lines in memory, not from the shortened
  // rows; a cut line would show in the file here.
  CurrentPlaylist::Remove("0");
  EXPECT_EQ(folder.Read("temp.m3u"), huge + "\r\n" + longestPath + "\r\n" + tooLong + "\r\n");
}

TEST_F(PlaylistFilesModelTest, OrdinalsRunWithoutGapsWhileListIndexKeepsTheLineNumber) {
  StartWith("");
  auto model = Make();
  // The lines are set in memory and Fill is called directly, because Reload would read the empty
  // working file again. The numbers 0, 3 and 7 become the rows 0, 1 and 2.
  CurrentPlaylist::WorkingFile().Lines = {{0, "a.mp3"}, {3, "b.mp3"}, {7, "c.mp3"}};
  model->Fill(model->Root(), 0, true);
  ASSERT_EQ(model->Count(), 3);
  for (int row = 0; row < 3; ++row) {
    ASSERT_TRUE(model->Seek(row));
    EXPECT_EQ(model->CursorAddress(), std::to_string(row));
    EXPECT_EQ(model->GetAttribute("ListIndex"), std::to_string(row == 0 ? 0 : row == 1 ? 3 : 7));
  }
}

// A long list has its rows built in parts on several threads: every row still comes in line
// order under its own ordinal, with its own line's names and time, found by its address.
TEST_F(PlaylistFilesModelTest, ALongListKeepsEveryRowInOrder) {
  StartWith("");
  // Measured on worker threads, so the time comes from the name ("/songs/17.mp3" plays 17 s).
  auto fromName = [](const char* path) -> int32_t {
    // The number after the last slash is taken as seconds; atoi stops at the dot. The function
    // shares no state, so several threads can call it at once.
    return 1000 * std::atoi(std::strrchr(path, '/') + 1);
  };
  PlaylistFilesModel model(Engine(), 0, fromName);
  auto& lines = CurrentPlaylist::WorkingFile().Lines;
  lines.clear();
  constexpr int kRows = 5000;
  for (int i = 0; i < kRows; ++i) lines[2 * i + 1] = "/songs/" + std::to_string(i % 4000) + ".mp3";
  model.Fill(model.Root(), 0, true);
  ASSERT_EQ(model.Count(), kRows);
  const auto& items = model.Root().Children();
  ASSERT_EQ(items.size(), size_t(kRows));
  int64_t seconds = 0;
  for (int row = 0; row < kRows; ++row) {
    const std::string ordinal = std::to_string(row), file = std::to_string(row % 4000) + ".mp3";
    ASSERT_EQ(items[row]->key, ordinal);
    ASSERT_EQ(model.Visible()[row], ordinal);
    const engine::AttributeNode* item = model.ItemNode(ordinal);
    // The lookup by address must lead to the very node that stands at this position; an equal copy
    // or a neighbour fails.
    ASSERT_EQ(item, items[row].get()) << row;
    // The 19 attributes are those that an mp3 row lists in full in EachLineBecomesAnItem.
    ASSERT_EQ(item->Children().size(), 19u) << row;
    EXPECT_EQ(item->ChildValue("Address"), ordinal);
    EXPECT_EQ(item->ChildValue("ListIndex"), std::to_string(2 * row + 1));
    EXPECT_EQ(item->ChildValue("File"), file);
    EXPECT_EQ(item->ChildValue("Duration"), std::to_string(row % 4000));
    EXPECT_EQ(item->ChildValue("Name"), file + "(" + playlists::MinutesSeconds(row % 4000) + ")");
    // Each row adds its own time and the 2-second gap, repeated files included, since the total
    // counts rows and not distinct files.
    seconds += row % 4000 + 2;
  }
  EXPECT_EQ(CurrentPlaylist::State().TimeText, playlists::MinutesSeconds(seconds));
  // A refill deletes the old rows (in parts too) and builds them again.
  lines.erase(std::prev(lines.end()));
  model.Fill(model.Root(), 0, true);
  ASSERT_EQ(model.Count(), kRows - 1);
  ASSERT_EQ(model.Root().Children().size(), size_t(kRows - 1));
  ASSERT_TRUE(model.Seek(kRows - 2));
  EXPECT_EQ(model.GetAttribute("ListIndex"), std::to_string(2 * (kRows - 2) + 1));
}

// Every path a long list names is measured once however often it is named, its files on worker
// threads, its CD tracks on the thread that fills, and every row gets its own file's time.
struct Asked {
  // The measurement is called from several threads at once, so both containers are changed under
  // this lock.
  std::mutex lock;
  std::map<std::string, int> paths;
  std::set<std::thread::id> trackThreads;
};
Asked& AskedFor() {
  static Asked asked;
  return asked;
}
int32_t RecordedTime(const char* path) {
  const std::string text = path;
  std::lock_guard hold(AskedFor().lock);
  ++AskedFor().paths[text];
  if (text.find(".cda") != std::string::npos) AskedFor().trackThreads.insert(std::this_thread::get_id());
  // The time is the length of the path in seconds, so a row can be checked against its own line:
  // "/songs/7.mp3" has 12 characters and plays 12 seconds.
  return int32_t(text.size()) * 1000;
}

TEST_F(PlaylistFilesModelTest, ALongListMeasuresEachPathOnceAndCdTracksHere) {
  StartWith("");
  // The record is static and would otherwise still hold the paths of an earlier run of the test in
  // the same process.
  AskedFor().paths.clear();
  AskedFor().trackThreads.clear();
  PlaylistFilesModel model(Engine(), 0, &RecordedTime);
  auto& lines = CurrentPlaylist::WorkingFile().Lines;
  lines.clear();
  std::set<std::string> distinct;
  for (int i = 0; i < 4000; ++i) {
    // One line in 40 is a CD track, 100 in all, sharing the seven names Track10 to Track16. The
    // others go through 1500 file names, so the 4000 lines name many paths more than once.
    const std::string line = i % 40 == 3 ? "D:/Track" + std::to_string(10 + i % 7) + ".cda"
                                         : "/songs/" + std::to_string(i % 1500) + ".mp3";
    lines[i] = line;
    distinct.insert(line);
  }
  model.Fill(model.Root(), 0, true);
  ASSERT_EQ(model.Count(), 4000);
  std::map<std::string, int> once;
  for (const std::string& path : distinct) once[path] = 1;
  // Comparing whole maps finds a path that was missed, one that was measured twice and one that no
  // line names.
  EXPECT_EQ(AskedFor().paths, once);
  EXPECT_EQ(AskedFor().trackThreads, std::set<std::thread::id>{std::this_thread::get_id()});
  for (int row = 0; row < 4000; ++row) {
    ASSERT_TRUE(model.Seek(row));
    const std::string seconds = std::to_string(lines[row].size());
    ASSERT_EQ(model.GetAttribute("Duration"), seconds) << lines[row];
    // None of these paths exists on disk, and a missing file counts as size 0.
    ASSERT_EQ(model.GetAttribute("Size"), "0") << lines[row];
  }
}

// A row shows its song's own length; the totals for an audio CD count the 2-second gap before
// every track, and the songs' own total stands beside them.
TEST_F(PlaylistFilesModelTest, TotalsAndTheirTexts) {
  struct Case {
    std::vector<int32_t> milliseconds;
    int32_t minutes;
    const char* time;   // on a CD
    const char* music;  // the songs alone
  };
  // 2000 + 2495 seconds are 74:55 of music; two gaps add 4 seconds and give 74:59, still 74
  // minutes. One second more reaches 75:00. In the last case 12999 ms count as 12 seconds, so the
  // music is 24 seconds and the CD 28. A song of length 0 still takes its gap.
  const Case cases[] = {
      {{}, 0, "00:00", "00:00"},
      {{2000000, 2495000}, 74, "74:59", "74:55"},
      {{2000000, 2496000}, 75, "75:00", "74:56"},
      {{6003000}, 100, "100:05", "100:03"},
      {{0}, 0, "00:02", "00:00"},
      {{12000, 12999}, 0, "00:28", "00:24"},
  };
  int file = 0;  // every case names new files: measured times stay for the run
  for (const Case& c : cases) {
    std::string lines;
    for (size_t i = 0; i < c.milliseconds.size(); ++i) {
      const std::string name = "/songs/" + std::to_string(file++) + ".mp3";
      Durations()[name] = c.milliseconds[i];
      lines += name + "\r\n";
    }
    folder.Write("temp.m3u", lines);
    // The model is dropped at once: the totals it worked out stay in CurrentPlaylist's state.
    Make();
    EXPECT_EQ(CurrentPlaylist::State().TotalMinutes, c.minutes) << c.time;
    EXPECT_EQ(CurrentPlaylist::State().TimeText, c.time);
    EXPECT_EQ(CurrentPlaylist::State().MusicTimeText, c.music);
    EXPECT_EQ(CurrentPlaylist::State().SizeText, "0 MB");
  }
}

TEST_F(PlaylistFilesModelTest, EachFileIsMeasuredOnceARunButCountedEveryTime) {
  const std::string song = SizedFile("a.mp3", 3 << 20);
  Durations()[song] = 60000;
  folder.Write("temp.m3u", song + "\r\n" + song + "\r\n");
  auto model = Make();
  // Both lines name the same file, so it is measured once, but size and time count twice: 2 * 3 MB
  // = 6 MB, and 2 * 60 seconds with two gaps make 02:04.
  EXPECT_EQ(Measured(), 1);
  EXPECT_EQ(CurrentPlaylist::TotalBytes(), 6u << 20);
  EXPECT_EQ(CurrentPlaylist::State().SizeText, "6 MB");
  EXPECT_EQ(CurrentPlaylist::State().TimeText, "02:04");
  // A refill measures nothing again, even when the file now plays longer.
  Durations()[song] = 120000;
  model->Reload();
  EXPECT_EQ(Measured(), 1);
  EXPECT_EQ(CurrentPlaylist::State().TimeText, "02:04");
}

TEST_F(PlaylistFilesModelTest, SizesAddUpBeyondFourGigabytes) {
  std::string lines;
  // Two files of 3 GB add up to 6 * 1024 = 6144 MB, a sum that 32 bits cannot hold.
  for (const char* name : {"a.wav", "b.wav"}) lines += SizedFile(name, 3ull << 30) + "\r\n";
  folder.Write("temp.m3u", lines);
  Make();
  EXPECT_EQ(CurrentPlaylist::TotalBytes(), 6ull << 30);
  EXPECT_EQ(CurrentPlaylist::State().SizeText, "6144 MB");
}

TEST_F(PlaylistFilesModelTest, StartTakesTheWorkingFileAndTheNamedPlaylist) {
  // The named playlist holds a different song from the working file, so the row shows which of the
  // two was read. The named one gives the list its name, and the label shows that name without
  // folder and extension.
  const std::string named = folder.Write("lists/party.m3u", "other.mp3\r\n");
  Engine().FindOrCreate("Bitmap", "BM_Playlist");
  folder.Write("temp.m3u", "left.mp3\r\n");
  SetOption("Playlist", named);
  auto model = Make();
  EXPECT_EQ(CurrentPlaylist::Name(), named);
  EXPECT_EQ(ProbeLog().back(), "BM_Playlist.SetText=party");
  EXPECT_EQ(CurrentPlaylist::WorkingFile().FileName, "temp.m3u");
  ASSERT_EQ(model->Count(), 1);
  ASSERT_TRUE(model->Seek(0));
  EXPECT_EQ(model->GetAttribute("File"), "left.mp3") << "the working file is the playlist";
  EXPECT_FALSE(CurrentPlaylist::IsModified());
}

TEST_F(PlaylistFilesModelTest, StartKeepsTheNameWhenTheOptionNamesNoFile) {
  // Three ways to name no file: nothing at all, a folder that exists, and a path that does not.
  for (const char* option : {"", ".", "/no/such/list.m3u"}) {
    CurrentPlaylist::State().Name = "/kept.m3u";
    SetOption("Playlist", option);
    Make();
    EXPECT_EQ(CurrentPlaylist::Name(), "/kept.m3u") << option;
  }
}

TEST_F(PlaylistFilesModelTest, StartWritesAnEmptyWorkingFileWhenThereIsNone) {
  auto model = Make();
  EXPECT_EQ(folder.Read("temp.m3u"), "");
  EXPECT_EQ(model->Count(), 0);
  model->First();
  EXPECT_TRUE(model->AtEnd());
}

TEST_F(PlaylistFilesModelTest, ReloadReadsTheWorkingFileAgain) {
  folder.Write("temp.m3u", "a.mp3\r\n");
  auto model = Make();
  CurrentPlaylist::Append("b.mp3");
  CurrentPlaylist::Remove("0");
  model->Reload();
  ASSERT_EQ(model->Count(), 1);
  ASSERT_TRUE(model->Seek(0));
  EXPECT_EQ(model->GetAttribute("File"), "b.mp3");
  EXPECT_EQ(model->GetAttribute("ListIndex"), "0");
}

// LoadPlaylist: the question is asked only for a modified playlist; its answers decide.
class LoadPlaylistTest : public PlaylistFilesModelTest {
 protected:
  // The label exists before the model is built, and no playlist option is set, so the name starts
  // empty. The list to load ends its lines with "\n" and the working file with "\r\n", which lets
  // ExpectLoaded see that loading rewrites the line ends.
  LoadPlaylistTest() {
    Engine().FindOrCreate("Bitmap", "BM_Playlist");
    listPath = folder.Write("lists/party.m3u", "x.mp3\ny.mp3\n");
    folder.Write("temp.m3u", "a.mp3\r\n");
    model = Make();
  }
  // A finished load shows in five places that must agree: the working file, the name, the saved
  // option, the label and the rows. The list then counts as unmodified.
  void ExpectLoaded() {
    EXPECT_EQ(folder.Read("temp.m3u"), "x.mp3\r\ny.mp3\r\n");
    EXPECT_EQ(CurrentPlaylist::Name(), listPath);
    EXPECT_EQ(PlaylistOption(), listPath);
    EXPECT_EQ(ProbeLog().back(), "BM_Playlist.SetText=party");
    EXPECT_EQ(model->Count(), 2);
    EXPECT_FALSE(CurrentPlaylist::IsModified());
  }
  // Says nothing about the modified flag; the cancel test checks it separately.
  void ExpectUnchanged() {
    EXPECT_EQ(folder.Read("temp.m3u"), "a.mp3\r\n");
    EXPECT_EQ(CurrentPlaylist::Name(), "");
    EXPECT_EQ(model->Count(), 1);
  }

  // Declared before the model and therefore destroyed after it, so the scripted box is there for
  // the model's whole life.
  platform::ScriptedMessageBox boxes;
  std::string listPath;
  std::unique_ptr<PlaylistFilesModel> model;
};

TEST_F(LoadPlaylistTest, AnUnmodifiedPlaylistIsReplacedWithoutQuestion) {
  model->LoadPlaylist(listPath);
  EXPECT_TRUE(boxes.Shown().empty());
  ExpectLoaded();
}

TEST_F(LoadPlaylistTest, NoLoadsWithoutSaving) {
  // The flag is set directly, without an edit, so the file and the rows stay as the constructor
  // left them and can still be compared.
  CurrentPlaylist::WorkingFile().Modified = true;
  boxes.Answer(platform::BoxAnswer::No);
  model->LoadPlaylist(listPath);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].buttons, platform::BoxButtons::YesNoCancel);
  EXPECT_EQ(boxes.Shown()[0].text, "The current playlist has changed. Save it first?");
  ExpectLoaded();
}

TEST_F(LoadPlaylistTest, CancelOrClosingTheBoxChangesNothing) {
  // None is the answer of a box that was closed without a choice, and it must count as Cancel, not
  // as No.
  for (auto answer : {platform::BoxAnswer::Cancel, platform::BoxAnswer::None}) {
    CurrentPlaylist::WorkingFile().Modified = true;
    boxes.Answer(answer);
    model->LoadPlaylist(listPath);
    ExpectUnchanged();
    EXPECT_TRUE(CurrentPlaylist::IsModified());
  }
}

TEST_F(LoadPlaylistTest, YesSavesFirstAndACancelledSaveLoadsNothing) {
  CurrentPlaylist::WorkingFile().Modified = true;
  boxes.Answer(platform::BoxAnswer::Yes);
  model->LoadPlaylist(listPath);
  // Saving is handed to the player command. No path has been given to the save dialog yet, so this
  // save counts as cancelled and the load stops after it.
  EXPECT_EQ(ProbeLog().back(), "PC_PlayerCommand.SavePlaylist=C_PlaylistTree");
  ExpectUnchanged();

  playlists::test::SaveDialogAnswer() = folder.Path() + "/lists/saved.m3u";
  boxes.Answer(platform::BoxAnswer::Yes);
  // The list is still modified from the first round, so the question comes again. saved.m3u must
  // hold the old entry, which shows that saving came before the replacement.
  model->LoadPlaylist(listPath);
  EXPECT_EQ(folder.Read("lists/saved.m3u"), "a.mp3\r\n");
  ExpectLoaded();
}

TEST_F(LoadPlaylistTest, AListThatCannotBeReadChangesNothing) {
  CurrentPlaylist::Remove("0");
  CurrentPlaylist::Append("b.mp3");
  // No leads past the question to the reading itself, so it is the missing file that stops the
  // load, not the answer.
  boxes.Answer(platform::BoxAnswer::No);
  model->LoadPlaylist(folder.Path() + "/lists/missing.m3u");
  EXPECT_EQ(folder.Read("temp.m3u"), "b.mp3\r\n");
  EXPECT_EQ(CurrentPlaylist::Name(), "");
  EXPECT_EQ(PlaylistOption(), "");
  ASSERT_EQ(model->Count(), 1);
  ASSERT_TRUE(model->Seek(0));
  EXPECT_EQ(model->GetAttribute("ListIndex"), "0") << "rows follow the renumbered lines";
}

TEST_F(PlaylistFilesModelTest, TimeBarColourFollowsTheWriterKind) {
  struct Case {
    const char* writer;
    int32_t minutes;
    uint64_t bytes;
    const char* colour;
    const char* text;
  };
  // For audio, 74 minutes are within the limit and 75 are over it; an empty writer kind is treated
  // as audio. For "Cdrom" the bytes decide and the minutes are ignored: 650 * 1048576 = 681574400
  // still fits, one byte more does not. The kind is compared with its capital letter, so "cdrom"
  // shows the time.
  const Case cases[] = {
      {"Audio", 74, 0, "0xe08000", "time"},
      {"Audio", 75, 0, "0x0000FF", "time"},
      {"", 75, 0, "0x0000FF", "time"},
      {"Cdrom", 99, 681574400, "0xe08000", "size"},
      {"Cdrom", 0, 681574401, "0x0000FF", "size"},
      {"cdrom", 0, 681574401, "0xe08000", "time"},
  };
  playlists::UpdateTimeBar(Engine());
  EXPECT_EQ(Engine().Find("BM_TimeList"), nullptr) << "no label is made";
  EXPECT_TRUE(ProbeLog().empty());
  Engine().FindOrCreate("Bitmap", "BM_TimeList");
  for (const Case& c : cases) {
    SetOption("WriterTyp", c.writer);
    auto& state = CurrentPlaylist::State();
    // The totals are set directly and do not match the texts, so colour and text can be checked
    // apart: the colour follows the numbers, and the words "time" and "size" tell which text was
    // picked.
    state.TotalMinutes = c.minutes;
    state.TotalBytes = c.bytes;
    state.TimeText = "time";
    state.SizeText = "size";
    ProbeLog().clear();
    playlists::UpdateTimeBar(Engine());
    // The colour is set before the text, and nothing else is sent to the label.
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"BM_TimeList.Text.Color=" + std::string(c.colour),
                                                    "BM_TimeList.SetText=" + std::string(c.text)}))
        << c.writer << " " << c.minutes << " " << c.bytes;
  }
}

// The label's own formats say what the figure counts: the songs, then the CD; or the size.
TEST_F(PlaylistFilesModelTest, TheTimeBarSaysWhatItCounts) {
  Engine().FindOrCreate("Bitmap", "BM_TimeList");
  // The audio format takes two values in a fixed order, the music time and then the CD time. The
  // data format takes the size alone.
  Engine().Set("Bitmap", "BM_TimeList", "Text.Format.Audio", "%s music, %s on a CD");
  Engine().Set("Bitmap", "BM_TimeList", "Text.Format.Data", "%s on a data CD");
  auto& state = CurrentPlaylist::State();
  state.MusicTimeText = "02:00";
  state.TimeText = "02:12";
  state.SizeText = "20 MB";
  for (const auto& [writer, text] : {std::pair{"Audio", "02:00 music, 02:12 on a CD"},
                                     std::pair{"Cdrom", "20 MB on a data CD"}}) {
    SetOption("WriterTyp", writer);
    ProbeLog().clear();
    playlists::UpdateTimeBar(Engine());
    EXPECT_EQ(ProbeLog().back(), "BM_TimeList.SetText=" + std::string(text));
  }
}

TEST_F(PlaylistFilesModelTest, AFullDataCdShowsItsSize) {
  // The file is exactly at the 650 MB limit. Its size goes the whole way from the disk through the
  // model's totals to the label.
  folder.Write("temp.m3u", SizedFile("big.wav", 681574400) + "\r\n");
  Make();
  Engine().FindOrCreate("Bitmap", "BM_TimeList");
  SetOption("WriterTyp", "Cdrom");
  playlists::UpdateTimeBar(Engine());
  EXPECT_EQ(ProbeLog().back(), "BM_TimeList.SetText=650 MB");
}

// The real measurement of zrt_kom: a WAV file of 1.5 s shows 1 second.
TEST_F(PlaylistFilesModelTest, MeasuresWithTheSoundLibrary) {
  const std::string wav = playlists::test::SilentWav();
  const std::string path = folder.Write("tone.wav", wav);
  folder.Write("temp.m3u", path + "\r\n");
  // Without a third argument the model uses its own measurement instead of the fake one.
  PlaylistFilesModel model(Engine(), 0);
  ASSERT_TRUE(model.Seek(0));
  EXPECT_EQ(model.GetAttribute("Duration"), "1");
  EXPECT_EQ(model.GetAttribute("Size"), std::to_string(wav.size()));
  // The cache keeps milliseconds under the full path; the fraction is dropped when the row is
  // made, so 1500 shows as 1.
  EXPECT_EQ(CurrentPlaylist::State().DurationCache.at(path), 1500);
}

}  // namespace
