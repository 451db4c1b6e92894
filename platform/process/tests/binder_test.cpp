/*
 * Calls into the math library by entry name through LazyLibrary, and checks that an unknown entry
 * or library gives null or zero.
 */
#include "platform/process/binder.h"

#include <gtest/gtest.h>

namespace {

using platform::LazyLibrary;

TEST(LazyLibrary, CallsAnEntryPointByName) {
  LazyLibrary math("libm.so.6");
  EXPECT_NE(math.Symbol("cos"), nullptr);
  // cos(0) is 1, so the zero of a missing entry could not pass here.
  EXPECT_DOUBLE_EQ(math.Call<double>("cos", 0.0), 1.0);
}

TEST(LazyLibrary, MissingEntryPointOrLibraryGivesZero) {
  LazyLibrary math("libm.so.6");
  EXPECT_EQ(math.Symbol("NoSuchEntry"), nullptr);
  EXPECT_EQ(math.Call<int>("NoSuchEntry", 5), 0);

  LazyLibrary missing("/nonexistent/libnothing.so");
  EXPECT_FALSE(missing.Load());
  EXPECT_EQ(missing.Symbol("cos"), nullptr);
  EXPECT_EQ(missing.Call<int>("cos", 1), 0);
  missing.Call<void>("cos");  // a missing void entry is simply not called
}

}  // namespace
