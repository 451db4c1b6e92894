// Reads: View, Window, Events (MouseDown), Mime.<type>.<subtype>, Mime.default
//
// The drives, folders and files of the computer as a list that a double click walks into: a
// drive or folder opens in its place, a file runs through the control's Mime references (an
// audio file is previewed on "SONG_1" afterwards, see browsers/directory_clicks.h). A control
// type: its factory builds the object and fills the handler tables declared at the top of the
// .cpp. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "browsers/viewed_control.h"
#include "engine/class_registry.h"

namespace browsers {

class DirectoryTree : public ViewedControl {
 public:
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
  // Engine: the own model, its list view, drawn at once (browsers/browser_handlers.h).
  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  // Visible: "true" shows the view; other values do nothing.
  static bool OnVisible(engine::Control& control, const std::string& attribute,
                        const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
};

}  // namespace browsers
