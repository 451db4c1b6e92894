// References, queries, item lists and the item requests between controls.
#include <gtest/gtest.h>

#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace {

using enginetest::Log;
using engine::Control;
using Lines = std::vector<std::string>;

// The fixture files four sections in the main database but brings just Button.B_Play to life. The
// other controls exist as text until a reference or a test creates them, which lets the tests tell
// a filed section from a live control.
class Calls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log outlives a single test, so entries of the test before must go first.
    Log().clear();
    enginetest::ParseInto(engine.MainDatabase(), R"(
(Button (B_Play
.Function = PlayerCommand.PC_PlayerCommand.Burn
.Functionvalue = C_X
(Items
: SPV_LEFT.Text.a.b
: Button.B_New.State.Passiv
)
))
(Probe (SPV_LEFT
.Text = start
))
(Probe (C_Outer
.Function = Probe.C_Inner.Call
.Functionvalue = go
))
(Probe (C_Inner
.Function = Probe.C_Outer.Note
.Functionvalue = back
))
)");
    play = &engine.FindOrCreate("Button", "B_Play");
    // Creating B_Play writes to the log as well. Emptying it again lets each test compare the
    // whole log with nothing but its own actions.
    Log().clear();
  }

  // Declared before the engine, so it is constructed first and destroyed last, and a box raised
  // while the engine is being built or torn down still meets the scripted one.
  platform::ScriptedMessageBox boxes;
  engine::ControlEngine engine{enginetest::ProbeRegistry()};
  Control* play = nullptr;
};

TEST_F(Calls, ParsingReferences) {
  struct Case {
    std::string text;
    bool typed;
    std::string type, name, attribute;
  };
  // The first two dots split a typed reference and later dots stay in the attribute, so
  // "Animation.A_WaveVisual.Visible.x" gives the attribute "Visible.x". Two dots are enough: ".."
  // counts as typed with three empty parts, while "SPV_LEFT.Move" has one dot and is refused.
  const Case cases[] = {
      {"PlayerCommand.PC_PlayerCommand.Burn", true, "PlayerCommand", "PC_PlayerCommand", "Burn"},
      {"Animation.A_WaveVisual.Visible.x", true, "Animation", "A_WaveVisual", "Visible.x"},
      {"..", true, "", "", ""},
      {"SPV_LEFT.Move", false, "", "", ""},
  };
  for (const auto& c : cases) {
    std::string type, name, attribute;
    EXPECT_EQ(Control::ParseTypeNameAttribute(c.text, type, name, attribute), c.typed) << c.text;
    // The output strings are compared just for accepted texts; the test promises nothing about
    // them after a refusal.
    if (c.typed) {
      EXPECT_EQ(type + "|" + name + "|" + attribute, c.type + "|" + c.name + "|" + c.attribute);
    }
  }
  std::string name, attribute;
  EXPECT_TRUE(Control::ParseNameAttribute("SPV_LEFT.Move", name, attribute));
  EXPECT_EQ(name + "|" + attribute, "SPV_LEFT|Move");
  // Without a dot the result is false, yet both outputs are written: the whole text becomes the
  // name, and the attribute, which still held "Move" from the call above, is emptied.
  EXPECT_FALSE(Control::ParseNameAttribute("SPV_LEFT", name, attribute));
  EXPECT_EQ(name + "|" + attribute, "SPV_LEFT|");
}

TEST_F(Calls, TypedReferenceCreatesTheTargetAndStoresNothing) {
  // CallFunction takes the reference from .Function and the value from .Functionvalue. The player
  // command does not live yet, so the log shows its creation first and then the delivery of C_X
  // with B_Play as the caller.
  EXPECT_TRUE(play->CallFunction());
  EXPECT_EQ(Log(), (Lines{"PC_PlayerCommand.Engine=new",
                          "PC_PlayerCommand.Burn=C_X <- Button.B_Play"}));
  // The value goes to the handler without being filed in the database, and the caller attributes
  // are empty again once the call is over.
  EXPECT_EQ(engine.Get("PlayerCommand", "PC_PlayerCommand", "Burn"), "");
  EXPECT_EQ(engine.Get("PlayerCommand", "PC_PlayerCommand", "Caller.Typ"), "");
  EXPECT_EQ(engine.Get("PlayerCommand", "PC_PlayerCommand", "Caller.Name"), "");
}

