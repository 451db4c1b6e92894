// Message texts: the typed formatter, the lookups in the texts control and the boxes.
#include "engine/texte.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/window_proc.h"
#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace {

using engine::TextArgument;
using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxIcon;

// Taking the arguments by value keeps them alive for the whole call and lets a test write a braced
// list of mixed types.
std::string Format(const std::string& format, std::vector<TextArgument> arguments) {
  return engine::FormatMessageText(format, arguments);
}

// A missing argument gives the empty text, not a zero: "%s and %d" with just "x" ends after "and
// ".
TEST(MessageFormat, FillsConversionsInOrderWithTypedArguments) {
  struct Case {
    std::string format;
    std::vector<TextArgument> arguments;
    std::string expected;
  };
  // The conversion decides how an argument is read: -1 under %u becomes 4294967295 (2^32 - 1), 2
  // under %.1f becomes 2.0, and "xyz" under %c gives its first character. A text under %d is read
  // as far as its leading digits go, so "12abc" is 12 and "none" is 0.
  const Case cases[] = {
      {"%d files", {10}, "10 files"},
      {"%s in %s", {"a.mp3", std::string("Archiv")}, "a.mp3 in Archiv"},
      {"%u / %x / %X", {7u, 255, 255}, "7 / ff / FF"},
      {"%u", {-1}, "4294967295"},
      {"%.2f MB", {3.14159}, "3.14 MB"},
      {"%.1f", {2}, "2.0"},
      {"%02d:%02d", {3, 7}, "03:07"},
      {"[%5d|%-4s|%.3s]", {42, "ab", "abcdef"}, "[   42|ab  |abc]"},
      {"%ld %lu %i", {7, 8u, 9}, "7 8 9"},
      {"%c%c", {65, "xyz"}, "Ax"},
      {"100%%", {}, "100%"},
      // Arguments are converted to what the conversion asks for.
      {"%s items", {12}, "12 items"},
      {"%d", {"12abc"}, "12"},
      {"%d", {"none"}, "0"},
      // Too few arguments: the missing ones give the empty text.
      {"%s and %d", {"x"}, "x and "},
      {"%s%s%s", {}, ""},
      // Conversions this formatter does not take are copied, consuming no argument.
      {"%n%p %s", {"kept"}, "%n%p kept"},
      {"ends in %", {1}, "ends in %"},
      {"no conversions", {1, "two"}, "no conversions"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.arguments), c.expected) << c.format;
}

TEST(MessageFormat, IsBoundedWithoutCuttingACharacter) {
  EXPECT_EQ(Format("%s", {std::string(5000, 'a')}).size(), engine::kFormattedTextLimit);
  // Padding counts towards the limit as well, so a huge width in the format cannot make the result
  // longer than a long argument could.
  EXPECT_EQ(Format("%99999d", {1}).size(), engine::kFormattedTextLimit);
  // Of the 800 conversions the first two find an argument and the other 798 add nothing, so six
  // characters remain.
  std::string repeated;
  for (int i = 0; i < 800; ++i) repeated += "%s";
  EXPECT_EQ(Format(repeated, {"abc", "abc"}), "abcabc");

  std::string wide;
  for (int i = 0; i < 2000; ++i) wide += "\xC3\xA9";  // two bytes each
  std::string cut = Format("%s", {wide});
  // The limit falls in the middle of a two-byte character, which is then dropped whole, hence one
  // byte less. This holds for an odd limit below 4000; with an even one the result would fill it
  // exactly.
  EXPECT_EQ(cut.size(), engine::kFormattedTextLimit - 1);
  EXPECT_EQ(cut.substr(cut.size() - 2), "\xC3\xA9");
}

