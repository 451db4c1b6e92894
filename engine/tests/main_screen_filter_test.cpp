// The main screen's event filter as one decision table: flags, open scenes, the control and the
// record in; the verdict, the settings made, the refusal cursor and the boxes out.
#include "engine/main_screen_filter.h"

#include <gtest/gtest.h>

#include "engine/texte.h"
#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;

// Attribute handlers here are plain functions without state of their own, so the settings are
// collected in one static list. It lasts for the whole run, and a test has to clear it before the
// call it checks.
Lines& Settings() {
  static Lines settings;
  return settings;
}

// Writes down the setting as name.attribute=value, the form used in the expected lists below.
bool RecordSetting(engine::Control& control, const std::string& attribute,
                   const std::string& value) {
  Settings().push_back(control.name + "." + attribute + "=" + value);
  return true;
}

// Every control the rules name or set, recording the settings that reach it.
std::unique_ptr<engine::Control> CreateTarget() {
  auto control = std::make_unique<engine::Control>();
  // Only these seven attributes are recorded. If a rule sets another one, it has to be added here,
  // or the setting will not show up in the comparison.
  for (const char* attribute : {"Save", "Visible", "State", "Start", "Delete", "Impressum", "Add"})
    control->attributeHandlers[attribute] = &RecordSetting;
  return control;
}

// Stands in for the player and the main window: the filter reads the flags as its input, and the
// two counters show what it asked for.
struct FakeScreen : engine::MainScreenEnvironment {
  bool JobDialogActive() const override { return job; }
  bool SongPlaying() const override { return song; }
  bool CdTrackPlaying() const override { return cdTrack; }
  bool AnalogCdPlay() const override { return analog; }
  // Fixed, because the trash can row expects this name as the value of Delete.
  std::string FocusName() const override { return "C_PlaylistLister"; }
  bool MainWindowMaximised() override { return maximised; }
  void ShowRefusalCursor() override { ++refusals; }
  void OpenHelp() override { ++helpOpened; }

  bool job = false, song = false, cdTrack = false, analog = false, maximised = false;
  int refusals = 0;
  int helpOpened = 0;
};

// Every control sits at 0,0 with 100 x 100, but the about picture at 10,10.
const char* const kDatabase = R"(
(Szene
  (S_Options
  .Status = closed
  )
  (S_Animation
  .Status = closed
  )
  (S_Record
  .Status = closed
  )
)
(Options (O_General
.File = x
))
(Animation (A_WaveVisual
.Width = 100
.Height = 100
))
(RecordTree (C_Record
.X = 0
))
(PlayerCommand (PC_PlayerCommand
.X = 0
))
(MultiBitmap
  (MBM_VOLUMESLIDER
  .X = 0
  )
  (MBM_JOGWHEEL
  .Width = 100
  .Height = 100
  )
  (MBM_POSITION
  .Width = 100
  .Height = 100
  )
  (MBM_PITCHWHEEL
  .Width = 100
  .Height = 100
  )
)
(Window (W_MainScreen
.X = 0
))
(Bitmap (BM_002
.X = 10
.Y = 10
.Width = 100
.Height = 100
))
(Texte (T_Texte (NotWorking
.Type = Warning
.Header = Tunegarden
.Text = Not while this CD plays
)))
)";

// Selects which of the four prepared records a row sends through the filter.
enum class Kind { Press, Release, Command, Key };

// Rows fill these fields by position, so inserting or moving a field changes the meaning of
// existing rows. The defaults describe the most common row: a press inside the control that passes
// and has no effects.
struct Case {
  const char* what;
  const char* type;
  const char* name;
  // The letter A means analog here but the animation scene in the next field.
  std::string flags;   // J job dialog, S song, C CD track, A analog, M maximised
  std::string scenes;  // O options, A animation, R record open
  Kind kind = Kind::Press;
  // With controls of 100 x 100 at 0,0 the point 50,50 hits, and rows that need a miss use x 150.
  int x = 50, y = 50;
  bool passes = true;
  Lines settings = {};
  // Counts refusal cursors. A row can be dropped with 0 here, which is the quiet case, as for a
  // click beside the control or a key while busy.
  int refusals = 0;
  Lines boxes = {};
  const char* optionsState = nullptr;  // B_Options only: its State, when not "Aktiv"
};

// The order counts, since the lists are compared as sequences. Another button first sets B_Options
// to Passiv and then saves and hides; the options button itself saves first, and the record button
// leaves the State alone.
const Lines kCloseOptionsFromOtherButton = {"B_Options.State=Passiv", "O_General.Save=true",
                                            "S_Options.Visible=false"};
