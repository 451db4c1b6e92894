// The directory list and tree: double clicks open folders in place and run files through their
// Mime references, audio previews reach "SONG_1" only when it lives, drags and drops, reloads
// and the folder question. Both show a scratch folder:
//   Sub (inner.mp3), a.wav, b.txt, c.mp3
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browsers/directory_lister.h"
#include "browsers/directory_tree.h"
#include "browsers/file_system_model.h"
#include "browsers/tests/temp_folder.h"
#include "engine/window_proc.h"
#include "ui/list_view.h"
#include "ui/tests/control_fixture.h"

namespace browsers {
namespace {

using Lines = std::vector<std::string>;
using ui::test::ProbeLog;

// The attributes named here are the ones the tests look for in the log: Visible, Format, Device
// and Play make up a preview, Note receives a Mime reference, and Text receives the path of a
// chosen folder.
std::unique_ptr<engine::Control> CreateProbe() {
  return ui::test::LoggingProbe({"Visible", "Format", "Device", "Play", "Note", "Text"});
}

// The list has a Mime reference for text files besides its default, while the tree has the default
// alone. The same b.txt therefore goes to P_Text from the list and to P_Default from the tree.
// Only the list has a drop command.
const char* kDatabase =
    "(ListView (LV_Dir\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 400\n))\n"
    "(ListView (LV_DirTree\n.X = 0\n.Y = 0\n.Width = 200\n.Height = 400\n))\n"
    "(DirectoryLister (C_Dir\n.View = ListView.LV_Dir\n.Window = W_Main\n"
    ".DropCommand = PlayerCommand.PC_PlayerCommand.Copy\n"
    ".Mime.application.text = Probe.P_Text.Note\n.Mime.default = Probe.P_Default.Note\n))\n"
    "(DirectoryTree (C_DirTree\n.View = ListView.LV_DirTree\n.Window = W_Main\n"
    ".Mime.default = Probe.P_Default.Note\n))\n"
    "(Audio (SONG_1\n.Typ = Audio\n))\n(Probe (P_Text\n.Typ = Probe\n))\n"
    "(Probe (P_Default\n.Typ = Probe\n))\n(TextOutput (TO_Browse\n.Typ = TextOutput\n))\n";

class DirectoryTest : public ui::test::ControlTest {
 protected:
  DirectoryTest() {
    // All four types share the probe factory, so what a control sends to SONG_1 or TO_Browse ends
    // up in ProbeLog as "name.Attribute=value" instead of reaching a real player or text field.
    for (const char* type : {"Probe", "Audio", "TextOutput", "Bitmap"})
      registry.Register(type, &CreateProbe);
    DirectoryLister::Register(registry);
    DirectoryTree::Register(registry);
    ui::ListView::Register(registry);
    Load(kDatabase);
    temp.Folder("Files/Sub");
    for (const char* file : {"Files/Sub/inner.mp3", "Files/a.wav", "Files/b.txt", "Files/c.mp3"})
      temp.File(file);
  }
  // The shell outlives the test, and the folder test's handler captures local variables by
  // reference. Replacing it here keeps a later test from calling into a dead stack frame.
  ~DirectoryTest() override {
    engine::Shell().askFolderName = [](const std::string&) { return std::string(); };
  }

