/*
 * Pins down the text format from which the control databases are filled. The reader goes through
 * the text word by word: an opening parenthesis starts a section, a dot an attribute, a colon an
 * unnamed item, and the value is the rest of the line. Values beginning with a dollar sign are
 * looked up in a table of texts, which the file reader loads from texte.txt. A bad line either
 * throws a read error that callers can catch or shows a message box and ends the program,
 * depending on what is wrong.
 */
#include "engine/database_reader.h"

#include <gtest/gtest.h>

#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace {

using enginetest::Dump;
using enginetest::ParseInto;
using Lines = std::vector<std::string>;

// The name is printed when a case fails; stored lists the expected leaves in the order of the
// text.
struct ReadCase {
  const char* name;
  std::string text;
  Lines stored;
};

engine::ControlDatabase Database(const std::string& section = "") {
  engine::ControlDatabase database;
  database.Init("test.db", section);
  return database;
}

TEST(DatabaseReader, WorkedExampleWithSection) {
  auto database = Database("Wavorette");
  ParseInto(database,
            "(Szene\n(S_Main\n.Typ = Szene\n(B_Play\n.Typ = Button\n.Visible = true\n"
            ": B_Stop.Visible.false\n)\n)\n)\n");
  // The section given to Init stands in front of each address, and the item line becomes a child
  // keyed 00000001.
  EXPECT_EQ(Dump(database), (Lines{"Wavorette.Szene.S_Main.Typ=Szene",
                                   "Wavorette.Szene.S_Main.B_Play.Typ=Button",
                                   "Wavorette.Szene.S_Main.B_Play.Visible=true",
                                   "Wavorette.Szene.S_Main.B_Play.00000001=B_Stop.Visible.false"}));
}

TEST(DatabaseReader, FormatRules) {
  // Some rules follow from reading words between white space. In "(B_Play)" the parenthesis is
  // glued on and becomes part of the name, so the section stays open until the next line with a
  // free ")". After the equals sign one character is dropped and the rest of the line is kept as
  // it is: two blanks leave one, and a single blank leaves an empty value. Sections still open at
  // the end of the text are accepted.
  const ReadCase cases[] = {
      {"comments and free text store nothing", "# a comment ( . :\nfree text here\n\t\n", {}},
      {"attribute in nested sections", "(Window (W_Main\n.Caption = Hello\n", {"Window.W_Main.Caption=Hello"}},
      {"dotted attribute word", "(Button (B_Play\n.Text.Font.Name = Tahoma\n))",
       {"Button.B_Play.Text.Font.Name=Tahoma"}},
      {"one blank is dropped, more stay", ".Caption =  Hello\n", {"Caption= Hello"}},
      {"equals sign on a later line", ".Caption\n=\tHello\n", {"Caption=Hello"}},
      {"rest of one character is the empty value", ".Caption = \n", {"Caption="}},
      {"hash after a value is part of it", ".Visible = true # shown\n", {"Visible=true # shown"}},
      {"special characters in a value", ".F = a(b).c:d)\n", {"F=a(b).c:d)"}},
      {"CR LF line ends leave no CR", "(A\r\n.V = x\r\n: y\r\n)\r\n", {"A.V=x", "A.00000001=y"}},
      {"lone CR line ends", "(A\r.V = x\r)\r", {"A.V=x"}},
      {"value line without a line end", ".V = last", {"V=last"}},
      {"later value replaces", ".V = 1\n.V = 2\n", {"V=2"}},
      {"section word keeps a glued paren", "(B_Play)\n.V = 1\n)\n.W = 2\n", {"B_Play).V=1", "W=2"}},
      {"unbalanced close is ignored", ")\n)\n.V = 1\n(A\n.W = 2\n)\n)\n", {"V=1", "A.W=2"}},
      {"item with a blank only is empty", "(A\n: \n)", {"A.00000001="}},
      {"items are not replaced from texts", "(A\n: $TITLE\n)", {"A.00000001=$TITLE"}},
      {"items number per section", "(A\n: 1\n: 2\n: 3\n)\n(B\n: 4\n)",
       {"A.00000001=1", "A.00000002=2", "A.00000003=3", "B.00000001=4"}},
      // A nested section's items go on from the count before it; the enclosing section's
      // items after it go on after their own instead of replacing x.
      {"items after a nested section keep their own count", "(A\n: x\n(B\n: y\n)\n: z\n)",
       {"A.00000001=x", "A.B.00000002=y", "A.00000002=z"}},
      {"a nested section after a closed one starts again",
       "(A\n: x\n: x2\n(B\n: y\n)\n(C\n: w\n)\n: z\n)",
       {"A.00000001=x", "A.00000002=x2", "A.B.00000003=y", "A.C.00000001=w", "A.00000003=z"}},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh database, because leaves of the case before would show up in the
    // dump.
    auto database = Database();
    ParseInto(database, c.text);
    EXPECT_EQ(Dump(database), c.stored) << c.name;
  }
}

TEST(DatabaseReader, DollarValuesComeFromTheTextsTable) {
  auto database = Database();
  // The key is looked up with its dollar sign. Attribute values alone are replaced; the table
  // above shows an item keeping "$TITLE" as text.
  ParseInto(database, ".Caption = $TITLE\n", {{"$TITLE", "Main window"}});
  EXPECT_EQ(Dump(database), Lines{"Caption=Main window"});
}

