// The automation interface of Iso_Burn: its members by name, in interface order, as the
// automation server calls them.
#pragma once

#include <vector>

#include "isoburn/automation_server.h"
#include "isoburn/iso_burn.h"

namespace isoburn {

inline constexpr const char* kIsoBurnProgId = "ZRT_AX_Burn.Iso_Burn";

// The members call into `burn`, which must outlive every call.
std::vector<AutomationMember> IsoBurnMembers(IsoBurn& burn);

}  // namespace isoburn
