/*
 * Carries one opening of a context menu from start to finish inside OnVisible: Prepare builds the
 * rows, ShowList puts them into a list view and shows the window, RunLoop blocks in a nested
 * message loop, Close hides the window and RunPick runs the command. The mouse and key handlers
 * work while that loop runs and end it through chosen or engine::PopUpCloseRequested. The picked
 * row travels as the text of the list view's Selected attribute. The command model lives for one
 * opening, so the handlers test it before use.
 */
#include "ui/popup.h"

#include <cstring>
#include <sstream>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "engine/window_proc.h"
#include "platform/windows/window_system.h"
#include "ui/list_view.h"
#include "ui/native_window.h"
#include "ui/window.h"

namespace ui {

bool PopUpOpen = false;

namespace {

const std::pair<const char*, engine::AttributeHandler> kAttributeHandlers[] = {
    {"Visible", &PopUp::OnVisible},
    {"Engine", &engine::IgnoreAttribute},
};

const std::pair<base::EventClass, engine::EventHandler> kEventHandlers[] = {
    {base::EventClass::MouseDown, &PopUp::OnMouseDown},
    {base::EventClass::MouseMove, &PopUp::OnMouseMove},
    {base::EventClass::KeyDown, &PopUp::OnKeyDown},
};

// Framework key codes the menu answers.
constexpr int32_t kKeyUp = 3;
constexpr int32_t kKeyDown = 4;
constexpr int32_t kKeyEscape = 15;
constexpr int32_t kKeyReturn = 29;

// The highlight bar's height and alpha: one row of a 15-pixel menu font plus the spacing.
constexpr int32_t kBarHeight = 17;
constexpr int32_t kBarAlpha = 40;

PopUp& Self(engine::Control& control) { return static_cast<PopUp&>(control); }

engine::AttributeNode* SectionOf(engine::Control& control) {
  if (control.section) return control.section;
  return control.database ? control.database->Find(control.type + "." + control.name) : nullptr;
}

}  // namespace

// --- The command model ---

PopUpCommandModel::PopUpCommandModel(engine::AttributeNode* menuSection) {
  commands = menuSection ? menuSection->Child("Commands") : nullptr;
  if (commands) {
    const auto& children = commands->Children();
    // Keeps positions of children: with the states enable, disable, enable the list becomes {0,
    // 2}, count is 2, and cursor 1 leads to child 2. A row number is an index into enabled, not
    // into Commands.
    for (size_t i = 0; i < children.size(); ++i)
      if (children[i]->ChildValue("Status") == "enable") enabled.push_back(static_cast<int32_t>(i));
  }
  count = static_cast<int32_t>(enabled.size());
  cursor = 0;
}

engine::AttributeNode* PopUpCommandModel::Current() const {
  // Seek and ParseIntText store whatever number they get; this check turns a cursor outside the
  // rows into null, which the getters answer with empty text.
  if (!commands || cursor < 0 || cursor >= count) return nullptr;
  return commands->Children()[enabled[cursor]].get();
}

std::string PopUpCommandModel::ItemName() {
  engine::AttributeNode* command = Current();
  return command ? command->ChildValue("Text") : std::string();
}

std::string PopUpCommandModel::ItemIcon() {
  engine::AttributeNode* command = Current();
  return command ? command->ChildValue("Icon") : std::string();
}

bool PopUpCommandModel::Seek(int row) {
  cursor = row;
  return true;
}

std::string PopUpCommandModel::GetAttribute(const std::string& key) {
  engine::AttributeNode* command = Current();
  if (!command) return {};
  if (key == "Name") return command->key;
  engine::AttributeNode* node = command->FindAddress(key);
  return node ? node->value : std::string();
}

void ParseIntText(PopUpCommandModel& model, const std::string& text) {
  std::istringstream stream(text);
  int32_t value = 0;
  if (stream >> value) model.cursor = value;
}

// --- The control ---

PopUp::PopUp() {
  for (const auto& [attribute, handler] : kAttributeHandlers) attributeHandlers[attribute] = handler;
  for (const auto& [eventClass, handler] : kEventHandlers) eventHandlers[eventClass] = handler;
}

std::unique_ptr<engine::Control> PopUp::Create() { return std::make_unique<PopUp>(); }

void PopUp::Register(engine::ClassRegistry& registry) { registry.Register("PopUp", &Create); }

bool PopUp::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  PopUp& popup = Self(control);
  // A second opening while the loop runs would pull the rows from under it.
  if (value.empty() || PopUpOpen) return true;
  engine::Control& menu = popup.engine->FindOrCreate("Menu", value);
  // Tells the menu who asked before Prepare reads the Status values, so that a change the menu
  // makes in answer counts for this opening.
  menu.HandleAttribute("Selection", popup.GetPath("Caller.Name"));
  if (!popup.Prepare(menu)) return false;
  bool shown = false;
  try {
    shown = popup.ShowList();
  } catch (const std::string&) {  // the pop-up window could not be made
  }
  if (shown) {
    popup.RunLoop();
    popup.Close();
  }
  // The list view must not keep the rows of an ended opening.
  if (popup.listView && popup.listView->model == popup.commandModel.get())
    popup.listView->SetModel(nullptr);
  // Close has cleared PopUpOpen by now, so a command that opens a menu itself is not turned away.
  // The model has to live until here because RunPick looks the command up in it.
  if (shown) popup.RunPick(menu);
  popup.commandModel.reset();
  return true;
}

