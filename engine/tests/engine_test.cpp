/*
 * Drives an engine from its text database to live controls and checks the results in three places:
 * stored values through Get, live controls through Find and LiveCount, and a shared log that the
 * probe controls write as name.attribute=value lines. Set is the main path: it stores the value,
 * creates the control if needed, delivers the attribute and may then run the synchronize table.
 * The log outlives an engine, so tests clear it just before the call they compare. Where the
 * program would end, ThrowingExit turns the end into an exception that the test can catch.
 */
#include "engine/control_engine.h"

#include <gtest/gtest.h>

#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace {

using enginetest::Log;
using Lines = std::vector<std::string>;

// An engine over the fixture database, loaded from a scratch folder, with the fake window layer.
class FixtureEngine : public ::testing::Test {
 protected:
  // The log still holds lines from the test before, so it is emptied first. The routing is handed
  // over before any control exists, because creating a control already enters its event classes
  // there.
  void SetUp() override {
    Log().clear();
    for (const char* file : {"zrtdb.txt", "texte.txt", "plus.txt"}) folder.CopyFixture(file, file);
    engine.SetRouting(&routing);
    engine.Load();
  }
  // Deletes the live controls while the routing and the folder still exist. The delete lines this
  // adds to the log are cleared by the next SetUp.
  void TearDown() override { engine.Teardown(); }

  // Members are destroyed in reverse order, so the folder and the routing, declared before the
  // engine, outlive it.
  enginetest::ScratchFolder folder;
  enginetest::FakeRouting routing;
  engine::ControlEngine engine{enginetest::ProbeRegistry()};
};

// Loading fills the database only, so nothing is live although windows, buttons and scenes can
// already be read. Get answers an empty string for a value that is not stored, which is how
// B_Pause shows that it was not enabled while B_Play was.
TEST_F(FixtureEngine, LoadsTypedSectionsAndTextsWithoutCreatingControls) {
  EXPECT_EQ(engine.LiveCount(), 0u);
  EXPECT_EQ(engine.Get("Window", "W_Main", "Caption"), "Fixture window");
  EXPECT_EQ(engine.Get("Button", "B_Play", "X"), "10");
  EXPECT_EQ(engine.Get("Szene", "S_Main", "Window"), "W_Main");
  EXPECT_EQ(engine.Get("Button", "B_Play", "Synchronize.Enable"), "true");
  EXPECT_EQ(engine.Get("Button", "B_Pause", "Synchronize.Enable"), "");
  EXPECT_EQ(engine.MainDatabase().Find("Button.B_Ghost"), nullptr);  // named, but no section
  EXPECT_NE(engine.SynchronizeTable(), nullptr);
}

// One Set makes two controls live: the button is created first, then its window, and only then is
// Visible delivered. The position and height come from the stored section, not from the call.
TEST_F(FixtureEngine, FirstSetCreatesTheControlAndItsWindow) {
  engine.Set("Button", "B_Play", "Visible", "true");
  EXPECT_EQ(Log(), (Lines{"B_Play.Engine=new", "W_Main.Engine=new", "B_Play.Visible=true"}));
  engine::Control* play = engine.Find("B_Play");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->type, "Button");
  EXPECT_TRUE(play->synchronised);
  EXPECT_EQ(play->x, 10);
  EXPECT_EQ(play->height, 40);
  EXPECT_NE(engine.Find("W_Main"), nullptr);
  EXPECT_EQ(engine.LiveCount(), 2u);
  // The Events list names MouseDown twice; it is entered once, before the five fixed classes.
  using base::EventClass;
  // Seven classes remain: MouseDown and Drag from the list, then the five from Resize to QuickTip.
  // The comparison fixes their order too.
  EXPECT_EQ(routing.ClassesOf("B_Play"),
            (std::vector<EventClass>{EventClass::MouseDown, EventClass::Drag, EventClass::Resize,
                                     EventClass::Move, EventClass::Update, EventClass::Menu,
                                     EventClass::QuickTip}));
}

