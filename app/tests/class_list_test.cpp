/*
 * Checks the program's type table and the registry rules it relies on, each test with a registry
 * of its own so that the global one stays untouched. The first compares the registered names with
 * a full list, the second calls each factory and looks at what it built, and the last registers
 * one name twice.
 */
#include "app/class_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

#include "engine/control.h"

namespace {

using Names = std::vector<std::string>;

TEST(ClassList, RegistersTheProgramsThirtyFiveTypes) {
  engine::ClassRegistry registry;
  app::RegisterAllControlTypes(registry);
  Names expected = {"Szene", "Dialog", "Window", "Bitmap", "Button", "Cursor", "ListView",
                    "Scroller", "Splitter", "PopUp", "Menu", "Texte", "Shell", "Options",
                    "ClipBoard", "TextOutput", "TextEdit", "ButtonBar", "DragDrop",
                    "WindowMover", "MultiBitmap", "TimedEventQueue", "WindowSizer",
                    "ExplorerTree", "ExplorerLister", "ArchivTree", "ArchivLister", "RecordTree",
                    "DirectoryTree", "DirectoryLister", "PlaylistTree", "PlaylistLister",
                    "PlaylistFileLister", "PlayerCommand", "Animation"};
  // TypeNames gives its names sorted, so the order of rows in the table is free.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(registry.TypeNames(), expected);
  for (const auto& name : expected) EXPECT_NE(registry.FactoryOf(name), nullptr) << name;
  // Lookup minds the case, and an unknown name gives null, not an error.
  EXPECT_EQ(registry.FactoryOf("button"), nullptr);
  EXPECT_EQ(registry.FactoryOf(""), nullptr);
}

TEST(ClassList, EveryFactoryBuildsItsOwnType) {
  engine::ClassRegistry registry;
  app::RegisterAllControlTypes(registry);
  for (const std::string& name : registry.TypeNames()) {
    std::unique_ptr<engine::Control> made = registry.FactoryOf(name)();
    ASSERT_NE(made, nullptr) << name;
    const engine::Control& control = *made;
    if (name == "Dialog") {  // the control base alone, whose Visible does nothing
      EXPECT_EQ(control.attributeHandlers.count("Visible"), 1u);
      continue;
    }
    // typeid on a reference gives the built object's real class, so a factory returning only the
    // base is caught here.
    EXPECT_NE(typeid(control), typeid(engine::Control)) << name << " is a bare control";
  }
}

// Both build the same thing; only their addresses show which one the registry kept.
std::unique_ptr<engine::Control> First() { return std::make_unique<engine::Control>(); }
std::unique_ptr<engine::Control> Second() { return std::make_unique<engine::Control>(); }

TEST(ClassRegistry, TheLastRegistrationWins) {
  engine::ClassRegistry registry;
  registry.Register("Button", &First);
  registry.Register("Button", &Second);
  EXPECT_EQ(registry.FactoryOf("Button"), &Second);
  EXPECT_EQ(registry.TypeNames(), Names{"Button"});
}

}  // namespace
