// The song list control: drops from other controls and moves within it, the keys, Fill, Burn,
// and what it tells the player command.
#include "playlists/playlist_file_lister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/window_proc.h"
#include "engine/database_reader.h"
#include "playlists/playlist_files_model.h"
#include "playlists/tests/playlist_fixture.h"
#include "ui/list_view.h"

namespace {

using playlists::CurrentPlaylist;
using playlists::PlaylistFileLister;
using playlists::test::LogSetting;
using playlists::test::PlaylistTest;
using playlists::test::ProbeLog;

// The engine text the fixture parses before each test: a lister bound to a view and to the
// AddToList command, in a window. The pixel numbers used by the tests come from here. The view
// spans y 100 to 260, so y = 99 is one pixel above it, and x = 20 lies inside its 10 to 210. At
// the 16-pixel rows that Start sets, the height of 160 holds ten rows.
constexpr char kControls[] = R"(
(PlaylistFileLister
  (C_PlaylistFileLister
  .Typ = PlaylistFileLister
  .View = ListView.LV_PlaylistFileLister
  .Window = W_Main
  .DropCommand = PlayerCommand.PC_PlayerCommand.AddToList
  )
)
(Window
  (W_Main
  .Typ = Window
  )
)
(Bitmap
  (BM_MP3
  .Typ = Bitmap
  )
)
(ListView
  (LV_PlaylistFileLister
  .Typ = ListView
  .X = 10
  .Y = 100
  .Width = 200
  .Height = 160
  )
)
)";

// The playlist's entries, by line, as the list shows them.
std::vector<std::string> Shown(playlists::PlaylistFilesModel& files) {
  // Seek fails on the row after the last one, which ends the loop, so an empty list gives an empty
  // vector. The walk moves the model's cursor. "Text" is the file name without folder and
  // extension: "/music/a.mp3" shows as "a".
  std::vector<std::string> names;
  for (int row = 0; files.Seek(row); ++row) names.push_back(files.GetAttribute("Text"));
  return names;
}

// The number of rows selected while the player command's Burn ran.
int& BurnSelection() {
  // -1 means that Burn has not run, which keeps it apart from a Burn over an empty list, where the
  // count is 0.
  static int count = -1;
  return count;
}

class PlaylistFileListerTest : public PlaylistTest {
 protected:
  PlaylistFileListerTest() {
    ui::ListView::Register(registry);
    PlaylistFileLister::Register(registry);
    registry.Register("Window", &playlists::test::CreatePlainControl);
    engine::DatabaseReader reader("controls.txt", kControls, {});
    reader.Parse(Engine().MainDatabase());
    BurnSelection() = -1;
    Playing() = false;
    // The callback reads the flag when it is called, so a case can change Playing() after Start
    // and the next key sees the new value.
    engine::Shell().songPlaying = [] { return Playing(); };
  }
  // The shell callback is reached without the fixture, so it is put back to "not playing"; a flag
  // left true by one test would otherwise reach the tests after it.
  ~PlaylistFileListerTest() override { engine::Shell().songPlaying = [] { return false; }; }
  static bool& Playing() {
    static bool playing = false;
    return playing;
  }

