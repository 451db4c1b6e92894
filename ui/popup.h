// The PopUp control and its command model: a context menu. A PopUp shows the enabled commands of
// a Menu control as rows of a list view in a small pop-up window, runs a nested message loop
// until the user picks a row or the menu is closed, hides the window and runs the picked
// command: a reference called with a value, or a list of assignments.
//
// Handlers: Visible (value: the Menu's name; opens the menu and returns after the command ran),
// Engine (ignored); mouse-down, mouse-move and key-down records. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/attribute_node.h"
#include "engine/class_registry.h"
#include "engine/control.h"
#include "engine/tree_model.h"
#include "ui/bitmap_image.h"
#include "ui/overlay.h"

namespace ui {

class ListView;

// True while a PopUp runs its nested loop; the list and tree controls' context-menu key then
// asks for the menu to close (engine::PopUpCloseRequested) instead of opening one.
extern bool PopUpOpen;

// The rows of one opening: the children of the menu's Commands whose Status is "enable".
class PopUpCommandModel : public engine::TreeModel {
 public:
  // menuSection: the Menu's own section (not owned), or null for no rows.
  explicit PopUpCommandModel(engine::AttributeNode* menuSection);

  std::string ItemName() override;
  std::string ItemIcon() override;
  void First() override { cursor = 0; }
  bool AtEnd() override { return cursor >= count; }
  void Next() override { ++cursor; }
  bool Seek(int row) override;
  int Count() override { return count; }
  int Level() override { return 0; }
  void SetAttribute(const std::string&, const std::string&) override {}
  // "Name": the command's key under Commands; else the value at that path below the command.
  std::string GetAttribute(const std::string& key) override;

  engine::AttributeNode* commands = nullptr;  // not owned
  std::vector<int32_t> enabled;  // positions of the enabled children of Commands
  int32_t count = 0;
  int32_t cursor = 0;

 private:
  engine::AttributeNode* Current() const;  // null at the end (or before the start)
};

// Sets the model's cursor to the integer the text starts with; no number leaves it as it was.
void ParseIntText(PopUpCommandModel& model, const std::string& text);

class PopUp : public engine::Control {
 public:
  PopUp();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnMouseMove(engine::Control& control, base::event& record);
  static bool OnKeyDown(engine::Control& control, base::event& record);

  bool chosen = false;
  std::unique_ptr<PopUpCommandModel> commandModel;  // lives for one opening
  ListView* listView = nullptr;                     // not owned
  std::string listViewType;
  std::string listViewName;
  int32_t listWidth = 0;
  int32_t listHeight = 0;
  bool highlightShown = false;
  Overlay highlight;
  BitmapImage highlightBar;

 private:
  // Steps of an opening; false when there is nothing to show.
  bool Prepare(engine::Control& menu);
  bool ShowList();
  void RunLoop();
  void Close();
  void RunPick(engine::Control& menu);
  // Takes the list view's Selected as the pick; false when it is empty.
  bool PickSelected();
};

}  // namespace ui