// Hiding the scene comes first, then the visualiser is given maskmode instead of being hidden
// itself.
const Lines kCloseVisualiser = {"S_Animation.Visible=false", "A_WaveVisual.Visible=maskmode"};
// Must match the Text of NotWorking in the database above, because the filter's box takes its
// words from there.
const Lines kNotWorking = {"Not while this CD plays"};

// Takes the first list by value and appends to that copy, so the shared constants stay unchanged.
Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Built at start-up from the constants above, which therefore have to be defined earlier in this
// file. The about rows probe the edges of a zone inside the picture at 10,10: x 31 hits and x 30
// does not, y 27 hits and y 26 does not, y 80 hits and y 81 does not. On the right, x 109 is the
// last column of the picture, 10 + 100 - 1.
const Case kCases[] = {
    // Busy lock.
    {"busy: timer dropped even for the mover", "WindowMover", "WM_001", "J", "", Kind::Command,
     50, 50, false},
    {"busy: mover moves", "WindowMover", "WM_001", "J", ""},
    {"busy: minimise works", "Button", "B_Minimize", "J", ""},
    {"busy: cancel works", "Button", "B_AbbrechenDialog", "J", ""},
    {"busy: other button refused", "Button", "B_Play", "J", "", Kind::Press, 50, 50, false, {}, 1},
    {"busy: sizer refused", "WindowSizer", "WS_001", "J", "", Kind::Press, 50, 50, false, {}, 1},
    {"busy: a miss is dropped quietly", "Button", "B_Play", "J", "", Kind::Press, 150, 50, false},
    {"busy: a list hears nothing", "ListView", "LV_List", "J", "", Kind::Press, 50, 50, false},
    {"busy: keys dropped", "ListView", "LV_List", "J", "", Kind::Key, 50, 50, false},
    // Scenes.
    {"start record with the scene open", "Button", "B_StartRecord", "", "R", Kind::Press, 50, 50,
     true, {"C_Record.Start=true"}},
    {"start record without it", "Button", "B_StartRecord", "", ""},
    {"record closes options and visualiser", "Button", "B_Record", "", "OA", Kind::Press, 50, 50,
     true, Join({"O_General.Save=true", "S_Options.Visible=false"}, kCloseVisualiser)},
    {"options button closes its own scene", "Button", "B_Options", "", "O", Kind::Press, 50, 50,
     false, {"O_General.Save=true", "B_Options.State=Passiv", "S_Options.Visible=false"}},
    {"options button closes the others", "Button", "B_OptionsPassiv", "", "AR", Kind::Press, 50,
     50, true, Join(kCloseVisualiser, {"S_Record.Visible=false"})},
    {"options button rolled over closes the others", "Button", "B_Options", "", "A", Kind::Press,
     50, 50, true, kCloseVisualiser, 0, {}, "RollOver"},
    {"options button in another state goes on", "Button", "B_Options", "", "AR", Kind::Press, 50,
     50, true, {}, 0, {}, "Gedrueckt"},
    {"options button missed", "Button", "B_Options", "", "O", Kind::Press, 150, 50},
    {"options button released", "Button", "B_Options", "", "O", Kind::Release},
    {"CD copy closes visualiser and options", "Button", "B_CDCopy", "", "AO", Kind::Press, 50, 50,
     true, Join(kCloseVisualiser, kCloseOptionsFromOtherButton)},
    {"CD copy refused while recording", "Button", "B_CDCopy", "", "R", Kind::Press, 50, 50, false,
     {}, 1},
    {"visualiser closes options", "Animation", "A_WaveVisual", "", "O", Kind::Press, 50, 50, true,
     kCloseOptionsFromOtherButton},
    {"visualiser refused while recording", "Animation", "A_WaveVisual", "SC", "R", Kind::Press, 50,
     50, false, {}, 1},
    {"maximise refused over a scene", "Button", "B_Maximize", "", "A", Kind::Press, 50, 50, false,
     {}, 1},
    {"maximise otherwise", "Button", "B_Maximize", "", ""},
    {"sizer refused over a scene", "WindowSizer", "WS_002", "", "O", Kind::Press, 50, 50, false,
     {}, 1},
    {"sizer refused when maximised", "WindowSizer", "WS_002", "M", "", Kind::Press, 50, 50, false,
     {}, 1},
    {"mover refused when maximised", "WindowMover", "WM_001", "M", "", Kind::Press, 50, 50, false,
     {}, 1},
    {"mover otherwise", "WindowMover", "WM_001", "", ""},
    // Other buttons.
    {"help", "Button", "B_Help", "", "", Kind::Press, 50, 50, true, {"B_Help.State=Passiv"}},
    {"trash can deletes in the focused control", "Button", "B_TrashCan", "", "", Kind::Press, 50,
     50, true, {"PC_PlayerCommand.Delete=C_PlaylistLister", "B_TrashCan.State=Passiv"}},
    {"about zone, top left corner", "Bitmap", "BM_002", "", "", Kind::Press, 31, 27, true,
     {"W_MainScreen.Impressum=impressum"}},
    {"about zone, bottom right corner", "Bitmap", "BM_002", "", "", Kind::Press, 109, 80, true,
     {"W_MainScreen.Impressum=impressum"}},
    {"about margin left", "Bitmap", "BM_002", "", "", Kind::Press, 30, 50},
    {"about margin top", "Bitmap", "BM_002", "", "", Kind::Press, 50, 26},
    {"about margin bottom", "Bitmap", "BM_002", "", "", Kind::Press, 50, 81},
    // What a playing CD allows.
    {"analog CD: no visualiser", "Animation", "A_WaveVisual", "SCA", "", Kind::Press, 50, 50,
     false, {}, 0, kNotWorking},
    {"analog CD: no pitch", "MultiBitmap", "MBM_PITCHWHEEL", "SCA", "", Kind::Press, 50, 50, false,
     {}, 0, kNotWorking},
    {"analog CD: position works", "MultiBitmap", "MBM_POSITION", "SCA", ""},
    {"digital CD: no position", "MultiBitmap", "MBM_POSITION", "SC", "", Kind::Press, 50, 50,
     false, {}, 0, kNotWorking},
    {"digital CD: pitch works", "MultiBitmap", "MBM_PITCHWHEEL", "SC", ""},
    {"CD: no jog", "MultiBitmap", "MBM_JOGWHEEL", "SC", "", Kind::Press, 50, 50, false, {}, 0,
     kNotWorking},
    {"file: jog works", "MultiBitmap", "MBM_JOGWHEEL", "S", ""},
    {"stopped CD: jog works", "MultiBitmap", "MBM_JOGWHEEL", "C", ""},
    // Everything else passes.
    {"timer", "Button", "B_Play", "", "", Kind::Command},
    {"ordinary key", "ListView", "LV_List", "", "", Kind::Key},
};

