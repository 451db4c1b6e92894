#include "engine/class_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/control.h"

namespace {

using Names = std::vector<std::string>;

TEST(ClassList, RegistersTheProgramsThirtyFiveTypes) {
  engine::ClassRegistry registry;
  engine::RegisterAllControlTypes(registry);
  Names expected = {"Szene", "Dialog", "Window", "Bitmap", "Button", "Cursor", "ListView",
                    "Scroller", "Splitter", "PopUp", "Menu", "Texte", "Shell", "Options",
                    "ClipBoard", "TextOutput", "TextEdit", "ButtonBar", "DragDrop",
                    "WindowMover", "MultiBitmap", "TimedEventQueue", "WindowSizer",
                    "ExplorerTree", "ExplorerLister", "ArchivTree", "ArchivLister", "RecordTree",
                    "DirectoryTree", "DirectoryLister", "PlaylistTree", "PlaylistLister",
                    "PlaylistFileLister", "PlayerCommand", "Animation"};
  // TypeNames answers in sorted order, so the list above, kept in a free order, is sorted before
  // the two are compared.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(registry.TypeNames(), expected);
  for (const auto& name : expected) EXPECT_NE(registry.FactoryOf(name), nullptr) << name;
  // The lookup is case-sensitive, and an unknown name gives a null factory that callers have to
  // check before calling.
  EXPECT_EQ(registry.FactoryOf("button"), nullptr);
  EXPECT_EQ(registry.FactoryOf(""), nullptr);
}

TEST(ClassList, PlaceholderSaysNotBuiltYetAndGivesAPlainControl) {
  Names placeholders = engine::PlaceholderControlTypes();
  // With no placeholder left there is no front() to ask for, so the test steps aside instead of
  // reading from an empty list.
  if (placeholders.empty()) GTEST_SKIP() << "every control type has landed";
  engine::ClassRegistry registry;
  engine::RegisterAllControlTypes(registry);
  // Capture starts after the registration, so the text compared below is what the factory writes
  // when it is called.
  testing::internal::CaptureStderr();
  std::unique_ptr<engine::Control> made = registry.FactoryOf(placeholders.front())();
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(err, "control type " + placeholders.front() + " not built yet\n");
  EXPECT_TRUE(made->attributeHandlers.empty());
  EXPECT_TRUE(made->name.empty());
}

// Two functions that do the same but have different addresses, which lets the next test tell which
// registration was kept.
std::unique_ptr<engine::Control> First() { return std::make_unique<engine::Control>(); }
std::unique_ptr<engine::Control> Second() { return std::make_unique<engine::Control>(); }

TEST(ClassRegistry, TheLastRegistrationWins) {
  engine::ClassRegistry registry;
  registry.Register("Button", &First);
  registry.Register("Button", &Second);
  EXPECT_EQ(registry.FactoryOf("Button"), &Second);
  // Registering a name twice replaces its factory and does not list the name a second time.
  EXPECT_EQ(registry.TypeNames(), Names{"Button"});
}

}  // namespace
