#include "playlists/playlist_lister.h"

namespace playlists {
namespace {

// The handler tables, by attribute name and by event class.
const browsers::AttributeTable kAttributeHandlers = {};
const browsers::EventTable kEventHandlers = {};

}  // namespace

std::unique_ptr<engine::Control> PlaylistLister::Create() {
  return browsers::MakeControl<PlaylistLister>(kAttributeHandlers, kEventHandlers);
}

void PlaylistLister::Register(engine::ClassRegistry& registry) {
  registry.Register("PlaylistLister", &PlaylistLister::Create);
}

}  // namespace playlists