// Flags and scenes are sets of letters, so their order within the string does not matter.
bool Has(const std::string& text, char letter) { return text.find(letter) != std::string::npos; }

TEST(MainScreenFilter, DecisionTable) {
  engine::ClassRegistry registry;
  // Besides the controls that receive events, the types of controls the rules set are needed,
  // because a setting creates its target on demand and an unregistered type would end the program.
  for (const char* type : {"Szene", "Options", "Animation", "RecordTree", "PlayerCommand",
                           "MultiBitmap", "Window", "Bitmap", "Button", "WindowMover",
                           "WindowSizer", "ListView"})
    registry.Register(type, &CreateTarget);
  engine::Texte::Register(registry);

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A fresh engine and database for each row, so that scenes opened or settings made by one row
    // cannot influence the next.
    engine::ControlEngine engine{registry};
    platform::ScriptedMessageBox boxes;
    enginetest::ParseInto(engine.MainDatabase(), kDatabase);
    engine::ControlDatabase& database = engine.MainDatabase();
    const std::string name = c.name;
    // B_OptionsPassiv exists only in the table. It stands for B_Options with the State Passiv and
    // is translated before anything is stored or created.
    const bool passiveOptions = name == "B_OptionsPassiv";
    const std::string controlName = passiveOptions ? "B_Options" : name;
    const std::string section = std::string(c.type) + "." + controlName;
    // The picture, the visualiser and the names beginning with MBM_ take their sizes from the
    // database text; the other controls get 100 x 100 here. Without a size, a press at 50,50 would
    // not count as a hit.
    if (name != "BM_002" && name != "A_WaveVisual" && name.rfind("MBM_", 0) != 0) {
      database.SetAbsolute(section + ".Width", "100");
      database.SetAbsolute(section + ".Height", "100");
    }
    // A State given in the row wins, then the passive name, and Aktiv is the rest. For example,
    // the rolled over row stores RollOver although its name is the plain B_Options.
    if (controlName == "B_Options")
      database.SetAbsolute(section + ".State", c.optionsState ? c.optionsState
                                               : passiveOptions ? "Passiv"
                                                                : "Aktiv");
    // The database text starts with the three scenes closed, so only those named in the row are
    // opened.
    for (auto [letter, scene] : {std::pair{'O', "S_Options"}, std::pair{'A', "S_Animation"},
                                 std::pair{'R', "S_Record"}})
      if (Has(c.scenes, letter))
        database.SetAbsolute(std::string("Szene.") + scene + ".Status", "open");

    FakeScreen screen;
    screen.job = Has(c.flags, 'J');
    screen.song = Has(c.flags, 'S');
    screen.cdTrack = Has(c.flags, 'C');
    screen.analog = Has(c.flags, 'A');
    screen.maximised = Has(c.flags, 'M');
    // Created after the section is complete, since a control reads its stored values when it is
    // initialised.
    engine::Control& control = engine.FindOrCreate(c.type, controlName);
    // Drops anything recorded while the control was being created, so that only the filter's own
    // settings are compared.
    Settings().clear();

    base::mousedownevent press;
    base::mouseupevent release;
    base::commandevent timer("timer");
    base::keydownevent key;
    key.character = 'a';
    // The cast gives both branches one type. For timers and keys this points at the press record,
    // which is then filled in but not sent.
    base::mouseevent* mouse = c.kind == Kind::Release ? static_cast<base::mouseevent*>(&release)
                                                      : &press;
    mouse->x = c.x;
    mouse->y = c.y;
    base::event& record = c.kind == Kind::Command ? static_cast<base::event&>(timer)
                          : c.kind == Kind::Key   ? static_cast<base::event&>(key)
                                                  : *mouse;

    // The filter must run before the checks below, which read what it left in the settings, the
    // screen and the boxes.
    EXPECT_EQ(engine::FilterMainScreenEvent(control, record, screen), c.passes);
    EXPECT_EQ(Settings(), c.settings);
    EXPECT_EQ(screen.refusals, c.refusals);
    // Checked for every row, so a rule that opens the help page for another control is noticed as
    // well.
    EXPECT_EQ(screen.helpOpened, name == "B_Help" ? 1 : 0);
    Lines shown;
    for (const auto& box : boxes.Shown()) shown.push_back(box.text);
    EXPECT_EQ(shown, c.boxes);
    // Deletes the controls while the box responder and the screen of this row still exist.
    engine.Teardown();
  }
}

