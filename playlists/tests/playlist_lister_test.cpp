// The playlist lister: Fill switches the listing area to it, a double click opens a playlist,
// the keys and drops it takes.
#include "playlists/playlist_lister.h"

#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <string>
#include <vector>

#include "browsers/browser_handlers.h"
#include "engine/database_reader.h"
#include "playlists/playlist_folder_model.h"
#include "playlists/tests/playlist_fixture.h"
#include "ui/list_view.h"

namespace {

using playlists::PlaylistFolderModel;
using playlists::PlaylistLister;
using playlists::test::LogSetting;
using playlists::test::PlaylistTest;
using playlists::test::ProbeLog;

// The sections of the lister, its view and the other two lister groups.
std::string Controls() {
  // The text stops inside the Scroller group, so that the loop below can add its entries there.
  std::string text = R"(
(PlaylistLister
  (C_PlaylistLister
  .Typ = PlaylistLister
  .View = ListView.LV_PlaylistLister
  .DropCommand = PlayerCommand.PC_PlayerCommand.Copy
  )
)
(ListView
  (LV_PlaylistLister
  .Typ = ListView
  .X = 0
  .Y = 50
  .Width = 200
  .Height = 160
  )
  (LV_ArchivLister
  .Typ = ListView
  )
  (LV_ExplorerLister
  .Typ = ListView
  )
)
(Bitmap
  (BM_MUSIC_PLAYLIST
  .Typ = Bitmap
  )
)
(Button
  (B_MusicFiles
  .Typ = Button
  )
)
(PlaylistFileLister
  (C_PlaylistFileLister
  .Typ = PlaylistFileLister
  )
)
(ArchivLister
  (C_ArchivLister
  .Typ = ArchivLister
  )
)
(ExplorerLister
  (C_ExplorerLister
  .Typ = ExplorerLister
  )
)
(Scroller
)";
  // Two bars for each of three listers make six scrollers, such as SBV_ArchivLister and
  // SBH_ArchivLister.
  for (const char* suffix : {"ArchivLister", "ExplorerLister", "PlaylistLister"})
    for (const char* bar : {"SBV_", "SBH_"})
      text += std::string("  (") + bar + suffix + "\n  .Typ = Scroller\n  )\n";
  return text + ")\n)\n";
}

// Stands in for controls the lister only sends settings to. Visible, State and Fill go to
// ProbeLog, where a test can check both their values and their order.
std::unique_ptr<engine::Control> CreateProbe() {
  auto probe = std::make_unique<engine::Control>();
  for (const char* attribute : {"Visible", "State", "Fill"})
    probe->attributeHandlers[attribute] = &LogSetting;
  return probe;
}

// Runs the real PlaylistLister and ListView against logging probes for the neighbouring controls.
// The base fixture has already built the engine and read its own sections; this one registers
// further types on the same registry and then reads Controls() into the same database. Tests
// usually start from Filled(), send events with Click or Key, and compare ProbeLog with the
// settings they expect.
class PlaylistListerTest : public PlaylistTest {
 protected:
  PlaylistListerTest() {
    std::filesystem::create_directory("Prog");
    // Must be set before a lister is made, because the model factory in CreateLister reads it.
    Places() = {folder.Path() + "/Prog", folder.Path() + "/Wubo"};
    Engine().Set("PlaylistTree", "C_Playlist", "Folder.Name.Text", "Playlists");
    Engine().Set("PlaylistTree", "C_Playlist", "Folder.Working.Text", "Work");
    ui::ListView::Register(registry);
    registry.Register("PlaylistLister", &CreateLister);
    for (const char* type : {"Button", "PlaylistFileLister", "ArchivLister", "ExplorerLister",
                             "Scroller"})
      registry.Register(type, &CreateProbe);
    const std::string controls = Controls();  // the reader keeps a view of it
    engine::DatabaseReader reader("controls.txt", controls, {});
    reader.Parse(Engine().MainDatabase());
    lists = folder.Path() + "/Lists";
    // The files can be empty, since listing needs just their names. The song is there to be
    // filtered out, which leaves rows 0 to 2 for a, b and c.
    for (const char* name : {"a.m3u", "b.m3u", "c.m3u", "song.mp3"})
      folder.Write("Lists/" + std::string(name), "");
  }

