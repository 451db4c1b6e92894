/*
 * Binds the methods of one IsoBurn object to a table of name, parameter types and handler, for an
 * automation server to look up and call. A handler unpacks its arguments by position, calls the
 * method and wraps the answer as an RpcValue. The unpacking trusts the argument list, so a caller
 * has to match count and types against the entry before it invokes the handler.
 */
#include "isoburn/iso_burn_members.h"

namespace isoburn {

namespace {

// The index is not checked, and std::get throws std::bad_variant_access when the value is not
// text. The reference stays good only as long as the argument vector.
const std::string& Text(const std::vector<RpcValue>& arguments, size_t i) {
  return std::get<std::string>(arguments[i]);
}
std::int32_t Int(const std::vector<RpcValue>& arguments, size_t i) {
  return std::get<std::int32_t>(arguments[i]);
}

}  // namespace

std::vector<AutomationMember> IsoBurnMembers(IsoBurn& burn) {
  using T = RpcType;
  using Args = std::vector<RpcValue>;
  // A handler's indexes must agree with the type list beside it. Methods without a result answer
  // the empty RpcValue, which goes over the wire as "N".
  return {
      {"AX_Test", {}, [&burn](Args&) -> RpcValue { return burn.AX_Test(); }},
      {"AX_Exe_ID", {}, [&burn](Args&) -> RpcValue { return burn.AX_Exe_ID(); }},
      {"IsoBurn_Namen", {T::Text, T::Int32},
       [&burn](Args& a) -> RpcValue {
         burn.IsoBurn_Namen(Text(a, 0), Int(a, 1));
         return {};
       }},
      {"IsoBurn_Parameter", {T::Int32, T::Int32, T::Int32, T::Int32},
       [&burn](Args& a) -> RpcValue {
         burn.IsoBurn_Parameter(Int(a, 0), Int(a, 1), Int(a, 2), Int(a, 3));
         return {};
       }},
      {"IsoBurn_AddFiles", {T::Text, T::Text},
       [&burn](Args& a) -> RpcValue { return burn.IsoBurn_AddFiles(Text(a, 0), Text(a, 1)); }},
      {"IsoBurn_CreateIso", {T::Text},
       [&burn](Args& a) -> RpcValue {
         burn.IsoBurn_CreateIso(Text(a, 0));
         return {};
       }},
      {"IsoBurn_BurnStart", {T::Int32},
       [&burn](Args& a) -> RpcValue {
         burn.IsoBurn_BurnStart(Int(a, 0));
         return {};
       }},
      {"IsoBurn_GetFortschritt", {}, [&burn](Args&) -> RpcValue { return burn.IsoBurn_GetFortschritt(); }},
      {"IsoBurn_Init", {}, [&burn](Args&) -> RpcValue { return burn.IsoBurn_Init(); }},
      {"IsoBurn_Ende", {}, [&burn](Args&) -> RpcValue { return burn.IsoBurn_Ende(); }},
      {"IsoBurn_Inc", {T::Int32}, [](Args& a) -> RpcValue { return IsoBurn::IsoBurn_Inc(Int(a, 0)); }},
      {"IsoBurn_Wielange", {T::Int32},
       [&burn](Args& a) -> RpcValue { return burn.IsoBurn_Wielange(Int(a, 0)); }},
  };
}

}  // namespace isoburn