TEST_F(Calls, NameReferenceReachesOnlyLiveControlsThroughTheEngine) {
  // A reference with one dot names no type, so there is nothing to create the control from. The
  // section Probe.SPV_LEFT is on file, but that does not make it live, and the call fails without
  // a trace.
  EXPECT_FALSE(play->CallReference("SPV_LEFT.Move", "12"));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(engine.Find("SPV_LEFT"), nullptr);
  engine.FindOrCreate("Probe", "SPV_LEFT");
  Log().clear();
  EXPECT_TRUE(play->CallReference("SPV_LEFT.Move", "12"));
  EXPECT_EQ(Log(), Lines{"SPV_LEFT.Move=12 <- Button.B_Play"});
  // Here the value is stored, unlike with the typed reference in the test above. Code that moves
  // from one form to the other changes what a later Get returns.
  EXPECT_EQ(engine.Get("Probe", "SPV_LEFT", "Move"), "12");
}

TEST_F(Calls, EmptyReferenceOrValueCallsNothing) {
  EXPECT_FALSE(play->CallReference("", "x"));
  EXPECT_FALSE(play->CallReference("PlayerCommand.PC_PlayerCommand.Burn", ""));
  // An empty value stops the call even though .Function still holds a complete reference.
  play->Set("Functionvalue", "");
  EXPECT_FALSE(play->CallFunction());
  // The refusal comes before the target is looked up or created, so a call without effect leaves
  // no new control behind.
  EXPECT_EQ(engine.Find("PC_PlayerCommand"), nullptr);
}

TEST_F(Calls, ReferenceWithoutADotSetsOnlyTheCallerAttributes) {
  Control& left = engine.FindOrCreate("Probe", "SPV_LEFT");
  Log().clear();
  EXPECT_TRUE(play->CallReference("SPV_LEFT", "v"));
  EXPECT_TRUE(Log().empty());
  // The node exists although its value is empty. That proves the caller was written and then
  // reset, since a mere Get would read "" for an absent node too.
  ASSERT_NE(left.section->FindAddress("Caller.Typ"), nullptr);
  EXPECT_EQ(left.GetPath("Caller.Typ"), "");
}

TEST_F(Calls, NestedCallKeepsTheOuterCallersIdentity) {
  engine.FindOrCreate("Probe", "C_Outer");
  Log().clear();
  // B_Play calls C_Outer, whose own .Function calls C_Inner, whose .Function calls back into
  // C_Outer. During Note the caller of C_Outer is C_Inner, yet after its own call C_Outer sees
  // Button.B_Play again. The previous caller therefore has to be put back after a nested call;
  // merely emptying the attributes would lose it.
  EXPECT_TRUE(play->CallReference("Probe.C_Outer.Call", "start"));
  EXPECT_EQ(Log(), (Lines{"C_Outer.Call=start <- Button.B_Play", "C_Inner.Engine=new",
                          "C_Inner.Call=go <- Probe.C_Outer", "C_Outer.Note=back <- Probe.C_Inner",
                          "C_Inner after call <- Probe.C_Outer",
                          "C_Outer after call <- Button.B_Play"}));
  EXPECT_EQ(engine.Get("Probe", "C_Outer", "Caller.Name"), "");
}

TEST_F(Calls, QueriesAnswerInTheQueriedAttribute) {
  // The probe answers by reversing the value in the attribute it was asked through, so "abc" comes
  // back as "cba". An empty type or attribute answers with an empty string, as does an empty
  // value.
  EXPECT_EQ(play->Query("Probe", "P_Q", "Ask", "abc"), "cba");
  EXPECT_EQ(play->Query("Probe", "P_Q", "Ask", ""), "");
  EXPECT_EQ(engine.Get("Probe", "P_Q", "Caller.Typ"), "");
  EXPECT_EQ(play->Query("", "P_Q", "Ask", "abc"), "");
  EXPECT_EQ(play->Query("Probe", "P_Q", "", "abc"), "");
  // This works because the typed queries above have already brought P_Q to life; a query by name
  // does not create its target.
  EXPECT_EQ(play->QueryByName("P_Q", "Ask", "xy"), "yx");
}

