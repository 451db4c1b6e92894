// Every control type of the program, one line each. When a type lands, its line changes from
// Placeholder<"Name">() to {"Name", Name::Create}.
#include "engine/class_list.h"

#include "browsers/archiv_lister.h"
#include "browsers/archiv_tree.h"
#include "browsers/directory_lister.h"
#include "browsers/directory_tree.h"
#include "browsers/explorer_lister.h"
#include "browsers/explorer_tree.h"
#include "browsers/record_tree.h"
#include "commands/player_command.h"
#include "engine/options.h"
#include "engine/texte.h"
#include "playlists/playlist_file_lister.h"
#include "playlists/playlist_lister.h"
#include "playlists/playlist_tree.h"
#include "visualiser/animation.h"
#include "engine/placeholder_control.h"
#include "ui/cursor_control.h"
#include "ui/szene.h"
#include "ui/window.h"

namespace engine {
namespace {

// The name in an entry is the exact text the registry is later asked for, so its spelling and case
// matter: "Szene" is found, "szene" is not. A name should stand here once. Registration runs from
// top to bottom and a later entry replaces an earlier one of the same name.
const ControlTypeEntry kControlTypes[] = {
    // Windows, scenes and general controls
    {"Szene", ui::Szene::Create},
    {"Dialog", ui::CreateDialog},
    {"Window", ui::Window::Create},
    Placeholder<"Bitmap">(),
    Placeholder<"Button">(),
    {"Cursor", ui::Cursor::Create},
    Placeholder<"ListView">(),
    Placeholder<"Scroller">(),
    Placeholder<"Splitter">(),
    Placeholder<"PopUp">(),
    Placeholder<"Menu">(),
    {"Texte", Texte::Create},
    Placeholder<"Shell">(),
    {"Options", Options::Create},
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
    {"ExplorerTree", browsers::ExplorerTree::Create},
    {"ExplorerLister", browsers::ExplorerLister::Create},
    {"ArchivTree", browsers::ArchivTree::Create},
    {"ArchivLister", browsers::ArchivLister::Create},
    {"RecordTree", browsers::RecordTree::Create},
    {"DirectoryTree", browsers::DirectoryTree::Create},
    {"DirectoryLister", browsers::DirectoryLister::Create},
    // Playlists
    {"PlaylistTree", playlists::PlaylistTree::Create},
    {"PlaylistLister", playlists::PlaylistLister::Create},
    {"PlaylistFileLister", playlists::PlaylistFileLister::Create},
    // Player commands and the visualiser
    {"PlayerCommand", commands::PlayerCommand::Create},
    {"Animation", visualiser::Animation::Create},
};

}  // namespace

// Placeholder entries are registered just like the finished types, so looking a name up in the
// registry does not tell the two apart; PlaceholderControlTypes does. Running this twice on one
// registry leaves it as it was after the first run, because each name gets the same factory again.
void RegisterAllControlTypes(ClassRegistry& registry) {
  for (const ControlTypeEntry& entry : kControlTypes) registry.Register(entry.name, entry.factory);
}

// Reads the table and not a registry, so the answer does not depend on RegisterAllControlTypes
// having run. The names come in table order, unlike the sorted ones of ClassRegistry::TypeNames.
std::vector<std::string> PlaceholderControlTypes() {
  std::vector<std::string> names;
  for (const ControlTypeEntry& entry : kControlTypes)
    if (entry.placeholder) names.push_back(entry.name);
  return names;
}

}  // namespace engine