  // Static because CreateLister is a static function with no fixture object to ask. The value
  // outlives a test, so the constructor assigns it anew for each scratch folder.
  static playlists::PlaylistPlaces& Places() {
    static playlists::PlaylistPlaces places;
    return places;
  }
  // The real type with its model made in the scratch folder instead of the program's folder.
  static std::unique_ptr<engine::Control> CreateLister() {
    auto lister = PlaylistLister::Create();
    // Replaces the handler that Create installed, so the lister gets a model in files mode that
    // looks in Places().
    lister->attributeHandlers["Engine"] = [](engine::Control& control, const std::string&,
                                             const std::string& value) {
      return browsers::HandleEngine(control, value, [](engine::ControlEngine& engine) {
        return std::make_unique<PlaylistFolderModel>(false, engine, Places());
      });
    };
    return lister;
  }

  // The lister filled with the Lists folder, rows 16 pixels high without spacing.
  PlaylistLister& Filled() {
    // The cast holds because the type name is registered with CreateLister, which builds a
    // PlaylistLister.
    auto& lister =
        static_cast<PlaylistLister&>(Engine().FindOrCreate("PlaylistLister", "C_PlaylistLister"));
    Engine().Set("PlaylistLister", "C_PlaylistLister", "Fill", lists);
    // Click computes its positions from these two values, so they have to change together with it.
    View(lister).rowHeight = 16;
    View(lister).rowSpacing = 0;
    // The view is told its extent directly: three rows of 16 pixels take 48 of its 160, so every
    // row is in sight without scrolling.
    View(lister).SetInt("Ytotal", lister.model->Count());
    View(lister).SetInt("Yend", lister.model->Count());
    // Fill itself logs settings; clearing them lets a test compare the log with its own steps
    // alone.
    ProbeLog().clear();
    return lister;
  }
  static ui::ListView& View(PlaylistLister& lister) {
    return *dynamic_cast<ui::ListView*>(lister.view);
  }
  static void Click(PlaylistLister& lister, int32_t row, bool twice = false) {
    base::mousedownevent press;
    press.x = 20;
    // 50 is the view's Y in Controls(), and 4 lands inside the row: row 1 gives y = 70, within its
    // span of 66 to 81.
    press.y = 50 + 16 * row + 4;
    press.button = 1;
    lister.HandleEvent(press);
    // A double click arrives as a plain press followed by one marked doubleClick, so the row is
    // already chosen when the second press comes.
    if (!twice) return;
    press.doubleClick = 1;
    lister.HandleEvent(press);
  }
  static void Key(PlaylistLister& lister, int32_t keyCode) {
    base::keydownevent key;
    key.keyCode = keyCode;
    lister.HandleEvent(key);
  }
  // The line LogSetting writes when a playlist is opened: the file lister is filled with the
  // playlist's full path.
  std::string FillOf(const std::string& name) {
    return "C_PlaylistFileLister.Fill=" + lists + "/" + name;
  }