TEST_F(FixtureEngine, ExtraFileIsStoredAsWritten) {
  // The return value alone reports how an extra load went: an empty name, a missing file and a
  // faulty file give false and the program goes on, whereas a failing main database ends in a
  // message box.
  EXPECT_TRUE(engine.LoadFile("plus.txt"));
  EXPECT_EQ(engine.Get("Button", "B_Extra", "Text"), "from plus");
  EXPECT_FALSE(engine.LoadFile(""));
  EXPECT_FALSE(engine.LoadFile("missing.txt"));
  folder.CopyFixture("broken.txt", "broken.txt");
  EXPECT_FALSE(engine.LoadFile("broken.txt"));
  EXPECT_EQ(engine.Get("Button", "B_Broken", "Text"), "kept");  // stored before the error
  // A failed load is not rolled back, so a caller that gets false may still find part of the file
  // in the database.
  EXPECT_EQ(engine.Get("Button", "B_Broken", "Width"), "");
}

TEST_F(FixtureEngine, SynchronisedSettingRunsTheTableWithoutStoring) {
  // Makes B_Pause and W_Main live and gives B_Pause a stored State, so the later lines show no
  // creation for them and a changed value would be noticed.
  engine.Set("Button", "B_Pause", "State", "stored");
  Log().clear();
  engine.Set("Button", "B_Play", "State", "on");
  // B_Play gets its own value first, then the table's assignments follow in order. B_Stop was not
  // live and is created on the way. The value for W_Main contains a dot itself and arrives whole.
  EXPECT_EQ(Log(), (Lines{"B_Play.Engine=new", "B_Play.State=on", "B_Pause.State=off", "B_Stop.Engine=new", "B_Stop.State=off",
                          "W_Main.Text=Hello.World"}));
  EXPECT_EQ(engine.Get("Button", "B_Play", "State"), "on");
  // Assignments from the table reach the live control but not the database: B_Pause was told off
  // and still reads stored, and B_Stop reads empty.
  EXPECT_EQ(engine.Get("Button", "B_Pause", "State"), "stored");
  EXPECT_EQ(engine.Get("Button", "B_Stop", "State"), "");
  EXPECT_EQ(engine.Find("B_Stop")->type, "Button");
}

// A synchronised control's own writes run the table too; an unsynchronised control's do not.
TEST_F(FixtureEngine, OwnWritesOfASynchronisedControlRunTheTable) {
  // The three buttons are created beforehand so that no creation lines mix with the assignments
  // compared below.
  engine::Control& pause = engine.FindOrCreate("Button", "B_Pause");
  engine::Control& play = engine.FindOrCreate("Button", "B_Play");
  engine.FindOrCreate("Button", "B_Stop");
  // The lambdas capture nothing, so they convert to plain function pointers and the three ways of
  // writing can share one loop.
  const std::pair<const char*, void (*)(engine::Control&)> writes[] = {
      {"Set", [](engine::Control& c) { c.Set("State", "on"); }},
      {"SetPath", [](engine::Control& c) { c.SetPath("State", "on"); }},
      {"SetValue", [](engine::Control& c) { c.SetValue("State", "on"); }},
  };
  for (const auto& [how, write] : writes) {
    // Puts the stored State back to off directly in the database. Without this, the on left by the
    // previous pass would hide a write that stored nothing.
    engine.MainDatabase().SetAbsolute("Button.B_Play.State", "off");
    Log().clear();
    write(play);
    // There is no B_Play.State=on line: a control's own write is stored but not delivered back to
    // it, unlike a Set through the engine.
    EXPECT_EQ(Log(), (Lines{"B_Pause.State=off", "B_Stop.State=off", "W_Main.Text=Hello.World"}))
        << how;
    EXPECT_EQ(engine.Get("Button", "B_Play", "State"), "on") << how;
  }
  Log().clear();
  pause.Set("State", "on");
  EXPECT_TRUE(Log().empty());
}

