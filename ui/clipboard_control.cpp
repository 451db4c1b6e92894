/*
 * Registers a control whose six attributes, from Visible to Paste, all go to
 * engine::IgnoreAttribute; no clipboard access happens here.
 */
#include "ui/clipboard_control.h"

namespace ui {

ClipBoard::ClipBoard() {
  for (const char* attribute : {"Visible", "Engine", "Clear", "Copy", "Cut", "Paste"})
    attributeHandlers[attribute] = &engine::IgnoreAttribute;
}

std::unique_ptr<engine::Control> ClipBoard::Create() { return std::make_unique<ClipBoard>(); }

void ClipBoard::Register(engine::ClassRegistry& registry) {
  registry.Register("ClipBoard", &Create);
}

}  // namespace ui
