/*
 * Checks the one-line text form in which calls, answers and object requests travel, mostly by
 * encoding a value, decoding the result and comparing the two. Single values come first, since the
 * request and response tests build on their tokens. Beside the round trips, lists of malformed
 * input pin down that a decoder answers with an empty optional and does not guess.
 */
#include "isoburn/rpc_wire.h"

#include <gtest/gtest.h>

#include <limits>

namespace isoburn {
namespace {

TEST(RpcWireTest, ValuesSurviveTheirTokens) {
  const RpcValue values[] = {
      RpcValue{},
      RpcValue{std::string()},
      RpcValue{std::string("C:\\Musik\\Rock Live\\a b.mp3")},
      RpcValue{std::string("100%\r\n\t end")},
      RpcValue{std::string("nul\0inside", 10)},
      RpcValue{std::string("\xe4\xf6\xfc \xc3\xa4")},
      RpcValue{std::string("I42")},  // a text that looks like a number stays a text
      RpcValue{std::int32_t{0}},
      RpcValue{std::numeric_limits<std::int32_t>::min()},
      RpcValue{std::numeric_limits<std::int32_t>::max()},
      RpcValue{true},
      RpcValue{false},
  };
  for (const RpcValue& value : values) {
    std::string token = EncodeValue(value);
    // A blank separates the tokens of a line and a line end closes it, so neither may appear raw
    // inside a token.
    EXPECT_EQ(token.find_first_of(" \n\r"), std::string::npos) << token;
    auto back = DecodeValue(token);
    ASSERT_TRUE(back.has_value()) << token;
    EXPECT_EQ(*back, value) << token;
  }
}

TEST(RpcWireTest, MalformedTokensAreRefused) {
  // Among the edges: I2147483648 is one above the largest 32-bit number, T%4 is an escape cut
  // short, and T\x80 is a raw byte that has to arrive escaped.
  for (const char* token : {"", "X1", "N1", "I", "I12x", "I2147483648", "I-2147483649", "I 1", "B",
                            "B2", "B01", "T%", "T%4", "T%G0", "Tab c", "T\x80"}) {
    EXPECT_FALSE(DecodeValue(token).has_value()) << token;
  }
}

TEST(RpcWireTest, RequestsCarryMemberAndTypedArguments) {
  RpcRequest request{"IsoBurn_Namen", {RpcValue{std::string("MY CD")}, RpcValue{std::int32_t{2}}}};
  std::string line = EncodeRequest(request);
  EXPECT_EQ(line, "CALL IsoBurn_Namen TMY%20CD I2");
  auto back = DecodeRequest(line);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->member, "IsoBurn_Namen");
  EXPECT_EQ(back->arguments, request.arguments);
  EXPECT_TRUE(DecodeRequest("CALL AX_Test").has_value());
  // Two blanks in a row, or one at the end, make an empty token, which is refused like a bad one.
  for (const char* bad : {"CALL", "CALL  I1", "CALL A-B", "CALL ../x", "call AX_Test", "CALL AX_Test I",
                          "CALL AX_Test  I1", "CALL AX_Test I1 "})
    EXPECT_FALSE(DecodeRequest(bad).has_value()) << bad;
}

TEST(RpcWireTest, ResponsesCarryResultArgumentsOrError) {
  RpcResponse ok{true, "", RpcValue{true}, {RpcValue{std::string("x")}, RpcValue{std::int32_t{-5}}}};
  auto back = DecodeResponse(EncodeResponse(ok));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->ok);
  EXPECT_EQ(back->result, ok.result);
  EXPECT_EQ(back->arguments, ok.arguments);

  auto failed = DecodeResponse(EncodeResponse({false, "unknown member X", {}, {}}));
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(failed->ok);
  EXPECT_EQ(failed->error, "unknown member X");

  // An error carries exactly one text: a number, a second token or nothing at all is refused.
  for (const char* bad : {"", "OK", "ERR", "ERR I1", "ERR Ta Tb", "YES N", "OK N Q"})
    EXPECT_FALSE(DecodeResponse(bad).has_value()) << bad;
}

TEST(RpcWireTest, CreateNamesTheProgId) {
  EXPECT_EQ(DecodeCreate(EncodeCreate("ZRT_AX_Burn.Iso_Burn")), "ZRT_AX_Burn.Iso_Burn");
  EXPECT_FALSE(DecodeCreate("CREATE").has_value());
  EXPECT_FALSE(DecodeCreate("CREATE I1").has_value());
}

}  // namespace
}  // namespace isoburn