// Entries that "plus.txt" adds below an existing table are used, but they enable no control:
// the enabling ran once, when the main database was loaded.
TEST_F(FixtureEngine, PlusEntriesBelowTheTableAreUsedButEnableNoControl) {
  // Two entries: B_Play going off sets B_Pause on, and B_Pause going on sets B_Play to x. The
  // first must run because B_Play was enabled by the main database; the second must stay silent.
  folder.Write("plus_sync.txt",
               "(Synchronize (Synchronize (Button\n(B_Play (State (off\n: B_Pause.State.on\n)))\n"
               "(B_Pause (State (on\n: B_Play.State.x\n)))\n)))\n");
  ASSERT_TRUE(engine.LoadFile("plus_sync.txt"));
  // The assignment names B_Pause without a type, so the control has to be live already; otherwise
  // its name would be taken for a type and the program would end.
  engine.FindOrCreate("Button", "B_Pause");
  Log().clear();
  engine.Set("Button", "B_Play", "State", "off");
  EXPECT_EQ(Log(), (Lines{"B_Play.Engine=new", "B_Play.State=off", "B_Pause.State=on"}));
  EXPECT_FALSE(engine.Find("B_Pause")->synchronised);
  Log().clear();
  engine.Set("Button", "B_Pause", "State", "on");
  // Had the second entry run, a B_Play.State=x line would follow.
  EXPECT_EQ(Log(), Lines{"B_Pause.State=on"});
}

TEST_F(FixtureEngine, AssignmentToANameThatDoesNotLiveIsReadAsAType) {
  enginetest::ThrowingExit exit;
  platform::ScriptedMessageBox boxes;
  // The same setting works in the test of the synchronised table, where B_Pause was made live
  // first. Here it is not live, so the table's assignment fails in the middle of the Set.
  EXPECT_THROW(engine.Set("Button", "B_Play", "State", "on"), engine::ProgramEndRequested);
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ(boxes.Shown().back().text, "class type < B_Pause > ist not registered");
}

TEST_F(FixtureEngine, SetRules) {
  // An empty value for a control that does not exist yet neither creates it nor leaves a section
  // in the database.
  engine.Set("Button", "B_X", "Visible", "");
  EXPECT_EQ(engine.Find("B_X"), nullptr);
  EXPECT_EQ(engine.MainDatabase().Find("Button.B_X"), nullptr);
  // An address with an empty type, name or attribute is ignored as a whole: nothing is stored and
  // no control appears.
  for (auto [t, n, a] : {std::tuple{"", "B_X", "V"}, {"Button", "", "V"}, {"Button", "B_X", ""}}) {
    engine.Set(t, n, a, "1");
    EXPECT_EQ(engine.Get(t, n, a), "");
  }
  EXPECT_EQ(engine.LiveCount(), 0u);

  // Another type's address for a live name: stored there, delivered to the live control.
  engine.Set("Button", "B_Pause", "Text", "a");
  Log().clear();
  // Live controls are found by name alone, while the database address includes the type. That is
  // why the two Text values stay apart and the control remains a Button.
  engine.Set("Szene", "B_Pause", "Text", "b");
  EXPECT_EQ(Log(), Lines{"B_Pause.Text=b"});
  EXPECT_EQ(engine.Get("Szene", "B_Pause", "Text"), "b");
  EXPECT_EQ(engine.Get("Button", "B_Pause", "Text"), "a");
  EXPECT_EQ(engine.Find("B_Pause")->type, "Button");
}

TEST_F(FixtureEngine, NewControlSeesTheStoredValueAtItsInitialisation) {
  // The value is stored before the control is created, so initialisation already reads xy and
  // arrives at mode 4. No Scale line is logged, so the mode is checked on the control itself.
  engine.Set("Button", "B_New", "Scale", "xy");
  EXPECT_EQ(engine.Find("B_New")->scaleMode, 4);
  EXPECT_EQ(Log(), (Lines{"B_New.Engine=new"}));
}

TEST_F(FixtureEngine, FindNeverCreates) {
  EXPECT_EQ(engine.Find("B_Play"), nullptr);
  EXPECT_EQ(engine.LiveCount(), 0u);
  EXPECT_EQ(engine.Get("Button", "B_Play", "Never"), "");
}