  std::string lists;
};

TEST_F(PlaylistListerTest, FillListsThePlaylistsAndTakesTheListingArea) {
  auto& lister =
      static_cast<PlaylistLister&>(Engine().FindOrCreate("PlaylistLister", "C_PlaylistLister"));
  // Fill has to switch the lister back on by itself, as the check of enabled at the end shows.
  lister.enabled = false;  // another lister was filled last
  ProbeLog().clear();
  Engine().Set("PlaylistLister", "C_PlaylistLister", "Fill", lists);
  EXPECT_EQ(lister.model->Count(), 3);  // the .m3u files only
  // Order matters in this comparison: the other two listers are hidden with their scroll bars,
  // then the button changes state, and the lister's own bars are shown last.
  const std::vector<std::string> expected = {
      "C_ExplorerLister.Visible=disable", "SBV_ExplorerLister.Visible=disable",
      "SBH_ExplorerLister.Visible=disable", "C_ArchivLister.Visible=disable",
      "SBV_ArchivLister.Visible=disable", "SBH_ArchivLister.Visible=disable",
      "B_MusicFiles.State=Playlist", "SBV_PlaylistLister.Visible=enable",
      "SBH_PlaylistLister.Visible=enable"};
  EXPECT_EQ(ProbeLog(), expected);
  EXPECT_TRUE(lister.enabled);
  EXPECT_TRUE(View(lister).enabled);
  // The list views are real ones that write nothing to ProbeLog, so their flags are checked
  // directly.
  EXPECT_FALSE(Engine().Find("LV_ArchivLister")->enabled);
  EXPECT_FALSE(Engine().Find("LV_ExplorerLister")->enabled);
}

TEST_F(PlaylistListerTest, ADoubleClickOpensThePlaylistAndASingleClickOnlyChooses) {
  PlaylistLister& lister = Filled();
  Click(lister, 1);
  EXPECT_EQ(lister.model->selection.At(0), 1);
  EXPECT_EQ(lister.Get("Status"), "changed");
  EXPECT_TRUE(ProbeLog().empty());
  Click(lister, 1, true);
  // Exactly one line is expected, although two presses were sent: the first one just chooses the
  // row.
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{FillOf("b.m3u")}));
}

// The double click's row is opened once: Down and Up after it open the row they reach.
TEST_F(PlaylistListerTest, DownAfterADoubleClickOpensTheNextPlaylist) {
  PlaylistLister& lister = Filled();
  Click(lister, 1, true);
  ProbeLog().clear();
  // Down moves from row 1 to row 2 and opens c.m3u; b.m3u must not be opened a second time.
  Key(lister, 4);
  EXPECT_EQ(lister.model->selection.At(0), 2);
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{FillOf("c.m3u")}));
  ProbeLog().clear();
  // Two steps up, from row 2 over 1 to 0, open b.m3u and then a.m3u.
  Key(lister, 3);
  Key(lister, 3);
  EXPECT_EQ(lister.model->selection.At(0), 0);
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{FillOf("b.m3u"), FillOf("a.m3u")}));

  Click(lister, 0);  // a single click clears the view's double-click row
  ProbeLog().clear();
  Key(lister, 4);
  EXPECT_EQ(lister.model->selection.At(0), 1);
  Key(lister, 3);
  EXPECT_EQ(lister.model->selection.At(0), 0);
  EXPECT_TRUE(ProbeLog().empty());
}

// Choosing every row, or listing the folder again, opens nothing that was double-clicked before.
TEST_F(PlaylistListerTest, SelectAllAndRefillsForgetTheDoubleClick) {
  PlaylistLister& lister = Filled();
  // Each step runs after a fresh double click and must make the view forget it, so that the Down
  // that follows opens nothing.
  const std::function<void()> steps[] = {
      [&] {
        base::keydownevent all;
        // Choosing every row goes by the character; as a keyCode, 1 means Left in the key test
        // below.
        all.character = 1;
        lister.HandleEvent(all);
      },
      [&] { Engine().Set("PlaylistLister", "C_PlaylistLister", "Fill", lists); },
      [&] { lister.HandleAttribute("Visible", "reload.0"); },
  };
  for (const auto& step : steps) {
    Click(lister, 1, true);
    ProbeLog().clear();
    step();
    Key(lister, 4);
    // The log need not be empty here, since a refill logs its own Visible and State lines. What
    // must be absent is a Fill of the file lister.
    for (const std::string& line : ProbeLog())
      EXPECT_EQ(line.find("C_PlaylistFileLister.Fill"), std::string::npos) << line;
  }
}

