/*
 * Checks small text helpers one by one: cutting a string into pieces at a separator, joining a
 * type and subtype with a slash, and reading the number at the start of a text.
 */
#include "engine/shared_values.h"

#include <gtest/gtest.h>

namespace {

using Parts = std::vector<std::string>;

TEST(StringSplitter, TakesOnlyPiecesThatASeparatorEnds) {
  // What follows the last separator is dropped, so "a#b" gives only "a", while "a##b#" keeps the
  // empty piece in the middle.
  const std::pair<const char*, Parts> cases[] = {
      {"a#b#", {"a", "b"}}, {"a#b", {"a"}}, {"a##b#", {"a", "", "b"}}, {"#", {""}}, {"", {}},
  };
  for (const auto& [text, parts] : cases) {
    engine::StringSplitter splitter;
    splitter.SetSeparator('#');
    splitter.Split(text);
    EXPECT_EQ(splitter.parts, parts) << text;
  }
}

TEST(StringSplitter, SplitsAddToEarlierPieces) {
  engine::StringSplitter splitter;
  splitter.Split("#Anfang#\rline\r");  // the carriage return is the default separator
  splitter.Split("more\r");
  splitter.Add("added");
  EXPECT_EQ(splitter.parts, (Parts{"#Anfang#", "line", "more", "added"}));
}

TEST(MimeTypeName, JoinsTypeAndSubtype) {
  EXPECT_EQ(engine::MimeTypeName("audio", "mp3").Joined(), "audio/mp3");
  EXPECT_EQ(engine::MimeTypeName("audio", "").Joined(), "audio/");
}

TEST(ParseLeadingInt, ReadsLikeTheDataFilesWriteNumbers) {
  // Numbers beyond 32 bits stop at the nearest limit. The lowest is written as a subtraction
  // because 2147483648 does not fit a 32-bit int.
  const std::pair<const char*, int32_t> cases[] = {
      {"42", 42},   {"  -7px", -7},        {"+3", 3},          {"abc", 0},
      {"", 0},      {"12abc", 12},         {"- 4", 0},         {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(engine::ParseLeadingInt(text), value) << text;
}

}  // namespace