TEST(DatabaseReader, ALineEndingAtItsMarkIsAReadErrorAndKeepsWhatWasStored) {
  // Nothing at all follows the mark here, not even the blank that would stand for an empty value
  // as in ".Caption = ". Reading stops at that line: A stays stored and C is not reached, so after
  // the exception the database is partly filled.
  const char* texts[] = {".A = 1\n.B =\n.C = 3\n", ".A = 1\n:\n.C = 3\n", ".A = 1\n.B =", ".A = 1\n:"};
  for (const char* text : texts) {
    auto database = Database();
    EXPECT_THROW(ParseInto(database, text), engine::DatabaseReadError) << text;
    EXPECT_EQ(Dump(database), Lines{"A=1"}) << text;
  }
}

struct FatalCase {
  const char* text;
  std::string caption;
  std::string message;
};

TEST(DatabaseReader, MissingEqualsOrTextEndsTheProgramWithItsMessage) {
  // The caption shows the word found where the equals sign was expected. In the first text
  // "Caption=Hello" is one word for lack of blanks, so the reader meets ".Next" instead. In the
  // third the text ends and the word is empty. The last is well-formed, but its key is not in the
  // empty texts table.
  const FatalCase cases[] = {
      {".Caption=Hello\n.Next = 1\n", "test.txt in line : \n.Next", "database error "},
      {".Caption : Hello\n", "test.txt in line : \n:", "database error "},
      {".Caption", "test.txt in line : \n", "database error "},
      {".Caption = $TITLE\n", "locale text missing", "$TITLE"},
  };
  for (const auto& c : cases) {
    enginetest::ThrowingExit exit;
    // Made anew for each case, so that the count of one box below refers to this text alone.
    platform::ScriptedMessageBox boxes;
    auto database = Database();
    try {
      ParseInto(database, c.text);
      // Reached just when parsing returns normally, which would otherwise let the case pass
      // without a check of the exit code.
      ADD_FAILURE() << "the program went on after " << c.text;
    } catch (const engine::ProgramEndRequested& end) {
      EXPECT_NE(end.exitCode, 0) << c.text;
    }
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.text;
    EXPECT_EQ(boxes.Shown()[0].caption, c.caption) << c.text;
    EXPECT_EQ(boxes.Shown()[0].text, c.message) << c.text;
  }
}

TEST(DatabaseReader, FileThatCannotBeOpenedEndsTheProgram) {
  enginetest::ScratchFolder folder;
  enginetest::ThrowingExit exit;
  platform::ScriptedMessageBox boxes;
  // The constructor already opens the file, so the program ends before there is a reader to call
  // Parse on.
  EXPECT_THROW(engine::DatabaseReader reader("zrtdb.txt"), engine::ProgramEndRequested);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "database error");
  EXPECT_EQ(boxes.Shown()[0].text, "cannot load file zrtdb.txt");
}

TEST(DatabaseReader, FileReaderReadsTextsFromTheCurrentFolder) {
  enginetest::ScratchFolder folder;
  folder.Write("db.txt", "(T_Texte\r\n.Hello = $HELLO\r\n)\r\n");
  folder.Write("texte.txt", "$HELLO\r\nHello, world\r\n");
  // Both files have to be in place by now, since the reader finds texte.txt by itself in the
  // current folder. The stored text shows that the CR is removed from the line ends of both.
  engine::DatabaseReader reader("db.txt");
  auto database = Database();
  reader.Parse(database);
  EXPECT_EQ(Dump(database), Lines{"T_Texte.Hello=Hello, world"});
}

TEST(DatabaseReader, TextsFilePairs) {
  enginetest::ScratchFolder folder;
  // A line beginning with a dollar sign is a key and the next line is its text, whatever it
  // contains. In "$A, $B, beta" the line $B is used up as a text, so beta has no key and is
  // skipped. A key followed by an empty line gets an empty text, while a key with no line after it
  // gives no pair.
  const std::pair<const char*, engine::TextsTable> cases[] = {
      {"$A\nalpha\n$B\nbeta\n", {{"$A", "alpha"}, {"$B", "beta"}}},
      {"skipped\n$A\nalpha\nskipped too\n", {{"$A", "alpha"}}},
      {"$A\n$B\nbeta\n", {{"$A", "$B"}}},               // a key line is the text of the key before
      {"$A\n1\n$A\n2\n", {{"$A", "2"}}},                // a later pair replaces
      {"$A \r\n text \r\n", {{"$A ", " text "}}},       // nothing trimmed but the CR
      {"$A\n\n", {{"$A", ""}}},
      {"$A\nlast line without end", {{"$A", "last line without end"}}},
      {"$A\n", {}},
  };
  for (const auto& [text, expected] : cases) {
    folder.Write("texte.txt", text);
    EXPECT_EQ(engine::DatabaseReader::LoadTexts(), expected) << text;
  }
  std::filesystem::remove("texte.txt");
  // An absent texts file gives an empty table and no error, whereas an absent database file ends
  // the program. The trouble shows later, when a value asks for a text.
  EXPECT_TRUE(engine::DatabaseReader::LoadTexts().empty());
}

}  // namespace