TEST_F(Calls, QueryByNameOfANameThatDoesNotLiveAnswersEmpty) {
  size_t live = engine.LiveCount();
  EXPECT_EQ(play->QueryByName("C_Nobody", "Ask", "abc"), "");
  EXPECT_EQ(engine.LiveCount(), live);
  EXPECT_EQ(engine.Find("C_Nobody"), nullptr);
}

TEST_F(Calls, ItemListRunsAssignmentsWithoutStoring) {
  engine.FindOrCreate("Probe", "SPV_LEFT");
  Log().clear();
  // The list holds both forms of an item, Name.Attribute.Value and Type.Name.Attribute.Value. Dots
  // after the attribute belong to the value, so the first item assigns "a.b". The second creates
  // B_New before assigning to it. The log lines carry no caller, unlike those of CallReference.
  EXPECT_TRUE(play->ExecuteList("Items"));
  EXPECT_EQ(Log(), (Lines{"SPV_LEFT.Text=a.b", "B_New.Engine=new", "B_New.State=Passiv"}));
  // The section still has the text it was filed with, so the assignment reached the handler alone.
  EXPECT_EQ(engine.Get("Probe", "SPV_LEFT", "Text"), "start");
  EXPECT_EQ(engine.Find("B_New")->type, "Button");
}

TEST_F(Calls, UnregisteredTypeInAReferenceEndsTheProgram) {
  // Turns the end of the program into an exception that the test can catch; without it the test
  // process itself would end.
  enginetest::ThrowingExit exit;
  EXPECT_THROW(play->CallReference("Nope.N_1.Go", "1"), engine::ProgramEndRequested);
  EXPECT_EQ(boxes.Shown().back().text, "class type < Nope > ist not registered");
}

// The player command with its rules, two sources answering the item protocol, a drag control.
class ItemRequests : public ::testing::Test {
 protected:
  // Copy lists its permitted sources by name while Play lets all in. C_ArchivLister counts three
  // answers but has no Path.1, which gives the item tests a hole to skip. C_ExplorerLister has
  // both a Path and a Name, so a test can see which of the two was asked for.
  void SetUp() override {
    Log().clear();
    enginetest::ParseInto(engine.MainDatabase(), R"(
(PlayerCommand (PC_PlayerCommand
.DragDrop.Play.Allow = all
.DragDrop.Play.Attribute.Default = Path
.DragDrop.Play.Attribute.C_ExplorerLister = Name
(DragDrop (Copy (Allow
: C_ArchivLister
)))
.DragDrop.Copy.Attribute.Default = Path
))
(Lister (C_ArchivLister
.Answers.Count = 3
.Answers.Path.0 = /music/a.mp3
.Answers.Path.2 = /music/c.mp3
))
(Lister (C_ExplorerLister
.Answers.Count = 1
.Answers.Path.0 = /home/x.mp3
.Answers.Name.0 = x.mp3
))
(DragDrop (DND_1
.Source.Name = C_ArchivLister
.Source.Typ = ArchivLister
.Target.Name = C_Playlist
.Target.Typ = PlaylistFileLister
))
)");
    command = &engine.FindOrCreate("PlayerCommand", "PC_PlayerCommand");
    for (const char* name : {"C_ArchivLister", "C_ExplorerLister"}) engine.FindOrCreate("Lister", name);
    engine.FindOrCreate("DragDrop", "DND_1");
    Log().clear();
  }
  std::string Fields() const {
    return command->sourceType + "." + command->sourceName + " -> " + command->targetType + "." +
           command->targetName;
  }

  platform::ScriptedMessageBox boxes;
  engine::ControlEngine engine{enginetest::ProbeRegistry()};
  Control* command = nullptr;
};

