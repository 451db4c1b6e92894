#include "ui/menu.h"

#include <gtest/gtest.h>

#include "ui/tests/control_fixture.h"

namespace ui {
namespace {

// A list control that answers item requests from its own Items: "Count", and "<attribute>.<i>"
// with the attribute of its i-th item.
bool AnswerItems(engine::Control& control, const std::string&, const std::string& value) {
  size_t dot = value.rfind('.');
  if (value == "Count")
    control.Set("DragDrop", std::to_string(control.GetList("Items").size()));
  else if (dot != std::string::npos)
    control.Set("DragDrop",
                control.GetPath("Items." + value.substr(dot + 1) + "." + value.substr(0, dot)));
  return true;
}

std::unique_ptr<engine::Control> CreateLister() {
  auto lister = std::make_unique<engine::Control>();
  lister->attributeHandlers["DragDrop"] = &AnswerItems;
  return lister;
}

// Commands in stored order; Burn is offered by the rules but not supported by the caller.
const char* kMenu =
    "(Menu (M_List\n.View = PopUp.PU_Menu\n.DragDrop.Menu.Allow = all\n"
    ".DragDrop.Menu.Attribute.Default = Kind\n"
    "(Commands\n(Open\n.Text = Open\n)\n(Play\n.Text = Play\n)\n(Copy\n.Text = Copy\n)\n"
    "(Delete\n.Text = Delete\n)\n(Burn\n.Text = Burn\n)\n)\n"
    "(Selection\n"
    "(Zero\n(Default\n: Open\n)\n)\n"
    "(Single\n(Default\n: Play\n)\n(ByKind\n.A = Copy\n)\n)\n"
    "(List\n(Default\n: Play\n)\n(ByKind\n.A = Copy\n(B\n: Delete\n: Burn\n)\n)\n"
    "(ByPlace\n.B = Play\n)\n)\n"
    ")\n))\n";

const char* kCaller =
    "(Lister (C_List\n.Menus.Open = y\n.Menus.Play = y\n.Menus.Copy = y\n.Menus.Delete = y\n"
    ".Menus.Extra = y\n";

class MenuTest : public test::ControlTest {
 protected:
  void Start(const std::string& items, const std::string& menuExtra = "") {
    Fresh();
    Menu::Register(registry);
    registry.Register("Lister", &CreateLister);
    Load(kMenu + menuExtra);
    Load(std::string(kCaller) + items + "))\n");
    Live("Lister", "C_List");
  }
  // The enabled commands, in stored order.
  std::string Enabled() {
    std::string enabled;
    for (const char* command : {"Open", "Play", "Copy", "Delete", "Burn", "Extra"})
      if (Get("Menu", "M_List", std::string("Commands.") + command + ".Status") == "enable")
        enabled += std::string(enabled.empty() ? "" : " ") + command;
    return enabled;
  }
  bool Select(const std::string& caller) {
    return Live("Menu", "M_List").HandleAttribute("Selection", caller) &&
           static_cast<Menu&>(Live("Menu", "M_List")).caller != nullptr;
  }
};

TEST_F(MenuTest, TheSelectionsKindAndAnswersDecideTheEnabledCommands) {
  const struct {
    const char* items;
    const char* enabled;
  } cases[] = {
      {"", "Open"},                                   // Zero: its default only
      {"(Items\n(0\n.Kind = A\n)\n)\n", "Play Copy"},  // Single: default and the A entry
      {"(Items\n(0\n.Kind = C\n)\n)\n", "Play"},       // an answer no entry is keyed by
      // List: B enables a list of two (Burn is not supported by the caller) and, in a second
      // group, Play once more.
      {"(Items\n(0\n.Kind = A\n)\n(1\n.Kind = B\n)\n)\n", "Play Copy Delete"},
      {"(Items\n(0\n.Kind = B\n)\n(1\n.Kind = \n)\n)\n", "Play"},  // an empty answer is left out
  };
  for (const auto& c : cases) {
    Start(c.items);
    EXPECT_TRUE(Select("C_List"));
    EXPECT_EQ(Enabled(), c.enabled) << c.items;
    EXPECT_EQ(Get("Menu", "M_List", "Commands.Burn.Status"), "disable") << c.items;
    EXPECT_TRUE(Select("C_List"));  // the same selection again gives the same statuses
    EXPECT_EQ(Enabled(), c.enabled) << c.items;
  }
}

TEST_F(MenuTest, EachSelectionStartsFromAFullRewrite) {
  Start("(Items\n(0\n.Kind = A\n)\n)\n");
  ASSERT_TRUE(Select("C_List"));
  ASSERT_EQ(Enabled(), "Play Copy");
  engine::AttributeNode* items = engines->MainDatabase().Find("Lister.C_List.Items");
  ASSERT_NE(items, nullptr);
  items->DeleteChildren();  // the caller's selection is gone
  ASSERT_TRUE(Select("C_List"));
  EXPECT_EQ(Enabled(), "Open");
}

TEST_F(MenuTest, AnUnknownCallerChangesNothing) {
  Start("(Items\n(0\n.Kind = A\n)\n)\n");
  ASSERT_TRUE(Select("C_List"));
  EXPECT_FALSE(Live("Menu", "M_List").HandleAttribute("Selection", "C_Nobody") &&
               static_cast<Menu&>(Live("Menu", "M_List")).caller);
  EXPECT_EQ(static_cast<Menu&>(Live("Menu", "M_List")).caller, nullptr);
  EXPECT_EQ(Enabled(), "Play Copy");
  EXPECT_FALSE(Menu::OnSelection(Live("Menu", "M_List"), "Selection", "C_Nobody"));
  EXPECT_EQ(engines->Find("C_Nobody"), nullptr);
}

TEST_F(MenuTest, ACallerTheRulesDoNotAdmitCountsAsNoSelection) {
  Fresh();
  Menu::Register(registry);
  registry.Register("Lister", &CreateLister);
  std::string menu = kMenu;
  menu.replace(menu.find(".DragDrop.Menu.Allow = all"), 26, "(DragDrop\n(Menu\n(Allow\n: C_Other\n)\n)\n)");
  Load(menu);
  Load(std::string(kCaller) + "(Items\n(0\n.Kind = A\n)\n)\n))\n");
  Live("Lister", "C_List");
  ASSERT_TRUE(Select("C_List"));
  EXPECT_EQ(Enabled(), "Open");
}

TEST_F(MenuTest, ASupportedCommandWithoutAnEntryGetsOneHoldingItsStatus) {
  Start("(Items\n(0\n.Kind = A\n)\n)\n",
        "(Menu (M_List\n(Selection\n(Single\n(Extras\n.A = Extra\n)\n)\n)\n))\n");
  ASSERT_TRUE(Select("C_List"));
  EXPECT_EQ(Enabled(), "Play Copy Extra");
  EXPECT_EQ(Get("Menu", "M_List", "Commands.Extra.Text"), "");
}

}  // namespace
}  // namespace ui