// Places the window 10 pixels above and left of the request and makes the rows.
bool PopUp::Prepare(engine::Control& menu) {
  ReadGeometry();
  if (!Get("Window").empty()) {
    engine::Control* window = GetWindow();
    window->SetInt("X", x - 10);
    window->SetInt("Y", y - 10);
  }
  commandModel = std::make_unique<PopUpCommandModel>(SectionOf(menu));
  if (commandModel->count > 0) return true;
  commandModel.reset();
  return false;
}

bool PopUp::ShowList() {
  if (!SplitKey(Get("View"), listViewType, listViewName)) return false;
  listView = dynamic_cast<ListView*>(&engine->FindOrCreate(listViewType, listViewName));
  Window* window = Get("Window").empty() ? nullptr : dynamic_cast<Window*>(GetWindow());
  if (!listView || !window) return false;
  listView->ScrollHome();
  // The rows go in before the measuring, since the window is sized from the result: a measured
  // width of 60 is raised to 100 and gives a window 110 wide.
  listView->SetModel(commandModel.get());
  listView->MeasureContent(listWidth, listHeight);
  if (listWidth < 100) listWidth = 100;
  window->SetVisible("Visible", "create");
  window->SetInt("Width", listWidth + 10);
  window->SetInt("Height", listHeight + 5);
  window->ReadGeometry();
  window->SetVisible("Visible", "adjust");
  listView->Set("Window", Get("Window"));
  listView->Draw();
  engine->Set("Szene", Get("Szene"), "Visible", "true");
  return true;
}

void PopUp::RunLoop() {
  PopUpOpen = true;
  // A request or pick left from an earlier opening would end the loop at once, so both are cleared
  // here. Close takes PopUpOpen back.
  engine::PopUpCloseRequested = false;
  chosen = false;
  highlightShown = false;
  // Selected survives between openings: Return at once repeats the row picked last time, and a
  // row beyond this opening's commands runs nothing (RunPick).
  platform::WindowSystem* system = platform::WindowSystem::Current();
  if (!system) return;
  auto* window = dynamic_cast<Window*>(GetWindow());
  platform::WindowId own = window ? window->native.handle : 0;
  // Windows hand key-down records only to the focused control: the menu holds the focus while
  // it is open, so that Escape, Return and the arrows reach it.
  std::string previousFocus = FocusName;
  FocusName = name;
  // The menu's window never takes the keyboard: the keys come to it from the window that has it.
  const platform::WindowId previousGrab = system->KeyGrab();
  system->SetKeyGrab(own);
  bool pumped = false;
  system->RunNested([&] {
    // The first test ignores the right button, which may still be down from opening the menu. From
    // the second test on, holding it with the cursor over another window closes the menu.
    if (pumped && (system->ButtonsHeld() & platform::kRightButton) &&
        system->WindowAtCursor() != own)
      engine::PopUpCloseRequested = true;
    pumped = true;
    return chosen || engine::PopUpCloseRequested;
  });
  // A focus that moved elsewhere during the loop is kept; the old one comes back only if the menu
  // still has it.
  if (FocusName == name) FocusName = previousFocus;
  system->SetKeyGrab(previousGrab);
}

void PopUp::Close() {
  engine->Set("Szene", Get("Szene"), "Visible", "false");
  PopUpOpen = false;
  // Hide needs the copy that Show made, so it runs only after one. The cleared flag makes the next
  // opening build its bar afresh.
  if (highlightShown) {
    highlightShown = false;
    highlight.Hide();
  }
}

