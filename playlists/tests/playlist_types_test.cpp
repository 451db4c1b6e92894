// The playlist control types: registration, construction and the event classes they take.
#include <gtest/gtest.h>

#include "browsers/tests/control_type_check.h"
#include "playlists/playlist_file_lister.h"
#include "playlists/playlist_lister.h"
#include "playlists/playlist_tree.h"

namespace {

using typetest::CheckControlType;

TEST(PlaylistTypes, RegisterAndBuildTheirOwnObjects) {
  engine::ClassRegistry registry;
  CheckControlType<playlists::PlaylistTree>(registry, "PlaylistTree", true);
  // A lister without a command handler passes the record by; the file lister takes it.
  CheckControlType<playlists::PlaylistLister>(registry, "PlaylistLister", false);
  CheckControlType<playlists::PlaylistFileLister>(registry, "PlaylistFileLister", true);
}

}  // namespace
