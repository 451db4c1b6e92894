// Every control type of the program, one line each. When a type lands, its line changes from
// Placeholder<"Name">() to {"Name", Name::Create}.
#include "engine/class_list.h"

#include "engine/placeholder_control.h"

namespace engine {
namespace {

const ControlTypeEntry kControlTypes[] = {
    // Windows, scenes and general controls
    Placeholder<"Szene">(),
    Placeholder<"Dialog">(),
    Placeholder<"Window">(),
    Placeholder<"Bitmap">(),
    Placeholder<"Button">(),
    Placeholder<"Cursor">(),
    Placeholder<"ListView">(),
    Placeholder<"Scroller">(),
    Placeholder<"Splitter">(),
    Placeholder<"PopUp">(),
    Placeholder<"Menu">(),
    Placeholder<"Texte">(),
    Placeholder<"Shell">(),
    Placeholder<"Options">(),
    Placeholder<"ClipBoard">(),
    Placeholder<"TextOutput">(),
    Placeholder<"TextEdit">(),
    Placeholder<"ButtonBar">(),
    Placeholder<"DragDrop">(),
    Placeholder<"WindowMover">(),
    Placeholder<"MultiBitmap">(),
    Placeholder<"TimedEventQueue">(),
    Placeholder<"WindowSizer">(),
    // Music browsers
    Placeholder<"ExplorerTree">(),
    Placeholder<"ExplorerLister">(),
    Placeholder<"ArchivTree">(),
    Placeholder<"ArchivLister">(),
    Placeholder<"RecordTree">(),
    Placeholder<"DirectoryTree">(),
    Placeholder<"DirectoryLister">(),
    // Playlists
    Placeholder<"PlaylistTree">(),
    Placeholder<"PlaylistLister">(),
    Placeholder<"PlaylistFileLister">(),
    // Player commands and the visualiser
    Placeholder<"PlayerCommand">(),
    Placeholder<"Animation">(),
};

}  // namespace

void RegisterAllControlTypes(ClassRegistry& registry) {
  for (const ControlTypeEntry& entry : kControlTypes) registry.Register(entry.name, entry.factory);
}

std::vector<std::string> PlaceholderControlTypes() {
  std::vector<std::string> names;
  for (const ControlTypeEntry& entry : kControlTypes)
    if (entry.placeholder) names.push_back(entry.name);
  return names;
}

}  // namespace engine
