// The browser control types: registration, construction and the event classes they take.
#include <gtest/gtest.h>

#include "browsers/archiv_lister.h"
#include "browsers/archiv_tree.h"
#include "browsers/directory_lister.h"
#include "browsers/directory_tree.h"
#include "browsers/explorer_lister.h"
#include "browsers/explorer_tree.h"
#include "browsers/record_tree.h"
#include "browsers/tests/control_type_check.h"

namespace {

using typetest::CheckControlType;

// The last argument is what HandleEvent must return for a timer command: true for the four
// explorer and archive types, false for the record tree and the two directory types. A type that
// starts or stops binding command records needs its flag changed here.
TEST(BrowserTypes, RegisterAndBuildTheirOwnObjects) {
  engine::ClassRegistry registry;
  CheckControlType<browsers::ExplorerTree>(registry, "ExplorerTree", true);
  CheckControlType<browsers::ExplorerLister>(registry, "ExplorerLister", true);
  CheckControlType<browsers::ArchivTree>(registry, "ArchivTree", true);
  CheckControlType<browsers::ArchivLister>(registry, "ArchivLister", true);
  CheckControlType<browsers::RecordTree>(registry, "RecordTree", false);
  CheckControlType<browsers::DirectoryLister>(registry, "DirectoryLister", false);
  CheckControlType<browsers::DirectoryTree>(registry, "DirectoryTree", false);
  // The seven checks share one registry, so this count covers them together; a type added above
  // needs the number raised too.
  EXPECT_EQ(registry.TypeNames().size(), 7u);
}

TEST(BrowserTypes, TreesStartWithoutChoiceModelOrHighlight) {
  // No database is loaded, so the values below come from construction alone. The cast is unchecked
  // and relies on Create building an ArchivTree.
  auto control = browsers::ArchivTree::Create();
  auto& tree = static_cast<browsers::ArchivTree&>(*control);
  EXPECT_TRUE(tree.viewType.empty());
  EXPECT_TRUE(tree.viewName.empty());
  EXPECT_TRUE(tree.currentItem.empty());
  EXPECT_FALSE(tree.dragActive);
  EXPECT_FALSE(tree.dropHighlight.Shown());
  EXPECT_EQ(tree.model, nullptr);
  EXPECT_EQ(tree.view, nullptr);
}

}  // namespace
