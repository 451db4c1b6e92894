#include "playlists/playlist_file_lister.h"

namespace playlists {
namespace {

// The handler tables, by attribute name and by event class.
const browsers::AttributeTable kAttributeHandlers = {};
// Command records (the timer tick, CD notices) are taken and ignored.
const browsers::EventTable kEventHandlers = {{base::EventClass::Command, &engine::IgnoreEvent}};

}  // namespace

std::unique_ptr<engine::Control> PlaylistFileLister::Create() {
  return browsers::MakeControl<PlaylistFileLister>(kAttributeHandlers, kEventHandlers);
}

void PlaylistFileLister::Register(engine::ClassRegistry& registry) {
  registry.Register("PlaylistFileLister", &PlaylistFileLister::Create);
}

}  // namespace playlists