TEST_F(FixtureEngine, UnregisteredTypeEndsTheProgramAfterTheShutDownSteps) {
  // Type names are compared with their case, so button fails although Button is registered, and an
  // empty type is refused in the same way.
  for (const std::string type : {"Nope", "button", ""}) {
    enginetest::ThrowingExit exit;
    platform::ScriptedMessageBox boxes;
    Lines steps;
    // The steps refer to a list that lives for one pass only, so they have to run within it and
    // must not be kept for the next. They run in the order they were added.
    engine::AddShutdownStep([&] { steps.push_back("stop worker"); });
    engine::AddShutdownStep([&] { steps.push_back("release lock"); });
    try {
      engine.FindOrCreate(type, "X_1");
      ADD_FAILURE() << type;
    } catch (const engine::ProgramEndRequested& end) {
      EXPECT_EQ(end.exitCode, engine::kFatalExitCode);
    }
    EXPECT_EQ(steps, (Lines{"stop worker", "release lock"}));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Critical Runtime Error");
    EXPECT_EQ(boxes.Shown()[0].text, "class type < " + type + " > ist not registered");
    // The failed creation leaves no entry behind under the name.
    EXPECT_EQ(engine.Find("X_1"), nullptr);
  }
}

TEST_F(FixtureEngine, EventNames) {
  // Words are matched with their case. Resize has a class of its own but is no word for the Events
  // list, so it gives no value, just like an unknown or empty word.
  const std::pair<const char*, std::optional<base::EventClass>> cases[] = {
      {"Command", base::EventClass::Command},   {"MouseUp", base::EventClass::MouseUp},
      {"MouseDown", base::EventClass::MouseDown}, {"KeyUp", base::EventClass::KeyUp},
      {"KeyDown", base::EventClass::KeyDown},   {"MouseMove", base::EventClass::MouseMove},
      {"Drag", base::EventClass::Drag},         {"Drop", base::EventClass::Drop},
      {"QuickTip", base::EventClass::QuickTip}, {"Fokus", base::EventClass::Fokus},
      {"Timer", base::EventClass::Timer},       {"mousedown", std::nullopt},
      {"Resize", std::nullopt},                 {"", std::nullopt},
  };
  for (const auto& [word, eventClass] : cases) EXPECT_EQ(engine.EventType(word), eventClass) << word;
}

TEST(ControlEngine, TeardownDeletesInByteOrderAndFreesTheTypesState) {
  Log().clear();
  int destroyedBefore = enginetest::Probe::Destroyed();
  {
    engine::ControlEngine engine(enginetest::ProbeRegistry());
    // Created out of order on purpose. In byte order capitals come before small letters, and B_10
    // comes before B_2 because the character 1 is less than 2.
    for (const char* name : {"b", "B_2", "a", "A_x", "B_10"}) engine.FindOrCreate("Probe", name);
    // Drops the creation lines; the engine's destructor at the end of this block then writes the
    // delete lines.
    Log().clear();
  }
  EXPECT_EQ(Log(), (Lines{"A_x.Engine=delete", "B_10.Engine=delete", "B_2.Engine=delete",
                          "a.Engine=delete", "b.Engine=delete"}));
  // The counter runs on across tests, so only the difference of five counts.
  EXPECT_EQ(enginetest::Probe::Destroyed() - destroyedBefore, 5);
}

// Writes the repaired database when the retry box is shown, then answers OK.
class RepairingBox : public platform::MessageBoxResponder {
 public:
  // Installs itself as the responder and keeps the previous one, which the destructor puts back,
  // so boxes in later tests do not reach a dead object.
  explicit RepairingBox(const enginetest::ScratchFolder& folder) : folder_(folder) {
    previous_ = platform::SetMessageBoxResponder(this);
  }
  ~RepairingBox() override { platform::SetMessageBoxResponder(previous_); }
  // Runs while Load waits for the answer, so the file is already repaired when OK starts the next
  // read. Answering OK without the repair would bring the same box again.
  platform::BoxAnswer Show(const platform::MessageBoxRequest& request) override {
    shown.push_back(request.caption + "|" + request.text);
    folder_.Write("zrtdb.txt", "(Top\n(B_1\n.Typ = Button\n.Text = repaired\n)\n)\n");
    return platform::BoxAnswer::Ok;
  }
  Lines shown;

