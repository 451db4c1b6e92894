#include "playlists/playlist_tree.h"

namespace playlists {
namespace {

// The handler tables, by attribute name and by event class.
const browsers::AttributeTable kAttributeHandlers = {};
const browsers::EventTable kEventHandlers = {};

}  // namespace

std::unique_ptr<engine::Control> PlaylistTree::Create() {
  return browsers::MakeControl<PlaylistTree>(kAttributeHandlers, kEventHandlers);
}

void PlaylistTree::Register(engine::ClassRegistry& registry) {
  registry.Register("PlaylistTree", &PlaylistTree::Create);
}

}  // namespace playlists