TEST_F(PlaylistListerTest, KeysThatSendAndKeysThatDoNothing) {
  struct Case {
    int32_t keyCode;
    std::vector<std::string> sent;
  };
  // The commands receive the lister's name, not a file name. An empty list means that the key
  // sends nothing.
  const Case cases[] = {
      {7, {"PC_PlayerCommand.AddToList=C_PlaylistLister"}},
      {12, {"PC_PlayerCommand.Delete=C_PlaylistLister"}},
      {18, {"PC_PlayerCommand.Rename=C_PlaylistLister"}},
      {1, {}}, {2, {}}, {5, {}}, {14, {}},  // Left, Right, Home, Space
  };
  PlaylistLister& lister = Filled();
  engine::Control& command = Engine().FindOrCreate("PlayerCommand", "PC_PlayerCommand");
  // Play and PlaySong are not expected in any case; they are logged so that sending one by mistake
  // would fail the comparison.
  for (const char* name : {"AddToList", "Delete", "Rename", "Play", "PlaySong"})
    command.attributeHandlers[name] = &LogSetting;
  Click(lister, 1);
  for (const Case& c : cases) {
    ProbeLog().clear();
    Key(lister, c.keyCode);
    EXPECT_EQ(ProbeLog(), c.sent) << c.keyCode;
    // The chosen row must stay at 1 even after Delete, whose handler here just logs.
    EXPECT_EQ(lister.model->selection.At(0), 1) << c.keyCode;
  }
}

TEST_F(PlaylistListerTest, DropsFromThePlaylistRemoveEntriesOthersTakeTheDropCommand) {
  PlaylistLister& lister = Filled();
  engine::Control& command = Engine().FindOrCreate("PlayerCommand", "PC_PlayerCommand");
  // Copy needs no handler: the lister does not send it but hands it back in the event's
  // dropCommand.
  command.attributeHandlers["Delete"] = &LogSetting;
  // For each drop, type and name give its source, sent the settings expected in the log, and
  // command the expected dropCommand afterwards.
  struct Case {
    std::string type, name;
    bool hover;
    std::vector<std::string> sent;
    std::string command;
    bool hidden = false;  // another lister holds the listing area
  };
  const Case cases[] = {
      {"PlaylistFileLister", "C_PlaylistFileLister", false,
       {"PC_PlayerCommand.Delete=C_PlaylistFileLister"}, ""},
      {"PlaylistLister", "C_PlaylistLister", false, {}, ""},
      {"ArchivLister", "C_ArchivLister", true, {}, ""},
      {"ArchivLister", "C_ArchivLister", false, {}, "PlayerCommand.PC_PlayerCommand.Copy"},
      // A click on the archive lister drops its row where it was, over the hidden lister.
      {"ArchivLister", "C_ArchivLister", false, {}, "", true},
      {"PlaylistFileLister", "C_PlaylistFileLister", false, {}, "", true},
  };
  for (const Case& c : cases) {
    ProbeLog().clear();
    lister.enabled = !c.hidden;
    base::dropevent drop;
    // The point lies inside the view, which spans x 0 to 200 and y 50 to 210, so position alone
    // never explains a refused drop.
    drop.x = 10;
    drop.y = 60;
    // On the way in, the target fields name the control the drag came from.
    drop.targetType = c.type;
    drop.targetName = c.name;
    drop.moving = c.hover ? 1 : 0;
    lister.HandleEvent(drop);
    EXPECT_EQ(ProbeLog(), c.sent) << c.name;
    EXPECT_EQ(drop.dropCommand, c.command) << c.name;
    // Taking a drop replaces the source's name with the lister's own. Removing entries through
    // Delete does not count as taking it, so the name stays.
    bool taken = !c.command.empty();
    EXPECT_EQ(drop.targetName, taken ? "C_PlaylistLister" : c.name);
  }
}

TEST_F(PlaylistListerTest, KeepsNoViewValueAndDisabledTakesNoKeys) {
  PlaylistLister& lister = Filled();
  Engine().Set("PlaylistLister", "C_PlaylistLister", "Visible", "Model.Size");
  EXPECT_EQ(lister.Get("ViewValue"), "");
  lister.enabled = false;
  base::keydownevent key;
  // This key sends AddToList when the lister is enabled, so the refusal comes from the flag and
  // not from an unknown key.
  key.keyCode = 7;
  EXPECT_FALSE(lister.HandleEvent(key));
}

}  // namespace
