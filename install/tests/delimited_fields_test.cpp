/*
 * Pins down how text is split into fields, how numbered texts are taken from them, how a record
 * line is quoted, and how text becomes UTF-8.
 */
#include "install/delimited_fields.h"

#include <gtest/gtest.h>

#include "install/install_texts.h"

namespace install {
namespace {

struct FieldsCase {
  const char* text;
  std::vector<std::string> fields;
};

// An empty line adds no field, while two commas in a row add an empty one. A quote left open takes
// the rest of the text.
TEST(DelimitedFields, SplitsAtCommasAndLineEnds) {
  const FieldsCase cases[] = {
      {"a,b\r\nc\n", {"a", "b", "c"}},
      {"\"one, two\",three", {"one, two", "three"}},
      {"   lead,  x  \r\n", {"lead", "x"}},
      {"\"quoted\"  \r\nnext", {"quoted", "next"}},
      {"a\r\n\r\nb", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"\"open quote, never closed", {"open quote, never closed"}},
      {"", {}},
  };
  for (const FieldsCase& c : cases) EXPECT_EQ(SplitDelimitedFields(c.text), c.fields) << c.text;
}

// Numbers start at 1, and a number outside the list gives an empty text. The unquoted comma makes
// two fields of "Yes, go", which moves "Cancel" from 3 to 4.
TEST(DelimitedFields, UnquotedCommaShiftsLaterTexts) {
  InstallTexts texts = InstallTexts::FromFields(SplitDelimitedFields("Title\r\nYes, go\r\nCancel\r\n"));
  EXPECT_EQ(texts.T(1), "Title");
  EXPECT_EQ(texts.T(2), "Yes");
  EXPECT_EQ(texts.T(3), "go");
  EXPECT_EQ(texts.T(4), "Cancel");
  EXPECT_EQ(texts.T(5), "");
  EXPECT_EQ(texts.T(0), "");
}

TEST(DelimitedFields, RecordLineIsQuotedWithCrLf) {
  EXPECT_EQ(QuotedFieldLine("/opt/tg/"), "\"/opt/tg/\"\r\n");
  EXPECT_EQ(SplitDelimitedFields(QuotedFieldLine("/a, b/"))[0], "/a, b/");
}

TEST(DelimitedFields, Windows1252TextBecomesUtf8) {
  // The literals are split because a hex escape would otherwise take in the following "e".
  EXPECT_EQ(ToUtf8("Gr\xF6\xDF" "e \x80"), "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");
  EXPECT_EQ(ToUtf8("Gr\xC3\xB6\xC3\x9F" "e"), "Gr\xC3\xB6\xC3\x9F" "e");
  // A lead byte without its follower is not valid UTF-8, so it is converted as Windows-1252.
  EXPECT_EQ(ToUtf8("cut \xC3"), "cut \xC3\x83");
}

}  // namespace
}  // namespace install
