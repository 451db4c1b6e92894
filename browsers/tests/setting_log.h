// What reached the probe controls of a browser test, as "Name.Attribute=value" in order: the
// controls' tests' own probe log.
#pragma once

#include <string>
#include <vector>

#include "ui/tests/control_fixture.h"

namespace browsers::test {

using Lines = std::vector<std::string>;
using ui::test::LogSetting;

inline Lines& Log() { return ui::test::ProbeLog(); }

}  // namespace browsers::test
