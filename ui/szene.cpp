/*
 * Opens and closes one window together with the controls listed for it, driven by the Visible
 * attribute. The first "true" runs OpenFirst, which may load a further database file, creates the
 * window, ties the listed controls to it and sets loaded; a later "true" runs OpenAgain, which
 * only shows them again. Both apply the Post_Execute settings before the window is shown and then
 * set Status to "open". Close hides the window, applies Visible_Close and sets Status to "closed".
 */
#include "ui/szene.h"

#include <filesystem>

#include "engine/control_engine.h"
#include "engine/fatal_exit.h"
#include "engine/shared_values.h"
#include "platform/places/places.h"
#include "ui/wait_cursor.h"
#include "ui/window.h"

namespace ui {

namespace {

// Null both when the scene has no window and when that control is not a Window, so callers check
// the result.
Window* WindowOf(engine::Control& scene) {
  engine::Control* window = scene.GetWindow();
  return window ? dynamic_cast<Window*>(window) : nullptr;
}

}  // namespace

Szene::Szene() { attributeHandlers["Visible"] = &Szene::OnVisible; }

std::unique_ptr<engine::Control> Szene::Create() { return std::make_unique<Szene>(); }

std::unique_ptr<engine::Control> CreateDialog() {
  auto dialog = std::make_unique<engine::Control>();
  dialog->attributeHandlers["Visible"] = &engine::IgnoreAttribute;
  return dialog;
}

// "false" before the first opening does nothing, and neither do other values; they still count as
// handled.
bool Szene::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  auto& scene = static_cast<Szene&>(control);
  if (value == "true") {
    if (scene.loaded) scene.OpenAgain(); else scene.OpenFirst();
  } else if (value == "false" && scene.loaded) {
    scene.Close();
  }
  return true;
}

// Splits at the first two dots only, so the value may hold dots itself: "A.B.c.d" sets "A.B" to
// "c.d". Items with fewer dots, or naming no live control, are skipped.
void Szene::ApplySettings(const std::string& list) {
  for (const std::string& item : GetList(list)) {
    size_t first = item.find('.');
    size_t second = first == std::string::npos ? first : item.find('.', first + 1);
    if (second == std::string::npos) continue;
    std::string target = item.substr(0, first);
    if (!engine->Find(target)) continue;
    CallReference(item.substr(0, second), item.substr(second + 1));
  }
}

void Szene::OpenFirst() {
  WaitCursor wait;
  std::string extra = Get("LoadDatabase");
  if (!extra.empty()) {
    // A broken file is ignored; a missing one is a fatal data error, as for every database file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(platform::DataFile(extra), error))
      engine::FatalMessage("database error", "cannot load file " + extra);
    engine->LoadFile(extra);
    // Emptied before the window is looked up: without a window loaded stays false, and the next
    // "true" comes through here again.
    Set("LoadDatabase", "");
  }
  Window* window = WindowOf(*this);
  if (!window) return;
  std::string windowName = Get("Window");
  window->SetVisible("Visible", "create");
  std::vector<std::string> shown = GetList("Visible_Execute");
  for (const std::string& item : shown) {
    std::string type, controlName;
    if (!SplitKey(item, type, controlName)) continue;
    engine->Set(type, controlName, "Window", windowName);
    engine->Set(type, controlName, "Engine", "window");
    engine->Set(type, controlName, "Szene", controlName);
    // A stored Visible of the control's own is kept, so one with "false" is set to "false"; only
    // an empty one becomes "true".
    std::string visible = engine->Get(type, controlName, "Visible");
    engine->Set(type, controlName, "Visible", visible.empty() ? "true" : visible);
  }
  // A second pass, so that "szenefinished" reaches a control only after Visible was set on the
  // whole list.
  for (const std::string& item : shown) {
    std::string type, controlName;
    if (SplitKey(item, type, controlName)) engine->Set(type, controlName, "Visible", "szenefinished");
  }
  ApplySettings("Post_Execute");
  std::string startWidth = window->Get("StartWidth"), startHeight = window->Get("StartHeight");
  if (!startWidth.empty() && !startHeight.empty()) {
    base::resizeevent resize;
    resize.width = engine::ParseLeadingInt(startWidth);
    resize.height = engine::ParseLeadingInt(startHeight);
    resize.kind = 1;
    resize.window = windowName;
    NativeWindow::OnResize(window->native, resize);
  }
  window->SetVisible("Visible", "true");
  engine->Set("Window", windowName, "Szene", "finished");
  SetValue("Status", "szenefinished");
  SetValue("Status", "open");
  loaded = true;
}

// Unlike the first opening this sets "true" whatever Visible the control has stored.
void Szene::OpenAgain() {
  WaitCursor wait;
  Window* window = WindowOf(*this);
  if (!window) return;
  window->SetVisible("Visible", "prepare");
  for (const std::string& item : GetList("Visible_Execute")) {
    std::string type, controlName;
    if (SplitKey(item, type, controlName)) engine->Set(type, controlName, "Visible", "true");
  }
  ApplySettings("Post_Execute");
  window->SetVisible("Visible", "show");
  SetValue("Status", "szenefinished");
  SetValue("Status", "open");
  window->native.surface.InvalidateAll();
}

// loaded stays true, so the next "true" takes OpenAgain. The settings and Status are applied even
// without a window.
void Szene::Close() {
  if (Window* window = WindowOf(*this)) window->SetVisible("Visible", "false");
  ApplySettings("Visible_Close");
  SetValue("Status", "closed");
}

}  // namespace ui
