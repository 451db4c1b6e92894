// Reads: View, Window, Events (MouseDown KeyDown Drag Drop), DropCommand, Mime.<type>.<subtype>, Mime.default
//
// The drives, folders and files of the computer as one flat list: a double click opens a drive
// or folder in its place and runs a file through the control's Mime references (an audio file is
// previewed on "SONG_1" as well, see browsers/directory_clicks.h). It offers its chosen row for
// dragging and takes drops from other controls with its DropCommand. A control type: its factory
// builds the object and fills the handler tables declared at the top of the .cpp. Main thread.
#pragma once

#include <memory>
#include <string>

#include "browsers/viewed_control.h"
#include "engine/class_registry.h"

namespace browsers {

class DirectoryLister : public ViewedControl {
 public:
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
  // Engine: the own model, its list view, drawn at once (browsers/browser_handlers.h).
  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  // Visible: "true" shows the view; "reload" lists the current folder again, "refresh" shows
  // it again as it is, both from the top with nothing chosen.
  static bool OnVisible(engine::Control& control, const std::string& attribute,
                        const std::string& value);
  // NewFolder: asks the shell for a folder to go to (Shell().askFolderName); with an answer the
  // list shows that folder and TO_Browse its path. No folder is made.
  static bool OnNewFolder(engine::Control& control, const std::string& attribute,
                          const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnDrop(engine::Control& control, base::event& record);
  // The drag item is the folder shown, the icon the chosen row's own.
  static bool OnDrag(engine::Control& control, base::event& record);
  // Keys have no effect on this list.
  static bool OnKeyDown(engine::Control& control, base::event& record);
};

}  // namespace browsers