void PopUp::RunPick(engine::Control& menu) {
  std::string selected = engine->Get(listViewType, listViewName, "Selected");
  // A close request outranks a selected row: after Escape nothing runs, although Selected may
  // still hold a number.
  if (selected.empty() || engine::PopUpCloseRequested) return;
  ParseIntText(*commandModel, selected);
  std::string command = commandModel->GetAttribute("Name");
  if (command.empty()) return;
  std::string path = "Commands." + command;
  // For a command Copy the path is Commands.Copy. With Calling set to list, its Function runs as a
  // list; otherwise it is a reference called with Functionvalue or, when that is empty, with the
  // caller as Type.Name.
  if (menu.GetPath(path + ".Calling") == "list") {
    menu.ExecuteList(path + ".Function");
    return;
  }
  std::string reference = menu.GetPath(path + ".Function");
  std::string value = menu.GetPath(path + ".Functionvalue");
  if (value.empty()) value = GetPath("Caller.Typ") + "." + GetPath("Caller.Name");
  menu.CallReference(reference, value);
}

bool PopUp::PickSelected() {
  std::string selected = engine->Get(listViewType, listViewName, "Selected");
  if (selected.empty()) return false;
  ParseIntText(*commandModel, selected);
  chosen = true;
  return true;
}

bool PopUp::OnMouseDown(engine::Control& control, base::event& record) {
  PopUp& popup = Self(control);
  auto& press = static_cast<base::mousedownevent&>(record);
  if (!popup.listView || !popup.commandModel) return true;
  popup.listView->ReadGeometry();
  if (popup.listView->HitTest(press.x, press.y)) {
    // PickSelected reads Selected, so the list view has to handle the click first. A press that
    // misses the list picks nothing.
    popup.listView->Click(press);
    popup.PickSelected();
  }
  return true;
}

bool PopUp::OnMouseMove(engine::Control& control, base::event& record) {
  PopUp& popup = Self(control);
  auto& move = static_cast<base::mousemoveevent&>(record);
  WindowSurface* surface = popup.GetSurface();
  if (!popup.listView || !popup.commandModel || !surface) return true;
  int32_t barWidth = popup.listView->width;
  if (!popup.highlightShown) {
    popup.highlightBar.Allocate(barWidth, kBarHeight);
    if (!popup.highlightBar.Empty())
      std::memset(popup.highlightBar.Pixels(), 255, popup.highlightBar.ByteSize());
    popup.highlight.Attach(surface->BackBuffer(), popup.highlightBar);
    popup.highlight.Show(0, move.y);
    popup.highlightShown = true;
  }
  if (move.y > popup.listHeight - 5) return true;
  // Snaps the bar to a row: y 40 gives 40 - 6 = 34, the top of the third 17-pixel row.
  popup.highlight.MoveTo(0, move.y - move.y % kBarHeight, kBarAlpha);
  // MoveTo changes only the back buffer. The whole list area is marked because the old and the new
  // bar position both have to reach the screen.
  surface->InvalidateArea(0, 0, barWidth, popup.listView->height);
  return true;
}

bool PopUp::OnKeyDown(engine::Control& control, base::event& record) {
  PopUp& popup = Self(control);
  auto& key = static_cast<base::keydownevent&>(record);
  if (!popup.listView || !popup.commandModel) return true;
  if (key.keyCode == kKeyEscape) {
    engine::PopUpCloseRequested = true;
    return true;
  }
  if (key.keyCode == kKeyReturn) {
    popup.PickSelected();
    return true;
  }
  engine::SelectionSet& selection = popup.commandModel->selection;
  int32_t lowest = selection.At(0);
  int32_t row = 0;
  if (lowest >= 0 && key.keyCode == kKeyDown) {
    int32_t end = engine::ParseLeadingInt(popup.listView->Get("Yend"));
    // Yend is the end behind the last row: with 5, row 3 moves to 4 and row 4 stays.
    row = lowest < end - 1 ? lowest + 1 : lowest;
  } else if (lowest >= 0 && key.keyCode == kKeyUp) {
    row = lowest > 0 ? lowest - 1 : lowest;
  }
  // The selection, the Selected attribute and the cursor are set together so that they agree: this
  // handler starts from the selection, while PickSelected and RunPick read the attribute.
  selection.Clear();
  selection.Select(row);
  popup.listView->SetInt("Selected", row);
  ParseIntText(*popup.commandModel, std::to_string(row));
  popup.listView->SetModel(popup.commandModel.get());
  popup.engine->Set(popup.listViewType, popup.listViewName, "Visible", "screenupdate");
  return true;
}

}  // namespace ui
