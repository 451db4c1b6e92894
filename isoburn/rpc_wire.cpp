/*
 * Turns calls, answers and object creation into single lines of space-separated tokens and back. A
 * value is one token whose first letter gives its type, and the request and response coders build
 * on that value coder. Decoding is strict: a malformed token makes the whole line fail with
 * nullopt, so no half-read message reaches a caller.
 */
#include "isoburn/rpc_wire.h"

#include <charconv>

#include "platform/files/percent_escape.h"

namespace isoburn {

namespace {

// The line format relies on the escaped text holding neither space nor line end: SplitTokens cuts
// at the one, the socket's ReadLine at the other.
std::string EscapeText(std::string_view text) {
  return platform::PercentEscape(text, platform::EscapeSet::AsciiOnly);
}

std::optional<std::string> UnescapeText(std::string_view text) {
  return platform::PercentUnescape(text, platform::EscapeSet::AsciiOnly);
}

// The tokens are views into line and must not outlive it. Doubled or trailing spaces give empty
// tokens, which the decoders refuse: "OK  N" becomes "OK", "" and "N". An empty line gives one
// empty token.
std::vector<std::string_view> SplitTokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    tokens.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

bool IsMemberName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

// All or nothing. When first equals the token count the result is an empty list, not a failure, so
// a call without arguments decodes.
std::optional<std::vector<RpcValue>> DecodeValues(const std::vector<std::string_view>& tokens,
                                                  size_t first) {
  std::vector<RpcValue> values;
  for (size_t i = first; i < tokens.size(); ++i) {
    auto value = DecodeValue(tokens[i]);
    if (!value) return std::nullopt;
    values.push_back(std::move(*value));
  }
  return values;
}

}  // namespace

// The number -5 becomes "I-5" and true "B1". Empty text is a bare "T", distinct from the "N" of no
// value.
std::string EncodeValue(const RpcValue& value) {
  if (auto* text = std::get_if<std::string>(&value)) return "T" + EscapeText(*text);
  if (auto* number = std::get_if<std::int32_t>(&value)) return "I" + std::to_string(*number);
  if (auto* flag = std::get_if<bool>(&value)) return *flag ? "B1" : "B0";
  return "N";
}

std::optional<RpcValue> DecodeValue(std::string_view token) {
  if (token.empty()) return std::nullopt;
  std::string_view body = token.substr(1);
  switch (token[0]) {
    case 'N':
      if (!body.empty()) return std::nullopt;
      return RpcValue{};
    case 'T': {
      auto text = UnescapeText(body);
      if (!text) return std::nullopt;
      return RpcValue{std::move(*text)};
    }
    case 'I': {
      std::int32_t number = 0;
      // from_chars takes no leading blank or plus sign and reports overflow, so "I2147483648"
      // fails. The end check refuses leftovers as in "I12x".
      auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), number);
      if (body.empty() || error != std::errc() || end != body.data() + body.size()) return std::nullopt;
      return RpcValue{number};
    }
    case 'B':
      if (body == "0") return RpcValue{false};
      if (body == "1") return RpcValue{true};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The member name goes out unescaped, so it must satisfy IsMemberName or the other side rejects
// the line. IsoBurn_Inc with 5 gives "CALL IsoBurn_Inc I5".
std::string EncodeRequest(const RpcRequest& request) {
  std::string line = "CALL " + request.member;
  for (const RpcValue& argument : request.arguments) line += " " + EncodeValue(argument);
  return line;
}

std::optional<RpcRequest> DecodeRequest(std::string_view line) {
  auto tokens = SplitTokens(line);
  if (tokens.size() < 2 || tokens[0] != "CALL" || !IsMemberName(tokens[1])) return std::nullopt;
  auto arguments = DecodeValues(tokens, 2);
  if (!arguments) return std::nullopt;
  return RpcRequest{std::string(tokens[1]), std::move(*arguments)};
}

std::string EncodeResponse(const RpcResponse& response) {
  if (!response.ok) return "ERR " + EncodeValue(RpcValue{response.error});
  std::string line = "OK " + EncodeValue(response.result);
  for (const RpcValue& argument : response.arguments) line += " " + EncodeValue(argument);
  return line;
}

// "OK N I5" decodes to an empty result and one argument, 5. The arguments after the result mirror
// what EncodeResponse appends from the response.
std::optional<RpcResponse> DecodeResponse(std::string_view line) {
  auto tokens = SplitTokens(line);
  if (tokens.size() == 2 && tokens[0] == "ERR") {
    auto message = DecodeValue(tokens[1]);
    if (!message || !std::holds_alternative<std::string>(*message)) return std::nullopt;
    return RpcResponse{false, std::get<std::string>(*message), {}, {}};
  }
  // With two tokens or more there is at least one value, which the front() below depends on.
  if (tokens.size() < 2 || tokens[0] != "OK") return std::nullopt;
  auto values = DecodeValues(tokens, 1);
  if (!values) return std::nullopt;
  RpcResponse response{true, "", std::move(values->front()), {}};
  // Starts at the second value, since the first has already been moved into the result.
  response.arguments.assign(std::make_move_iterator(values->begin() + 1),
                            std::make_move_iterator(values->end()));
  return response;
}

std::string EncodeCreate(const std::string& progId) { return "CREATE " + EncodeValue(RpcValue{progId}); }

// Exactly one text value may follow the keyword; a number or an extra token is refused.
std::optional<std::string> DecodeCreate(std::string_view line) {
  auto tokens = SplitTokens(line);
  if (tokens.size() != 2 || tokens[0] != "CREATE") return std::nullopt;
  auto progId = DecodeValue(tokens[1]);
  if (!progId || !std::holds_alternative<std::string>(*progId)) return std::nullopt;
  return std::get<std::string>(*progId);
}

}  // namespace isoburn
