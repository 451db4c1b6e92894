#include "ui/menu.h"

#include "engine/attribute_node.h"
#include "engine/control_engine.h"

namespace ui {

namespace {

const std::pair<const char*, engine::AttributeHandler> kAttributeHandlers[] = {
    {"Visible", &engine::IgnoreAttribute},
    {"Engine", &engine::IgnoreAttribute},
    {"Selection", &Menu::OnSelection},
};

// The selection's kind by the number of answers of the calling control.
const char* KindOf(size_t answers) {
  if (answers == 0) return "Zero";
  return answers == 1 ? "Single" : "List";
}

}  // namespace

Menu::Menu() {
  for (const auto& [attribute, handler] : kAttributeHandlers) attributeHandlers[attribute] = handler;
}

std::unique_ptr<engine::Control> Menu::Create() { return std::make_unique<Menu>(); }

void Menu::Register(engine::ClassRegistry& registry) { registry.Register("Menu", &Create); }

bool Menu::OnSelection(engine::Control& control, const std::string&, const std::string& value) {
  auto& menu = static_cast<Menu&>(control);
  menu.caller = menu.engine->Find(value);
  if (!menu.caller) return false;
  std::vector<std::string> answers = menu.GetDragItems(value, "Menu");
  menu.SetInEachChild("Commands", "Status", "disable");
  std::string kind = KindOf(answers.size());
  for (const std::string& command : menu.GetList("Selection." + kind + ".Default"))
    menu.Enable(command);
  menu.EnableAnswerCommands(kind, answers);
  return true;
}

// Every group of Selection.<kind> but Default holds entries keyed by an answer: a command name,
// or, with an empty value, a list of command names.
void Menu::EnableAnswerCommands(const std::string& kind, const std::vector<std::string>& answers) {
  const engine::AttributeNode* own = section ? section : database->Find(type + "." + name);
  const engine::AttributeNode* groups = own ? own->FindAddress("Selection." + kind) : nullptr;
  if (!groups) return;
  // Names first, enabling after: enabling may append to the database this walk reads.
  std::vector<std::string> enable;
  for (const std::string& answer : answers) {
    for (const auto& group : groups->Children()) {
      if (group->key == "Default") continue;
      for (const auto& entry : group->Children()) {
        if (entry->key != answer) continue;
        if (!entry->value.empty()) {
          enable.push_back(entry->value);
        } else {
          for (const auto& listed : entry->Children()) enable.push_back(listed->value);
        }
      }
    }
  }
  for (const std::string& command : enable) Enable(command);
}

void Menu::Enable(const std::string& command) {
  if (!caller || command.empty() || caller->GetPath("Menus." + command).empty()) return;
  SetPathValue("Commands." + command + ".Status", "enable");
}

}  // namespace ui