  // The lister over a working file of these entries, rows 16 pixels high without spacing.
  PlaylistFileLister& Start(const std::vector<std::string>& entries) {
    std::string bytes;
    for (const auto& entry : entries) bytes += "/music/" + entry + ".mp3\r\n";
    StartWith(bytes);
    engine::Control& command = Engine().FindOrCreate("PlayerCommand", "PC_PlayerCommand");
    // These commands are logged instead of carried out. Each shows in ProbeLog as object,
    // attribute and value, for example "PC_PlayerCommand.Delete=C_PlaylistFileLister".
    for (const char* name : {"Play", "Stop", "PlaySong", "Delete", "Rename", "AddToList"})
      command.attributeHandlers[name] = &LogSetting;
    // Burn has its own handler because the selection must be counted while the command runs; the
    // lister clears it afterwards.
    command.attributeHandlers["Burn"] = &RecordBurn;
    Engine().FindOrCreate("Window", "W_Main").attributeHandlers["SetFokus"] = &LogSetting;
    auto& lister = static_cast<PlaylistFileLister&>(
        Engine().FindOrCreate("PlaylistFileLister", "C_PlaylistFileLister"));
    // A case of a table starts again from the new working file.
    PlaylistFileLister::OnVisible(lister, "Visible", "reload.0");
    View(lister).Set("Selected", "");
    // With the view's top at 100, row n starts at y = 100 + 16 * n; the gap before row 3 is
    // therefore at 148.
    View(lister).rowHeight = 16;
    View(lister).rowSpacing = 0;
    View(lister).SetInt("Ytotal", static_cast<int32_t>(entries.size()));
    View(lister).SetInt("Yend", std::min<int32_t>(static_cast<int32_t>(entries.size()), 10));
    // Cleared last, so that what the setup itself logged does not count as something the lister
    // sent.
    ProbeLog().clear();
    return lister;
  }
  static bool RecordBurn(engine::Control& control, const std::string& attribute,
                         const std::string& value) {
    // The handler is a plain function without a fixture, so it finds the lister through the engine
    // of the control it was called for. It ends in LogSetting, which keeps Burn visible in
    // ProbeLog like the other commands.
    auto* lister = static_cast<PlaylistFileLister*>(control.engine->Find("C_PlaylistFileLister"));
    BurnSelection() = lister->model->selection.Count();
    return LogSetting(control, attribute, value);
  }
  static ui::ListView& View(PlaylistFileLister& lister) {
    return *dynamic_cast<ui::ListView*>(lister.view);
  }
  static playlists::PlaylistFilesModel& Files(PlaylistFileLister& lister) {
    return *dynamic_cast<playlists::PlaylistFilesModel*>(lister.model.get());
  }
  // A record delivered to the lister directly, as the window would.
  static base::dropevent Release(int32_t y, const std::string& from, bool moved = true) {
    base::dropevent drop;
    drop.sender = "DD_Main";
    drop.x = 20;
    drop.y = y;
    // On arrival the target fields name the control the drag came from. A lister that accepts a
    // drop from elsewhere overwrites them with its own type and name, and the tests read them back
    // from the same record.
    drop.targetType = from == "C_PlaylistFileLister" ? "PlaylistFileLister" : "ArchivLister";
    drop.targetName = from;
    drop.moved = moved ? 1 : 0;
    drop.dropped = 1;
    return drop;
  }
  static void Key(PlaylistFileLister& lister, int32_t keyCode, uint8_t character = 0,
                  int32_t modifier = 0) {
    base::keydownevent key;
    key.keyCode = keyCode;
    key.character = character;
    key.modifier = modifier;
    lister.HandleEvent(key);
  }
  static void Click(PlaylistFileLister& lister, int32_t y, bool twice = false) {
    base::mousedownevent press;
    press.x = 20;
    press.y = y;
    press.button = 1;
    press.doubleClick = twice ? 1 : 0;
    lister.HandleEvent(press);
  }
  static void SelectRow(PlaylistFileLister& lister, int32_t row) {
    // The selection is kept twice, in the model and in the view's "Selected", and both must agree.
    // Select adds to what is already chosen, so the old selection is cleared first.
    lister.model->selection.Clear();
    lister.model->selection.Select(row);
    View(lister).Set("Selected", std::to_string(row));
  }
};

