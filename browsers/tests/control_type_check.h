// For the tests of the application's control types: a type registers its factory under its
// name, the factory builds an object of the type, and a command record is taken (and ignored)
// only by the types that bind it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/class_registry.h"
#include "engine/control.h"

namespace typetest {

template <class Type>
void CheckControlType(engine::ClassRegistry& registry, const char* name, bool takesCommands) {
  SCOPED_TRACE(name);
  Type::Register(registry);
  EXPECT_EQ(registry.FactoryOf(name), &Type::Create);
  std::unique_ptr<engine::Control> control = Type::Create();
  ASSERT_NE(control, nullptr);
  EXPECT_NE(dynamic_cast<Type*>(control.get()), nullptr);
  EXPECT_TRUE(control->name.empty());  // the engine names it next
  base::commandevent timer("timer");
  EXPECT_EQ(control->HandleEvent(timer), takesCommands);
  EXPECT_FALSE(timer.consumed);
}

}  // namespace typetest
