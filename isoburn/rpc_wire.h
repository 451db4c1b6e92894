// The text form of automation calls between a client and an automation server: one request line,
// one answer line. Values are typed tokens, so a text that looks like a number stays a text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace isoburn {

// An argument or result: a text, a 32-bit integer or a boolean; monostate is "no result".
using RpcValue = std::variant<std::monostate, std::string, std::int32_t, bool>;

// "N", "T" and the text with every byte outside '!'..'~' and '%' written as %XX, "I" and the
// decimal number, "B0" or "B1".
std::string EncodeValue(const RpcValue& value);
std::optional<RpcValue> DecodeValue(std::string_view token);

// A call of a member by name; the arguments travel by reference.
struct RpcRequest {
  std::string member;
  std::vector<RpcValue> arguments;
};

// The answer: on success the result and every argument as the member left it.
struct RpcResponse {
  bool ok = false;
  std::string error;  // why the call failed
  RpcValue result;
  std::vector<RpcValue> arguments;
};

// "CALL <member> <argument>..." (a member name is letters, digits and '_').
std::string EncodeRequest(const RpcRequest& request);
std::optional<RpcRequest> DecodeRequest(std::string_view line);

// "OK <result> <argument>..." or "ERR <text token>".
std::string EncodeResponse(const RpcResponse& response);
std::optional<RpcResponse> DecodeResponse(std::string_view line);

// The first line of a connection: "CREATE <text token of the ProgID>".
std::string EncodeCreate(const std::string& progId);
std::optional<std::string> DecodeCreate(std::string_view line);

}  // namespace isoburn
