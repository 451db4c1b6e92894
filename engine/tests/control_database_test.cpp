/*
 * Covers how the control database forms addresses and how it files typed sections into another
 * database. Init sets a section that stands in front of stored keys, and SetPrefix adds a shorter
 * way to address one control beneath it. CopyTypedSections then walks a parsed database and files
 * each section with a Typ under its type and name in a target database. Most tests compare a dump
 * of the leaves, which shows their order as well as their values.
 */
#include "engine/control_database.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using enginetest::Dump;
using enginetest::ParseInto;
using Lines = std::vector<std::string>;

TEST(ControlDatabase, FullKeyPutsTheSectionInFront) {
  // The dot is put in just when both parts are present, so neither an empty section nor an empty
  // address leaves a stray dot.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"Wavorette", "Szene.S_Main", "Wavorette.Szene.S_Main"},
      {"Wavorette", "", "Wavorette"},
      {"", "Szene.S_Main", "Szene.S_Main"},
      {"", "", ""},
  };
  for (const auto& [section, address, full] : cases) {
    engine::ControlDatabase database;
    database.Init("d", section);
    EXPECT_EQ(database.FullKey(address), full) << section << "/" << address;
  }
}

TEST(ControlDatabase, PrefixAppliesToGetSetAndChildrenButNotToFind) {
  engine::ControlDatabase database;
  database.Init("d", "S");
  database.SetPrefix("Button.B_Play");
  // The prefix is kept with its closing dot, ready to be put in front of an address; an empty
  // prefix stays empty and gets none.
  EXPECT_EQ(database.Prefix(), "Button.B_Play.");
  database.Set("Visible", "true");
  EXPECT_EQ(database.Get("Visible"), "true");
  EXPECT_EQ(database.GetAbsolute("Button.B_Play.Visible"), "true");
  // Find takes the address below the section as it stands. With the prefix set, "Visible" reaches
  // the value through Get but not through Find.
  EXPECT_EQ(database.Find("Visible"), nullptr);
  EXPECT_NE(database.Find("Button.B_Play.Visible"), nullptr);
  EXPECT_EQ(Dump(database), Lines{"S.Button.B_Play.Visible=true"});
  database.SetPrefix("");
  EXPECT_EQ(database.Prefix(), "");
  // Without the prefix the same word means S.Visible, which was not stored.
  EXPECT_EQ(database.Get("Visible"), "");
}

TEST(ControlDatabase, MissingAndEmptyValuesReadAlike) {
  engine::ControlDatabase database;
  database.Init("d", "");
  database.Set("a.b", "");
  EXPECT_EQ(database.Get("a.b"), "");
  // Get cannot tell an empty value from an absent one; code that needs the difference has to look
  // for the node with Find.
  EXPECT_EQ(database.Get("a.x"), "");
  EXPECT_EQ(database.Find(""), nullptr);  // an empty full address finds nothing
}

TEST(ControlDatabase, ChildrenIteratesInOrder) {
  engine::ControlDatabase database;
  database.Init("d", "S");
  ParseInto(database, "(Button (B_Play\n.Events.1 = MouseDown\n.Events.2 = Drag\n))");
  database.SetPrefix("Button.B_Play");
  Lines seen;
  // The full address of an entry includes the prefix but not the section "S", so it is the form
  // that GetAbsolute and Find take.
  for (auto it = database.Children("Events"); !it.AtEnd(); it.Next())
    seen.push_back(it.fullAddress + "=" + it.value + " (" + it.key + ")");
  EXPECT_EQ(seen, (Lines{"Button.B_Play.Events.1=MouseDown (1)", "Button.B_Play.Events.2=Drag (2)"}));
  // An absent list gives an iterator that is already at its end with empty fields, so a loop over
  // it needs no check beforehand.
  auto missing = database.Children("Nothing");
  EXPECT_TRUE(missing.AtEnd());
  EXPECT_EQ(missing.key, "");
  EXPECT_EQ(missing.fullAddress, "");
}

engine::ControlDatabase Konst(const std::string& text) {
  engine::ControlDatabase konst;
  // The parsed text lands below "Wavorette", the section from which CopyTypedSections reads.
  konst.Init("konst.db", "Wavorette");
  ParseInto(konst, text);
  return konst;
}

// The main database after filing the typed sections of konst, dumped.
Lines CopiedFrom(const engine::ControlDatabase& konst) {
  engine::ControlDatabase main;
  // The target has no section, so its dumped addresses begin with the type.
  main.Init("wavorette.db", "");
  konst.CopyTypedSections(main);
  return Dump(main);
}

TEST(ControlDatabase, CopyTypedSectionsFilesTheWorkedExample) {
  auto konst = Konst(
      "(Szene\n(S_Main\n.Typ = Szene\n(B_Play\n.Typ = Button\n.Visible = true\n"
      ": B_Stop.Visible.false\n)\n)\n)\n");
  // A section is filed as its Typ followed by its own name. B_Play therefore appears twice: inside
  // S_Main, which is copied with everything below it, and again as Button.B_Play.
  EXPECT_EQ(CopiedFrom(konst), (Lines{"Szene.S_Main.Typ=Szene", "Szene.S_Main.B_Play.Typ=Button",
                               "Szene.S_Main.B_Play.Visible=true",
                               "Szene.S_Main.B_Play.00000001=B_Stop.Visible.false",
                               "Button.B_Play.Typ=Button", "Button.B_Play.Visible=true",
                               "Button.B_Play.00000001=B_Stop.Visible.false"}));
}

TEST(ControlDatabase, CopyTypedSectionsKeepsTreeOrderAndCopiesOnlyLeaves) {
  // A typed section whose Typ stands after a nested list; the list node's own value is lost.
  auto konst = Konst(
      "(Controls\n(B_A\n.List = ignored\n.List.x = 1\n.Width = 5\n.Typ = Button\n)\n"
      "(Loose\n.Width = 9\n)\n)\n");
  // The enclosing name Controls does not appear in the target, because the type takes its place.
  // Loose has no Typ and is not filed at all. Typ stands last in the source and stays last here,
  // so the copy follows the order of the text.
  EXPECT_EQ(CopiedFrom(konst), (Lines{"Button.B_A.List.x=1", "Button.B_A.Width=5", "Button.B_A.Typ=Button"}));
}

TEST(ControlDatabase, TypOutsideASectionOrInATopLevelOneIsAReadError) {
  // In the first text Typ stands directly below Wavorette, in the second it is inside Top, a
  // section of the outermost level. A typed section needs one more section around it, as S_Main
  // has in the worked example.
  for (const char* text : {".Typ = Button\n", "(Top\n.Typ = Button\n)\n"}) {
    EXPECT_THROW(CopiedFrom(Konst(text)), engine::DatabaseReadError) << text;
  }
}

TEST(ControlDatabase, CopyFromADatabaseWithoutItsSectionCopiesNothing) {
  engine::ControlDatabase empty;
  // Init names the section but creates no node for it, so the copy finds nothing to walk and
  // returns without an error.
  empty.Init("konst.db", "Wavorette");
  EXPECT_TRUE(CopiedFrom(empty).empty());
}

}  // namespace
