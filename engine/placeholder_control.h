// A stand-in factory for a control type whose code has not landed: it says so on standard
// error and gives a plain control without handlers, so the database can already name the type.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <memory>

#include "engine/class_list.h"
#include "engine/control.h"

namespace engine {

template <size_t N>
struct TypeName {
  constexpr TypeName(const char (&text)[N]) { std::copy_n(text, N, chars); }
  char chars[N];
};

template <TypeName Name>
std::unique_ptr<Control> NotBuiltYet() {
  std::cerr << "control type " << Name.chars << " not built yet" << std::endl;
  return std::make_unique<Control>();
}

template <TypeName Name>
constexpr ControlTypeEntry Placeholder() {
  return {Name.chars, &NotBuiltYet<Name>, true};
}

}  // namespace engine