  // The control showing the scratch folder instead of the drives.
  ViewedControl& Show(const std::string& type, const std::string& name) {
    // The casts are unchecked: they hold for the two directory controls, whose model is a
    // FileSystemModel and whose View names a ListView in the database.
    auto& control = static_cast<ViewedControl&>(Live(type, name));
    // The folder is set before the view gets the model and draws, so the rows exist when Click
    // aims at them. Each call starts from Files again, even if an earlier step opened Sub.
    static_cast<FileSystemModel&>(*control.model).SetFolder(temp / "Files");
    auto& view = static_cast<ui::ListView&>(*control.view);
    view.SetModel(control.model.get());
    view.Draw();
    return control;
  }
  void Click(ViewedControl& control, int row, bool twice) {
    auto& view = static_cast<ui::ListView&>(*control.view);
    base::mousedownevent press;
    press.x = 60;
    // Rows are rowHeight + 2 apart and the press lands 3 below the row's top: with a rowHeight of
    // 16, row 2 is hit at 2 * 18 + 3 = 39. This holds only while the view is not scrolled.
    press.y = row * (view.rowHeight + 2) + 3;
    press.button = 1;
    press.doubleClick = twice ? 1 : 0;
    // Cleared last before the event, so the log holds just what this click sent and nothing from
    // Show.
    ProbeLog().clear();
    control.HandleEvent(press);
  }
  static Lines Names(ViewedControl& control) {
    Lines names;
    // This walks the model's own cursor and leaves it at the end, so a test can't count on the
    // current item after calling it.
    for (control.model->First(); !control.model->AtEnd(); control.model->Next())
      names.push_back(control.model->ItemName());
    return names;
  }
  Lines Preview(const std::string& format, const std::string& file) {
    // The order is part of the check: the player is stopped before it gets the new format, device
    // and file. In the last entry "/" binds tighter than "+", so the full path is built first and
    // then appended.
    return {"SONG_1.Visible=stop", "SONG_1.Format=" + format, "SONG_1.Device=1",
            "SONG_1.Play=" + temp / ("Files/" + file)};
  }
  static Lines Concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  browsertest::TempFolder temp;
};

TEST_F(DirectoryTest, ASingleClickOnlyChooses) {
  ViewedControl& list = Show("DirectoryLister", "C_Dir");
  Click(list, 2, false);
  // Row 2 is b.txt. It becomes the choice, but its Mime reference must not run, which the empty
  // log shows.
  EXPECT_EQ(list.model->selection.Count(), 1);
  EXPECT_EQ(Names(list), (Lines{"Sub", "a.wav", "b.txt", "c.mp3"}));
  EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(DirectoryTest, ADoubleClickOnAFolderListsItInPlace) {
  for (const char* type : {"DirectoryLister", "DirectoryTree"}) {
    SCOPED_TRACE(type);
    ViewedControl& control = Show(type, type == std::string("DirectoryTree") ? "C_DirTree" : "C_Dir");
    // Click counts rows from the top of an unscrolled view, and row 0 has to be Sub.
    control.view->SetInt("Ystart", 0);
    Click(control, 0, true);
    EXPECT_EQ(Names(control), Lines{"inner.mp3"});
    // A choice is tied to the old listing, so it must be gone once inner.mp3 has taken the place
    // of the four entries.
    EXPECT_EQ(control.model->selection.Count(), 0);
    EXPECT_EQ(control.model->GetAttribute("Current"), temp / "Files/Sub");
  }
}

TEST_F(DirectoryTest, FilesRunTheirMimeReferenceAndAudioIsPreviewedOnSong1) {
  Live("Audio", "SONG_1");  // the preview player lives
  struct Case {
    const char* type;
    const char* name;
    int row;
    Lines logged;
  };
  // Rows are 0 Sub, 1 a.wav, 2 b.txt, 3 c.mp3, and the format sent is the file's extension. A
  // double click on a.wav in the list logs nine lines, four of preview, one of action and four of
  // preview again; c.mp3 in the tree logs five.
  const Lines wav = Preview("wav", "a.wav");
  const Lines mp3 = Preview("mp3", "c.mp3");
  const std::string text = "P_Text.Note=" + temp / "Files/b.txt";
  const std::vector<Case> cases = {
      // The list previews before and after the action, the tree after it only.
      {"DirectoryLister", "C_Dir", 1,
       Concat(Concat(wav, {"P_Default.Note=" + temp / "Files/a.wav"}), wav)},
      {"DirectoryTree", "C_DirTree", 3, Concat({"P_Default.Note=" + temp / "Files/c.mp3"}, mp3)},
      {"DirectoryLister", "C_Dir", 2, {text}},  // its own type's reference, no preview
      {"DirectoryTree", "C_DirTree", 2, {"P_Default.Note=" + temp / "Files/b.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " row " << c.row);
    ViewedControl& control = Show(c.type, c.name);
    Click(control, c.row, true);
    EXPECT_EQ(ProbeLog(), c.logged);
  }
}

TEST_F(DirectoryTest, WithoutALivingSong1NoPreviewIsSent) {
  // No control type plays a preview: making "SONG_1" here would end the program.
  ViewedControl& list = Show("DirectoryLister", "C_Dir");
  Click(list, 1, true);
  EXPECT_EQ(ProbeLog(), Lines{"P_Default.Note=" + temp / "Files/a.wav"});
  // The click must not bring the player to life as a side effect; the name has to stay unknown to
  // the engine.
  EXPECT_EQ(engines->Find("SONG_1"), nullptr);
}

TEST_F(DirectoryTest, ReloadListsAgainRefreshShowsAgain) {
  ViewedControl& list = Show("DirectoryLister", "C_Dir");
  // A choice and a scroll position are set first, so that the zeros checked after the refresh show
  // a real reset.
  list.model->selection.Select(1);
  list.view->SetInt("Ystart", 2);
  // The file appears after the folder was listed. A refresh therefore still shows the four known
  // entries, and only the reload reads the folder again and finds the fifth.
  temp.File("Files/d.wav");
  list.HandleAttribute("Visible", "refresh");
  EXPECT_EQ(Names(list).size(), 4u);
  EXPECT_EQ(list.model->selection.Count(), 0);
  EXPECT_EQ(list.view->Get("Ystart"), "0");
  list.HandleAttribute("Visible", "reload");
  EXPECT_EQ(Names(list).size(), 5u);
}

TEST_F(DirectoryTest, DropsFromElsewhereCarryTheFirstItemAndTheDropCommand) {
  ViewedControl& list = Show("DirectoryLister", "C_Dir");
  struct Case {
    const char* source;
    bool hover;
    int x;
    bool taken;
  };
  // Only the first case is taken. The view is 200 wide, so x = 300 lies outside it, and a source
  // of C_Dir is the list dropping on itself.
  const std::vector<Case> cases = {
      {"C_ArchivLister", false, 10, true},
      {"C_ArchivLister", true, 10, false},  // a hover would leave the own name in the drag
      {"C_ArchivLister", false, 300, false},
      {"C_Dir", false, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " hover " << c.hover << " x " << c.x);
    base::dropevent drop;
    drop.x = c.x;
    drop.y = 10;
    drop.moving = c.hover;
    drop.targetType = "ArchivLister";
    // The target fields work in both directions: they arrive holding the source of the drag, and a
    // control that takes the drop overwrites them with its own name and type. A refused drop must
    // leave them as they came.
    drop.targetName = c.source;
    list.HandleEvent(drop);
    EXPECT_EQ(drop.targetName, c.taken ? "C_Dir" : c.source);
    EXPECT_EQ(drop.targetType, c.taken ? "DirectoryLister" : "ArchivLister");
    EXPECT_EQ(drop.item, c.taken ? temp / "Files/Sub" : "");
    EXPECT_EQ(drop.dropCommand, c.taken ? "PlayerCommand.PC_PlayerCommand.Copy" : "");
  }
}

TEST_F(DirectoryTest, ADragOffersTheChosenItemsIconAndTheFolderShown) {
  ViewedControl& list = Show("DirectoryLister", "C_Dir");
  base::dragevent none;
  none.x = 10;
  none.y = 10;
  // With nothing chosen there is nothing to drag, which shows as an empty icon.
  list.HandleEvent(none);
  EXPECT_EQ(none.icon, "");
  Click(list, 3, false);
  base::dragevent drag;
  drag.x = 10;
  drag.y = 10;
  list.HandleEvent(drag);
  EXPECT_EQ(drag.sourceName, "C_Dir");
  EXPECT_EQ(drag.sourceType, "DirectoryLister");
  EXPECT_EQ(drag.icon, "BM_FILE");
  // Although c.mp3 is chosen, the item is the folder on show and not the path of that file.
  EXPECT_EQ(drag.item, temp / "Files");
}

TEST_F(DirectoryTest, NewFolderGoesWhereTheAnswerSaysOrNowhere) {
  ViewedControl& list = Show("DirectoryLister", "C_Dir");
  ProbeLog().clear();
  list.HandleAttribute("NewFolder", "true");  // nothing asks the user: no effect
  EXPECT_EQ(Names(list).size(), 4u);
  std::string asked;
  engine::Shell().askFolderName = [&](const std::string& current) {
    asked = current;
    return temp / "Files//Sub";  // doubled separators still name one place
  };
  list.HandleAttribute("NewFolder", "true");
  // The question is given the folder on show, so the user can start from there.
  EXPECT_EQ(asked, temp / "Files");
  EXPECT_EQ(Names(list), Lines{"inner.mp3"});
  // The answer "Files//Sub" is passed on as "Files/Sub", so the text field shows the tidied path.
  EXPECT_EQ(ProbeLog(), Lines{"TO_Browse.Text=" + temp / "Files/Sub"});
  EXPECT_TRUE(std::filesystem::exists(temp / "Files/Sub"));
}

TEST_F(DirectoryTest, TheTreeHasNoDragOrDropAndTheListNoKeys) {
  ViewedControl& tree = Show("DirectoryTree", "C_DirTree");
  base::dropevent drop;
  base::dragevent drag;
  // False means that the tree does not take this class of event at all. The list below differs: it
  // answers true for a key, yet sends nothing.
  EXPECT_FALSE(tree.HandleEvent(drop));
  EXPECT_FALSE(tree.HandleEvent(drag));
  ViewedControl& list = Show("DirectoryLister", "C_Dir");
  base::keydownevent key;
  key.keyCode = 21;
  ProbeLog().clear();
  EXPECT_TRUE(list.HandleEvent(key));
  EXPECT_TRUE(ProbeLog().empty());
}

}  // namespace
}  // namespace browsers