TEST_F(ItemRequests, SourceResolution) {
  struct Case {
    std::string value, command;
    bool allowed;
    std::string fields;
  };
  // The cases share one command control, so they also show that the four fields are rewritten at
  // each call: the target set by DND_1 is gone in the next case, and "nothing" empties the source.
  // The fields are filled even when the answer is a refusal. DND_1 is replaced by the source and
  // target it carries, with the types written there. "nothing" passes for Play because "all" asks
  // for no known source.
  const Case cases[] = {
      {"DND_1", "Copy", true, "ArchivLister.C_ArchivLister -> PlaylistFileLister.C_Playlist"},
      {"Lister.C_ExplorerLister", "Copy", false, "Lister.C_ExplorerLister -> ."},
      {"C_ArchivLister", "Copy", true, "Lister.C_ArchivLister -> ."},
      {"C_ExplorerLister", "Copy", false, "Lister.C_ExplorerLister -> ."},
      {"nothing", "Play", true, ". -> ."},
      {"nothing", "Copy", false, ". -> ."},
      {"C_ArchivLister", "Delete", false, "Lister.C_ArchivLister -> ."},  // no rule
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command->ResolveSource(c.value, c.command), c.allowed) << c.value << " " << c.command;
    EXPECT_EQ(Fields(), c.fields) << c.value << " " << c.command;
  }
}

TEST_F(ItemRequests, CallerIdentityWinsOverTheValue) {
  // Each lister passes the name of the other as the value. The verdict follows the caller:
  // C_ArchivLister is allowed although its value names a source that the Copy list does not
  // contain.
  engine.Find("C_ArchivLister")->CallReference("PlayerCommand.PC_PlayerCommand.Copy", "C_ExplorerLister");
  engine.Find("C_ExplorerLister")->CallReference("PlayerCommand.PC_PlayerCommand.Copy", "C_ArchivLister");
  EXPECT_EQ(Log(), (Lines{"PC_PlayerCommand Copy from Lister.C_ArchivLister allowed",
                          "PC_PlayerCommand Copy from Lister.C_ExplorerLister refused"}));
}

TEST_F(ItemRequests, ItemsAreAskedOneByOneAndEmptyAnswersLeftOut) {
  // The command first asks the source for "Count" through its DragDrop attribute, then for Path.0
  // to Path.2, the attribute coming from the Default rule. Path.1 is answered empty and left out,
  // so three requests give two items.
  EXPECT_EQ(command->GetDragItems("C_ArchivLister", "Copy"), (Lines{"/music/a.mp3", "/music/c.mp3"}));
  EXPECT_EQ(Log(), (Lines{"C_ArchivLister.DragDrop=Count <- PlayerCommand.PC_PlayerCommand",
                          "C_ArchivLister.DragDrop=Path.0 <- PlayerCommand.PC_PlayerCommand",
                          "C_ArchivLister.DragDrop=Path.1 <- PlayerCommand.PC_PlayerCommand",
                          "C_ArchivLister.DragDrop=Path.2 <- PlayerCommand.PC_PlayerCommand"}));
  // This source may not Copy, so the result is empty although it has a Path to offer.
  EXPECT_TRUE(command->GetDragItems("C_ExplorerLister", "Copy").empty());
  EXPECT_EQ(command->GetDragItems("DND_1", "Copy"), (Lines{"/music/a.mp3", "/music/c.mp3"}));
  // A source with its own attribute rule is asked for that attribute.
  EXPECT_EQ(command->GetDragItems("C_ExplorerLister", "Play"), Lines{"x.mp3"});
  // The rule for C_ExplorerLister does not touch other sources, which fall back to Default and are
  // asked for Path.
  EXPECT_EQ(command->GetDragItems("C_ArchivLister", "Play"), (Lines{"/music/a.mp3", "/music/c.mp3"}));
}

TEST_F(ItemRequests, SourcesThatDoNotLiveOrCountNothingGiveNoItems) {
  size_t live = engine.LiveCount();
  // Play allows all sources, so the empty result comes from the control not being live. Although
  // the value names a type, it is not created, in contrast to a typed CallReference.
  EXPECT_TRUE(command->GetDragItems("Lister.C_Gone", "Play").empty());
  EXPECT_EQ(engine.LiveCount(), live);
  // A count that is no number is taken as zero, so the answers still on file under index 0 are not
  // fetched.
  engine.Find("C_ExplorerLister")->SetPath("Answers.Count", "many");
  EXPECT_TRUE(command->GetDragItems("C_ExplorerLister", "Play").empty());
}

}  // namespace