// Formats come from data: whatever they hold, the formatter stays in bounds and never misreads an
// argument (run under the sanitizers this also shows reads past a buffer).
TEST(MessageFormat, RandomFormatsStayBounded) {
  // The repeated percent sign makes conversions frequent. The two bytes of the last character are
  // drawn separately, so formats with half a character occur too.
  static const char kAlphabet[] = "%%%%-+ #0123456789.*hlLqjzsdiuxXcofeEgGnp%% ab\xC3\xA9";
  // The fixed seed repeats the same formats on each run, so a failure can be reproduced.
  std::mt19937 random(20261217);
  std::uniform_int_distribution<int> length(0, 300);
  // Both ends of the distribution are included and sizeof counts the closing null, so the last
  // character has the index sizeof - 2.
  std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
  // The long text and 2.5e300, which has 301 digits under %f, press against the limit from two
  // sides.
  const std::vector<TextArgument> arguments = {"text", -7, 4000000000u, 2.5e300, std::string(3000, 'x')};
  for (int round = 0; round < 3000; ++round) {
    std::string format(length(random), '\0');
    for (char& c : format) c = kAlphabet[pick(random)];
    // The count runs through 0 to 5 again and again: round 5 passes all five arguments, round 6
    // none. Formats therefore often ask for more than they are given.
    size_t count = static_cast<size_t>(round) % (arguments.size() + 1);
    std::string out = engine::FormatMessageText(
        format, engine::TextArguments(arguments.data(), count));
    ASSERT_LE(out.size(), engine::kFormattedTextLimit) << format;
  }
}

// Two texts controls share the key OnlyText with different texts, so a lookup that ignored the
// control's name would be noticed.
class Texts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The type must be registered before the first lookup, because that lookup creates the control
    // by its type name.
    engine::Texte::Register(registry);
    enginetest::ParseInto(engine.MainDatabase(), R"(
(Texte (T_Texte
(CDWriteError11
.Type = Error
.Header = Writing the CD
.Text = The writer reported error %d.
)
(DeletePlaylist
.Type = Question
.Header = Playlist
.Text = Save the playlist "%s"?
)
(OnlyText
.Text = plain
)
(Tip
.Type = warning
.Text = lower-case type word
)
))
(Texte (T_Other
(OnlyText
.Text = other %s
)
))
)");
  }

  // Declared before the engine that is built on it: members are destroyed in reverse order, so the
  // registry outlives the engine.
  engine::ClassRegistry registry;
  engine::ControlEngine engine{registry};
  platform::ScriptedMessageBox boxes;
};

TEST_F(Texts, LookupsCreateTheTextsControlAndReadItsKeys) {
  // Parsing alone creates no control; the first lookup below does.
  EXPECT_EQ(engine.Find("T_Texte"), nullptr);
  EXPECT_EQ(engine::GetTextType(engine, "T_Texte", "CDWriteError11"), "Error");
  ASSERT_NE(engine.Find("T_Texte"), nullptr);
  EXPECT_EQ(engine.Find("T_Texte")->type, "Texte");
  EXPECT_EQ(engine::GetTextHeader(engine, "T_Texte", "DeletePlaylist"), "Playlist");
  EXPECT_EQ(engine::FormatText(engine, "T_Texte", "DeletePlaylist", "Party"),
            "Save the playlist \"Party\"?");
  EXPECT_EQ(engine::FormatText(engine, "T_Other", "OnlyText", 3), "other 3");
  // A plain lookup of an unknown key gives the empty text, unlike ShowTextMessage, which puts a
  // notice into the box.
  EXPECT_EQ(engine::FormatText(engine, "T_Texte", "Unknown"), "");
  EXPECT_EQ(engine::GetTextHeader(engine, "T_Texte", "OnlyText"), "");
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Texts, ATextMessageResolvesIconCaptionTextAndResult) {
  // The answer is queued before the call, since the box returns it at once. Ok comes back as 1.
  boxes.Answer(BoxAnswer::Ok);
  EXPECT_EQ(engine::ShowTextMessage(engine, "CDWriteError11", 0, 10), 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const platform::MessageBoxRequest& box = boxes.Shown()[0];
  EXPECT_EQ(box.icon, BoxIcon::Error);
  EXPECT_EQ(box.caption, "Writing the CD");
  EXPECT_EQ(box.text, "The writer reported error 10.");
  EXPECT_EQ(box.buttons, BoxButtons::Ok);
}

TEST_F(Texts, AKeyWithoutTextShowsThatItIsMissing) {
  EXPECT_EQ(engine::ShowTextMessage(engine, "NotWorking", 0), 0);  // no answer given
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].icon, BoxIcon::Information);
  EXPECT_EQ(boxes.Shown()[0].caption, "");
  EXPECT_EQ(boxes.Shown()[0].text, "text < NotWorking > missing");
}