 private:
  // Held by reference: the folder must outlive the box, so it is declared first.
  const enginetest::ScratchFolder& folder_;
  platform::MessageBoxResponder* previous_;
};

TEST(ControlEngine, ReadErrorOffersARetryOfTheWholeLoad) {
  enginetest::ScratchFolder folder;
  // The line with .Width and no value is what the read rejects; the repaired version leaves it out
  // and changes Text, which shows which version was loaded in the end.
  folder.Write("zrtdb.txt", "(Top\n(B_1\n.Typ = Button\n.Text = old\n.Width =\n)\n)\n");
  engine::ControlEngine engine(enginetest::ProbeRegistry());
  RepairingBox box(folder);
  engine.Load();
  EXPECT_EQ(box.shown, Lines{"FATAL ERROR|Database Error"});
  EXPECT_EQ(engine.Get("Button", "B_1", "Text"), "repaired");
}

TEST(ControlEngine, CancelOnTheRetryBoxEndsTheProgram) {
  enginetest::ScratchFolder folder;
  folder.Write("zrtdb.txt", ".Typ = Button\n");  // Typ outside every section
  enginetest::ThrowingExit exit;
  platform::ScriptedMessageBox boxes;
  // OK reads the same faulty file again and so leads to the second box, where Cancel ends the
  // program.
  boxes.Answer(platform::BoxAnswer::Ok);
  boxes.Answer(platform::BoxAnswer::Cancel);
  engine::ControlEngine engine(enginetest::ProbeRegistry());
  EXPECT_THROW(engine.Load(), engine::ProgramEndRequested);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].caption, "FATAL ERROR");
  EXPECT_EQ(boxes.Shown()[1].buttons, platform::BoxButtons::OkCancel);
}

// Without a display the box answers no button: the load ends instead of retrying for ever.
TEST(ControlEngine, ARetryBoxThatGetsNoAnswerEndsTheProgram) {
  enginetest::ScratchFolder folder;
  folder.Write("zrtdb.txt", "(Top\n.Typ = Button\n)\n");
  enginetest::ThrowingExit exit;
  platform::ScriptedMessageBox boxes;  // nothing scripted: every box answers None
  engine::ControlEngine engine(enginetest::ProbeRegistry());
  try {
    engine.Load();
    ADD_FAILURE() << "the load went on";
  } catch (const engine::ProgramEndRequested& end) {
    EXPECT_EQ(end.exitCode, engine::kFatalExitCode);
  }
  // One box and no more shows that a missing answer is not taken for OK.
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST(ControlEngine, MissingDatabaseEndsTheProgram) {
  enginetest::ScratchFolder folder;
  enginetest::ThrowingExit exit;
  platform::ScriptedMessageBox boxes;
  engine::ControlEngine engine(enginetest::ProbeRegistry());
  EXPECT_THROW(engine.Load(), engine::ProgramEndRequested);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "cannot load file zrtdb.txt");
}

TEST(ControlEngine, PlusEntriesBelowAMissingTableHaveNoEffect) {
  enginetest::ScratchFolder folder;
  // This main database has no synchronize table. One that arrives later with an extra file is
  // stored, and the load succeeds, but the engine does not take it up.
  folder.Write("zrtdb.txt", "(Top\n(B_1\n.Typ = Button\n)\n)\n");
  folder.Write("plus.txt", "(Synchronize (Synchronize (Button (B_1 (State (on\n: B_2.State.x\n))))))\n");
  engine::ControlEngine engine(enginetest::ProbeRegistry());
  engine.Load();
  EXPECT_TRUE(engine.LoadFile("plus.txt"));
  EXPECT_EQ(engine.SynchronizeTable(), nullptr);
  Log().clear();
  engine.Set("Button", "B_1", "State", "on");
  EXPECT_EQ(Log(), (Lines{"B_1.Engine=new", "B_1.State=on"}));
}

}  // namespace