TEST_F(PlaylistFileListerTest, EngineBindsTheSongListToItsView) {
  PlaylistFileLister& lister = Start({"a", "b"});
  EXPECT_EQ(lister.viewName, "LV_PlaylistFileLister");
  // Both must hold the same model object: a second one would let the view show rows that the
  // lister's moves and reloads do not touch.
  EXPECT_EQ(View(lister).model, lister.model.get());
  EXPECT_EQ(Shown(Files(lister)), (std::vector<std::string>{"a", "b"}));
  // kControls gives the view no window of its own, so this value was passed on from the lister's
  // .Window.
  EXPECT_EQ(View(lister).Get("Window"), "W_Main");
}

// Only a drop writes the insertion position: until one, AddToList reads it empty (the top).
TEST_F(PlaylistFileListerTest, ANewListerKeepsNoInsertionPosition) {
  PlaylistFileLister& lister = Start({"a", "b"});
  EXPECT_EQ(lister.Get("InsertAt"), "");
}

TEST_F(PlaylistFileListerTest, ItemsFromAnotherControlAreInsertedAtTheNearestGap) {
  PlaylistFileLister& lister = Start({"a", "b", "c", "d"});
  struct Case {
    int32_t below;
    std::string insertAt;
  };
  // The offset is divided by the row height and rounded to the nearest gap: 38 / 16 = 2.4 gives 2,
  // and 40 / 16 = 2.5 is exactly half a row and goes up to 3.
  for (const Case& c : {Case{38, "2"}, Case{40, "3"}, Case{0, "0"}}) {
    base::dropevent drop = Release(100 + c.below, "C_ArchivLister");
    lister.HandleEvent(drop);
    EXPECT_EQ(lister.Get("InsertAt"), c.insertAt) << c.below;
    EXPECT_EQ(drop.targetType, "PlaylistFileLister");
    EXPECT_EQ(drop.targetName, "C_PlaylistFileLister");
    EXPECT_EQ(drop.dropCommand, "PlayerCommand.PC_PlayerCommand.AddToList");
  }
}

TEST_F(PlaylistFileListerTest, HoversAndPointsOutsideTheViewLeaveTheRecordAlone) {
  PlaylistFileLister& lister = Start({"a", "b"});
  const std::string insertAt = lister.Get("InsertAt");
  // y = 120 lies inside the view, so it is the moving and dropped flags alone that keep this
  // record from being taken.
  base::dropevent hover = Release(120, "C_ArchivLister");
  hover.moving = 1;
  hover.dropped = 0;
  base::dropevent outside = Release(99, "C_ArchivLister");
  for (base::dropevent* drop : {&hover, &outside}) {
    lister.HandleEvent(*drop);
    EXPECT_EQ(drop->targetName, "C_ArchivLister");
    EXPECT_TRUE(drop->dropCommand.empty());
  }
  EXPECT_EQ(lister.Get("InsertAt"), insertAt);
}

TEST_F(PlaylistFileListerTest, OwnEntryMovesIntoTheGapWhereItWasDropped) {
  struct Case {
    int32_t dragged;
    int32_t gap;
    std::vector<std::string> order;
    int32_t selected;
  };
  // The gap is counted while the dragged entry is still in the list. Moving row 0 to gap 3 ends on
  // row 2, because taking the entry out shifts the later ones up; moving row 3 up to gap 1 ends on
  // row 1. Gap 7 lies past the five rows and counts as the end, row 4.
  const Case cases[] = {
      {0, 3, {"b", "c", "a", "d", "e"}, 2},
      {3, 1, {"a", "d", "b", "c", "e"}, 1},
      {1, 7, {"a", "c", "d", "e", "b"}, 4},  // below the last row
      {1, 2, {"a", "b", "c", "d", "e"}, 1},  // the gap right after itself
  };
  for (const Case& c : cases) {
    PlaylistFileLister& lister = Start({"a", "b", "c", "d", "e"});
    SelectRow(lister, c.dragged);
    base::dropevent drop = Release(100 + 16 * c.gap, "C_PlaylistFileLister");
    lister.HandleEvent(drop);
    EXPECT_EQ(Shown(Files(lister)), c.order) << c.dragged << " to " << c.gap;
    EXPECT_EQ(lister.model->selection.At(0), c.selected);
    EXPECT_EQ(lister.model->selection.Count(), 1);
    // An empty dropCommand means the move was finished here; AddToList must not run for an entry
    // the list already holds.
    EXPECT_TRUE(drop.dropCommand.empty());
    // The working file holds the new order too.
    std::string expected;
    for (const auto& name : c.order) expected += "/music/" + name + ".mp3";
    std::string written;
    // Lines holds the text without line ends and is walked in line order, so joining the values is
    // enough to compare the order.
    for (const auto& [number, line] : CurrentPlaylist::WorkingFile().Lines) written += line;
    EXPECT_EQ(written, expected);
  }
}