TEST_F(Texts, TypeWordsChooseTheIcon) {
  engine::ShowTextMessage(engine, "DeletePlaylist", 5, "x");
  engine::ShowTextMessage(engine, "OnlyText", 0);
  engine::ShowTextMessage(engine, "Tip", 0);
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0].icon, BoxIcon::Question);
  EXPECT_EQ(boxes.Shown()[1].icon, BoxIcon::Information);  // no Type
  EXPECT_EQ(boxes.Shown()[2].icon, BoxIcon::Information);  // words compare exactly
}

TEST_F(Texts, BoxCodesMapToIconsButtonsAndResults) {
  const BoxIcon icons[] = {BoxIcon::Question, BoxIcon::Information, BoxIcon::Warning,
                           BoxIcon::Error, BoxIcon::None};
  for (int code = 0; code < 5; ++code) {
    // The last round passes 7 instead of 4: a code outside 0 to 3 gives a box with no icon.
    engine::ShowMessageBox(nullptr, "c", "t", code == 4 ? 7 : code, 0);
    EXPECT_EQ(boxes.Shown().back().icon, icons[code]) << code;
  }
  const BoxButtons buttons[] = {BoxButtons::Ok,          BoxButtons::OkCancel,
                                BoxButtons::AbortRetryIgnore, BoxButtons::RetryCancel,
                                BoxButtons::YesNo,       BoxButtons::YesNoCancel,
                                BoxButtons::Ok};
  for (int code = 0; code < 7; ++code) {
    // The last round passes 9 instead of 6: an unknown button code falls back to a single Ok.
    engine::ShowMessageBox(nullptr, "c", "t", 1, code == 6 ? 9 : code);
    EXPECT_EQ(boxes.Shown().back().buttons, buttons[code]) << code;
  }
  // Abort shares the result 2 with Cancel, so a caller cannot tell the two apart.
  const std::pair<BoxAnswer, int> results[] = {
      {BoxAnswer::Ok, 1},    {BoxAnswer::Cancel, 2}, {BoxAnswer::Abort, 2}, {BoxAnswer::Ignore, 3},
      {BoxAnswer::Retry, 4}, {BoxAnswer::Yes, 5},    {BoxAnswer::No, 6},    {BoxAnswer::None, 0},
  };
  for (const auto& [answer, result] : results) {
    boxes.Answer(answer);
    EXPECT_EQ(engine::ShowMessageBox(nullptr, "c", "t", 0, 5), result);
  }
}

TEST_F(Texts, BoxesWithoutOwnerBelongToTheMainWindow) {
  // The two numbers just lend their addresses as owners; nothing reads their values.
  int mainWindow = 0, other = 0;
  engine::SetDefaultBoxOwner(&mainWindow);
  engine::ShowTextMessage(engine, "OnlyText", 0);
  engine::ShowTextMessageV(engine, &other, "OnlyText", 0, {});
  // The default owner is shared by the whole process and points to a local here, so it is taken
  // back before the test ends.
  engine::SetDefaultBoxOwner(nullptr);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].owner, &mainWindow);
  EXPECT_EQ(boxes.Shown()[1].owner, &other);

  // Without an owner set here the main window owns the box, by its platform id.
  engine::MainWindowHandle = 7;
  engine::ShowTextMessage(engine, "OnlyText", 0);
  // With the handle back at 0 and no default owner, the last box has no owner at all.
  engine::MainWindowHandle = 0;
  engine::ShowMessageBox(nullptr, "c", "t", 1, 0);
  ASSERT_EQ(boxes.Shown().size(), 4u);
  EXPECT_EQ(boxes.Shown()[2].owner, reinterpret_cast<void*>(uintptr_t{7}));
  EXPECT_EQ(boxes.Shown()[3].owner, nullptr);
}

}  // namespace
