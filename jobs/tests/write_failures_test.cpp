/*
 * Checks the failure list as literal text and as records read back from it. A list belongs to one
 * job, so the tests also read and extend it under another number.
 */
#include "jobs/write_failures.h"

#include <gtest/gtest.h>

namespace {

using jobs::WriteFailure;

TEST(WriteFailures, ListedPerJobAndReadBack) {
  std::string text = jobs::AddWriteFailure("", 7, {"/m/a song.wav", "No space left on device"});
  text = jobs::AddWriteFailure(text, 7, {"/m/b.wav", "Permission denied"});
  EXPECT_EQ(text, "7\nNo space left on device\t/m/a song.wav\nPermission denied\t/m/b.wav\n");
  EXPECT_EQ(jobs::ReadWriteFailures(text, 7),
            (std::vector<WriteFailure>{{"/m/a song.wav", "No space left on device"},
                                       {"/m/b.wav", "Permission denied"}}));
  EXPECT_TRUE(jobs::ReadWriteFailures(text, 8).empty()) << "another job's list";
  // Adding for job 8 drops the lines of job 7 instead of mixing the two.
  EXPECT_EQ(jobs::AddWriteFailure(text, 8, {"/m/c.wav", "Input/output error"}),
            "8\nInput/output error\t/m/c.wav\n");
}

TEST(WriteFailures, WhatALineCannotCarryIsLeftOut) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<WriteFailure> read;
  };
  // Whole lines before a damaged one are still read. The bare "3" lacks the LF that ends the
  // number line, so it is not taken for a list of job 3.
  const Case cases[] = {
      {"a line cut short", "3\nNo space\t/m/a.wav\nPermission denied\t/m/b", {{"/m/a.wav", "No space"}}},
      {"no tab", "3\nbroken line\n", {}},
      {"empty reason", "3\n\t/m/a.wav\n", {}},
      {"empty", "", {}},
      {"number only", "3", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(jobs::ReadWriteFailures(c.text, 3), c.read) << c.what;
  // The job number is written even when the failure itself is left out.
  EXPECT_EQ(jobs::AddWriteFailure("", 3, {"/m/a\nb.wav", "x"}), "3\n");
  EXPECT_EQ(jobs::AddWriteFailure("", 3, {"/m/a.wav", "tab\there"}), "3\n");
}

}  // namespace