TEST_F(PlaylistFileListerTest, OnlyAMovedDragWithASelectedEntryMoves) {
  PlaylistFileLister& lister = Start({"a", "b", "c"});
  // Each release lacks one condition: this one has a selected entry but did not move, the later
  // one moved but has nothing selected.
  base::dropevent still = Release(100 + 16 * 3, "C_PlaylistFileLister", false);
  SelectRow(lister, 0);
  lister.HandleEvent(still);  // pressed and released without moving
  lister.model->selection.Clear();
  base::dropevent moved = Release(100 + 16 * 3, "C_PlaylistFileLister");
  lister.HandleEvent(moved);  // nothing selected
  EXPECT_EQ(Shown(Files(lister)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PlaylistFileListerTest, TwoSelectedEntriesMoveOnlyTheFirst) {
  PlaylistFileLister& lister = Start({"a", "b", "c", "d"});
  lister.model->selection.Select(0);
  lister.model->selection.Select(1);
  // Gap 4 is the end of the list: "a" goes there, while "b" stays selected but keeps its place
  // before "c" and "d".
  base::dropevent drop = Release(100 + 16 * 4, "C_PlaylistFileLister");
  lister.HandleEvent(drop);
  EXPECT_EQ(Shown(Files(lister)), (std::vector<std::string>{"b", "c", "d", "a"}));
}

TEST_F(PlaylistFileListerTest, ARowTheWorkingFileNoLongerHoldsMovesNothing) {
  PlaylistFileLister& lister = Start({"a", "b", "c"});
  folder.Write("temp.m3u", "/music/a.mp3\r\n");  // changed behind the list's back
  CurrentPlaylist::WorkingFile().Load();
  // The lister is not reloaded, so it still shows three rows and row 2 can be chosen, though the
  // working file now has a single line.
  SelectRow(lister, 2);
  base::dropevent drop = Release(100, "C_PlaylistFileLister");
  lister.HandleEvent(drop);
  ASSERT_EQ(CurrentPlaylist::WorkingFile().Lines.size(), 1u);
  EXPECT_EQ(CurrentPlaylist::WorkingFile().Lines.begin()->second, "/music/a.mp3");
}

TEST_F(PlaylistFileListerTest, ModelSizeAndReload) {
  std::vector<std::string> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back("s" + std::to_string(i));
  PlaylistFileLister& lister = Start(twelve);
  // Setting "Visible" to "Model.Size" is a question: the answer is left in "ViewValue". It counts
  // the whole list, 12, and not the ten rows that fit the view.
  Engine().Set("PlaylistFileLister", "C_PlaylistFileLister", "Visible", "Model.Size");
  EXPECT_EQ(lister.Get("ViewValue"), "12");

  folder.Write("temp.m3u", "/music/x.mp3\r\n");
  CurrentPlaylist::WorkingFile().Load();
  SelectRow(lister, 3);
  // A scroll position and a selection that the shorter list cannot hold; the reload has to reset
  // both.
  View(lister).SetInt("Ystart", 5);
  PlaylistFileLister::OnVisible(lister, "Visible", "reload.0");
  EXPECT_EQ(Shown(Files(lister)), (std::vector<std::string>{"x"}));
  EXPECT_EQ(lister.model->selection.Count(), 0);
  EXPECT_EQ(View(lister).Get("Ystart"), "0");
}

TEST_F(PlaylistFileListerTest, FillOpensAPlaylistFile) {
  PlaylistFileLister& lister = Start({"a"});
  std::string other = folder.Write("other.m3u", "/music/p.mp3\r\n/music/q.mp3\r\n");
  SelectRow(lister, 0);
  Engine().Set("PlaylistFileLister", "C_PlaylistFileLister", "Fill", other);
  EXPECT_EQ(Shown(Files(lister)), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(lister.model->selection.Count(), 0);
}

TEST_F(PlaylistFileListerTest, CommandKeysSendTheirCommands) {
  struct Case {
    int32_t keyCode;
    int32_t modifier;
    bool playing;
    std::vector<std::string> sent;
  };
  // Key 14 depends on the player: it stops a playing song, but with modifier 5, or when nothing
  // plays, it sends Play. The whole log is compared, so an extra command fails the case as well as
  // a missing one.
  const Case cases[] = {
      {12, 0, false, {"PC_PlayerCommand.Delete=C_PlaylistFileLister"}},
      {18, 0, false, {"PC_PlayerCommand.Rename=C_PlaylistFileLister"}},
      {7, 0, false, {}},  // Insert adds nothing here
      {14, 0, true, {"PC_PlayerCommand.Stop=true"}},
      {14, 5, true, {"PC_PlayerCommand.Play=C_PlaylistFileLister"}},
      {14, 0, false, {"PC_PlayerCommand.Play=C_PlaylistFileLister"}},
  };
  for (const Case& c : cases) {
    PlaylistFileLister& lister = Start({"a", "b"});
    SelectRow(lister, 0);
    Playing() = c.playing;
    Key(lister, c.keyCode, 0, c.modifier);
    EXPECT_EQ(ProbeLog(), c.sent) << c.keyCode << " " << c.modifier;
  }
}

TEST_F(PlaylistFileListerTest, SpaceWithoutAChosenRowDoesNothing) {
  PlaylistFileLister& lister = Start({"a"});
  View(lister).Set("Selected", "");
  // Nothing is playing, so with a chosen row this key would send Play, as in the command key
  // cases.
  Key(lister, 14);
  EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(PlaylistFileListerTest, ShuffleKeepsTheEntriesAndTheUnmodifiedState) {
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("n" + std::to_string(i));
  PlaylistFileLister& lister = Start(names);
  // The shuffle goes by the character, with key code 0. The new order must be compared before both
  // lists are sorted; the sorted comparison then shows that no entry was lost or doubled.
  Key(lister, 0, 's');
  std::vector<std::string> shown = Shown(Files(lister));
  EXPECT_FALSE(CurrentPlaylist::IsModified());
  EXPECT_NE(shown, names);  // 20! orders: the same one comes back once in 2.4e18
  std::sort(shown.begin(), shown.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(shown, names);
}

TEST_F(PlaylistFileListerTest, CursorKeys) {
  struct Case {
    int32_t selected;  // -1: none
    int32_t keyCode;
    int32_t expected;  // -1: the selection stays
    bool plays;
  };
  // Keys 4 and 3 step down and up and play the row they reach; 2 and 1 step the same way without
  // playing. With nothing selected, Down takes row 0 and Up takes the last row, 4. At either end
  // of the list the selection stays and nothing is played.
  const Case cases[] = {
      {2, 4, 3, true},   {2, 2, 3, false}, {4, 4, -1, false},  // Down on the last row
      {-1, 4, 0, true},  {-1, 3, 4, true}, {2, 3, 1, true},
      {2, 1, 1, false},  {0, 3, -1, false},                    // Up on row 0 at the top
  };
  for (const Case& c : cases) {
    PlaylistFileLister& lister = Start({"a", "b", "c", "d", "e"});
    View(lister).SetInt("Yend", 4);
    if (c.selected >= 0) SelectRow(lister, c.selected);
    Key(lister, c.keyCode);
    SCOPED_TRACE(std::to_string(c.selected) + " key " + std::to_string(c.keyCode));
    // The cases that expect no change all start with a selected row, so the wanted row is a real
    // one here.
    int32_t want = c.expected < 0 ? c.selected : c.expected;
    EXPECT_EQ(lister.model->selection.At(0), want);
    EXPECT_EQ(lister.model->selection.Count(), 1);
    // Other settings may stand in the log too, so it is searched for PlaySong instead of being
    // compared whole.
    bool played = std::count(ProbeLog().begin(), ProbeLog().end(),
                             "PC_PlayerCommand.PlaySong=true") == 1;
    EXPECT_EQ(played, c.plays);
    if (c.expected >= 0) {
      // Row 4 is the last of five, so reaching it must report the end of the list.
      EXPECT_EQ(lister.Get("AtEnd"), c.expected == 4 ? "true" : "false");
    }
  }
}

TEST_F(PlaylistFileListerTest, ADisabledListerTakesNoKeys) {
  PlaylistFileLister& lister = Start({"a"});
  lister.enabled = false;
  base::keydownevent key;
  key.keyCode = 12;
  // Called directly because Key drops the result: false tells the window that the key was not
  // used. On an enabled lister key 12 sends Delete.
  EXPECT_FALSE(lister.HandleEvent(key));
  EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(PlaylistFileListerTest, ClicksChooseAndADoubleClickPlays) {
  PlaylistFileLister& lister = Start({"a", "b", "c"});
  // 120 is four pixels into row 1, which covers 116 to 131.
  Click(lister, 100 + 16 + 4);
  EXPECT_EQ(lister.model->selection.At(0), 1);
  EXPECT_EQ(lister.Get("Status"), "changed");
  EXPECT_TRUE(ProbeLog().empty());

  Click(lister, 100 + 32 + 4);  // a double click is a press that chose the row, then this
  ProbeLog().clear();
  Click(lister, 100 + 32 + 4, true);
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"PC_PlayerCommand.PlaySong=true"}));
  // y = 136 is row 2, the last of three.
  EXPECT_EQ(lister.Get("AtEnd"), "true");

  // The earlier clicks left "changed" here; emptied first, it shows whether the click outside sets
  // it again.
  lister.Set("Status", "");
  Click(lister, 99);  // above the view
  EXPECT_EQ(lister.Get("Status"), "");
}

TEST_F(PlaylistFileListerTest, BurnHandsEveryEntryToTheBurnCommand) {
  struct Case {
    std::vector<std::string> entries;
    int selectedDuringBurn;
  };
  // Burn selects all rows for the time of the command and clears them after it. An empty list
  // still sends the command, with 0 selected; a count of 3 left over from the first case would
  // fail the second.
  for (const Case& c : {Case{{"a", "b", "c"}, 3}, Case{{}, 0}}) {
    PlaylistFileLister& lister = Start(c.entries);
    Engine().Set("PlaylistFileLister", "C_PlaylistFileLister", "Burn", "x");
    EXPECT_EQ(BurnSelection(), c.selectedDuringBurn);
    EXPECT_NE(std::find(ProbeLog().begin(), ProbeLog().end(),
                        "W_Main.SetFokus=C_PlaylistFileLister"),
              ProbeLog().end());
    // The command receives the lister's name, not the "x" that was set, so it can find the list to
    // burn.
    EXPECT_NE(std::find(ProbeLog().begin(), ProbeLog().end(),
                        "PC_PlayerCommand.Burn=C_PlaylistFileLister"),
              ProbeLog().end());
    EXPECT_EQ(lister.model->selection.Count(), 0);
  }
}

}  // namespace
