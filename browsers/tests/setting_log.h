// What reached the probe controls of a browser test, as "Name.Attribute=value" in order.
#pragma once

#include <string>
#include <vector>

#include "engine/control.h"

namespace browsers::test {

using Lines = std::vector<std::string>;

inline Lines& Log() {
  static Lines log;
  return log;
}

// An attribute handler that only logs the setting.
inline bool LogSetting(engine::Control& control, const std::string& attribute,
                       const std::string& value) {
  Log().push_back(control.name + "." + attribute + "=" + value);
  return true;
}

}  // namespace browsers::test