// The volume keys: every control that the window consults for one key record drops it, and the
// slider moves once per record, not once per consultation.
TEST(MainScreenFilter, VolumeKeysMoveTheSliderOncePerKeyPress) {
  engine::ClassRegistry registry;
  registry.Register("MultiBitmap", &CreateTarget);
  registry.Register("ListView", &CreateTarget);
  engine::ControlEngine engine{registry};
  platform::ScriptedMessageBox boxes;
  enginetest::ParseInto(engine.MainDatabase(), kDatabase);
  FakeScreen screen;
  // Three list views stand for controls that are asked about the same key. None of them is the
  // slider, so the slider's settings come from the filter itself.
  std::vector<engine::Control*> subscribers;
  for (const char* name : {"LV_A", "LV_B", "LV_C"})
    subscribers.push_back(&engine.FindOrCreate("ListView", name));
  Settings().clear();

  for (char character : {'+', '+', '-'}) {
    // One record per key press, passed to the three controls in turn. The two plus presses are
    // separate records and both count, although their character is the same.
    base::keydownevent key;
    key.character = static_cast<uint8_t>(character);
    for (engine::Control* control : subscribers)
      EXPECT_FALSE(engine::FilterMainScreenEvent(*control, key, screen));
  }
  // Nine consultations give three settings: 200 for each plus and -200 for the minus.
  EXPECT_EQ(Settings(), (Lines{"MBM_VOLUMESLIDER.Add=200", "MBM_VOLUMESLIDER.Add=200",
                               "MBM_VOLUMESLIDER.Add=-200"}));

  screen.job = true;  // the busy lock drops the key and leaves the volume alone
  // A new record, so the missing setting is due to the busy lock and not to an earlier
  // consultation of the same key.
  base::keydownevent key;
  key.character = '+';
  Settings().clear();
  EXPECT_FALSE(engine::FilterMainScreenEvent(*subscribers[0], key, screen));
  EXPECT_TRUE(Settings().empty());
}

}  // namespace
