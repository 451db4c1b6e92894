// Every control type of the program, one line each: the name the database uses and the factory.
#include "app/class_list.h"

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
#include "ui/cursor_control.h"
#include "ui/bitmap_control.h"
#include "ui/button_control.h"
#include "ui/clipboard_control.h"
#include "ui/shell_control.h"
#include "ui/timed_event_queue.h"
#include "ui/window_control.h"
#include "ui/multi_bitmap.h"
#include "ui/scroller.h"
#include "ui/text_edit.h"
#include "ui/text_output.h"
#include "ui/window_mover.h"
#include "ui/window_sizer.h"
#include "ui/drag_drop.h"
#include "ui/list_view.h"
#include "ui/menu.h"
#include "ui/popup.h"
#include "ui/button_bar.h"
#include "ui/splitter.h"
#include "ui/szene.h"
#include "ui/window.h"

namespace app {
namespace {

// Each name must match the database's spelling exactly, since the registry tells "Button" from
// "button". It need not match a class: "Dialog" goes to the free function ui::CreateDialog, which
// builds the plain control base. A type the database uses but this table lacks is fatal: a control
// with .Typ = Nonesuch ends the program with code 1 and a message that the type is not registered.
// A new row also needs its header above and its name in the list the class list test expects.
const ControlTypeEntry kControlTypes[] = {
    // Windows, scenes and general controls
    {"Szene", ui::Szene::Create},
    {"Dialog", ui::CreateDialog},
    {"Window", ui::WindowControl::Create},
    {"Bitmap", ui::Bitmap::Create},
    {"Button", ui::Button::Create},
    {"Cursor", ui::Cursor::Create},
    {"ListView", ui::ListView::Create},
    {"Scroller", ui::Scroller::Create},
    {"Splitter", ui::Splitter::Create},
    {"PopUp", ui::PopUp::Create},
    {"Menu", ui::Menu::Create},
    {"Texte", engine::Texte::Create},
    {"Shell", ui::Shell::Create},
    {"Options", engine::Options::Create},
    {"ClipBoard", ui::ClipBoard::Create},
    {"TextOutput", ui::TextOutput::Create},
    {"TextEdit", ui::TextEdit::Create},
    {"ButtonBar", ui::ButtonBar::Create},
    {"DragDrop", ui::DragDrop::Create},
    {"WindowMover", ui::WindowMover::Create},
    {"MultiBitmap", ui::MultiBitmap::Create},
    {"TimedEventQueue", ui::TimedEventQueue::Create},
    {"WindowSizer", ui::WindowSizer::Create},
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

// The registry is passed in, so a test can fill one of its own while main fills the global one. It
// must be filled before the application builds controls from the database, because factories are
// looked up by name. A second call on the same registry leaves the same names and factories.
void RegisterAllControlTypes(ClassRegistry& registry) {
  // Rows go in from top to bottom and a later registration replaces an earlier one, so with two
  // "Menu" rows the lower would win without a word.
  for (const ControlTypeEntry& entry : kControlTypes) registry.Register(entry.name, entry.factory);
}

}  // namespace app
