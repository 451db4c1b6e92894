/*
 * Runs each text through escaping and back under the same set, so the two functions are held to be
 * exact inverses, then checks that unescaping refuses malformed input instead of passing it
 * through.
 */
#include "platform/files/percent_escape.h"

#include <gtest/gtest.h>

namespace {

using platform::EscapeSet;

TEST(PercentEscape, EachSetKeepsItsBytesAndRoundTrips) {
  struct Case {
    std::string text;
    EscapeSet set;
    std::string escaped;
  };
  // The NUL row gives its length, since a bare literal would end at its first byte and become an
  // empty string.
  const Case cases[] = {
      {"plain", EscapeSet::KeepNonAscii, "plain"},
      {"a b%c\r\n", EscapeSet::KeepNonAscii, "a%20b%25c%0D%0A"},
      {"caf\xC3\xA9\x7F", EscapeSet::KeepNonAscii, "caf\xC3\xA9%7F"},
      {"caf\xC3\xA9~", EscapeSet::AsciiOnly, "caf%C3%A9~"},
      {std::string("\0x", 2), EscapeSet::AsciiOnly, "%00x"},
      {"", EscapeSet::AsciiOnly, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::PercentEscape(c.text, c.set), c.escaped) << c.escaped;
    EXPECT_EQ(platform::PercentUnescape(c.escaped, c.set), c.text) << c.escaped;
  }
}

TEST(PercentEscape, BrokenTextIsRefused) {
  // Unescaping also refuses raw bytes that the set would have escaped, here a space and non-ASCII
  // bytes.
  const std::pair<const char*, EscapeSet> cases[] = {
      {"%", EscapeSet::KeepNonAscii},   {"%4", EscapeSet::KeepNonAscii},
      {"%G0", EscapeSet::KeepNonAscii}, {"a b", EscapeSet::AsciiOnly},
      {"\xC3\xA9", EscapeSet::AsciiOnly},
  };
  for (const auto& [text, set] : cases)
    EXPECT_FALSE(platform::PercentUnescape(text, set).has_value()) << text;
  EXPECT_EQ(platform::PercentUnescape("%4a", EscapeSet::AsciiOnly), "J");  // either case
}

}  // namespace
