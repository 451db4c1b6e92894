// AddToList against probe sources: where the items land in the current playlist, CD tracks with
// and without a disc title, archive folders as the music files below them, and a drop naming a
// DragDrop control as the source.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/tests/command_fixture.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/scripted_message_box.h"
#include "playlists/current_playlist.h"

namespace {

using commandtest::CommandTest;
using commandtest::Log;
using Lines = std::vector<std::string>;
using playlists::CurrentPlaylist;

// C_ArchivLister: three songs chosen; C_ExplorerLister: two CD tracks, the first with its
// disc's title; C_Archiv (the archive tree, as a probe): one folder; DND_Songs: a finished drag
// of the archive lister's songs.
std::string Sources(const std::string& folder) {
  return R"(
(ArchivLister (C_ArchivLister
(Answers
.Count = 3
  (FullPath
  .0 = /music/a.mp3
  .1 = /music/b.wav
  .2 = /music/c.mp3
  )
  (MimeType
  .0 = audio/mp3
  .1 = audio/wav
  .2 = audio/mp3
  )
)
))
(ExplorerLister (C_ExplorerLister
(Answers
.Count = 2
  (FullPath
  .0 = D:/Track01.cda
  .1 = D:/Track02.cda
  )
  (MimeType
  .0 = audio/cdda
  .1 = audio/cdda
  )
  (Track
  .0 = Track01.cda
  .1 = Track02.cda
  )
  (CDDBName
  .0 = Blue Disc
  )
)
))
(ArchivLister (C_Archiv
(Answers
.Count = 1
  (FullPath
  .0 = )" + folder + R"(
  )
)
))
(PlaylistFileLister (C_PlaylistFileLister
.Items = 0
))
(Texte (T_Texte
.Typ = Texte
.NameNotListed.Text = not listed:%s
))
(DragDrop (DND_Songs
.Typ = DragDrop
(Source
.Typ = ArchivLister
.Name = C_ArchivLister
)
))
)";
}

class AddToListTest : public CommandTest {
 protected:
  void SetUp() override {
    CurrentPlaylist::State() = {};
    std::ofstream(scratch / "temp.m3u") << "one.mp3\r\ntwo.mp3\r\nthree.mp3\r\n";
    CurrentPlaylist::WorkingFile().SetFileName("temp.m3u");
    ASSERT_TRUE(CurrentPlaylist::WorkingFile().Load());
    for (const char* file : {"Pop/x.mp3", "Pop/notes.txt", "Pop/Old/y.WAV", "Pop/Old/z.ogg"}) {
      std::filesystem::create_directories(std::filesystem::path(scratch / file).parent_path());
      std::ofstream(scratch / file) << "x";
    }
    Start(Sources(scratch / "Pop"));
    player_->SetPath("DragDrop.AddToList.Allow", "all");
    player_->SetPath("DragDrop.AddToList.Attribute.Default", "FullPath");
    Make("ArchivLister", "C_ArchivLister");
    Make("ExplorerLister", "C_ExplorerLister");
    Make("ArchivLister", "C_Archiv");
    Make("PlaylistFileLister", "C_PlaylistFileLister");
    Make("DragDrop", "DND_Songs");
    Log().clear();
  }
  void TearDown() override { CurrentPlaylist::State() = {}; }

  void InsertAt(const std::string& position) {
    engine_->Set("PlaylistFileLister", "C_PlaylistFileLister", "InsertAt", position);
  }
  static Lines Entries() {
    Lines lines;
    for (const auto& [number, text] : CurrentPlaylist::WorkingFile().Lines)
      if (!text.empty()) lines.push_back(text);
    return lines;
  }

  platform::fakes::CurrentScratchFolder scratch;
};

TEST_F(AddToListTest, ItemsGoInOrderAfterTheDropPosition) {
  struct Case {
    const char* insertAt;
    Lines entries;
  };
  const Lines songs = {"/music/a.mp3", "/music/b.wav", "/music/c.mp3"};
  const std::vector<Case> cases = {
      {"1", {"one.mp3", "/music/a.mp3", "/music/b.wav", "/music/c.mp3", "two.mp3", "three.mp3"}},
      {"", {"/music/a.mp3", "/music/b.wav", "/music/c.mp3", "one.mp3", "two.mp3", "three.mp3"}},
      {"9", {"one.mp3", "two.mp3", "three.mp3", "/music/a.mp3", "/music/b.wav", "/music/c.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insertAt);
    SetUp();
    InsertAt(c.insertAt);
    EXPECT_TRUE(Call("AddToList", "C_ArchivLister"));
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_TRUE(CurrentPlaylist::IsModified());
    EXPECT_EQ(Logged("C_PlaylistFileLister.Visible"),
              Lines{"C_PlaylistFileLister.Visible=reload.0"});
    // Only a drop on the playlist writes the position.
    EXPECT_EQ(engine_->Get("PlaylistFileLister", "C_PlaylistFileLister", "InsertAt"), c.insertAt);
  }
}

// A drop's position serves every add until the next drop.
TEST_F(AddToListTest, EveryAddAfterADropGoesToItsPosition) {
  InsertAt("1");
  Call("AddToList", "C_ExplorerLister");
  Call("AddToList", "C_ExplorerLister");
  EXPECT_EQ(Entries(), (Lines{"one.mp3", "(Blue Disc)Track01.cda", "Track02.cda",
                              "(Blue Disc)Track01.cda", "Track02.cda", "two.mp3", "three.mp3"}));
}

TEST_F(AddToListTest, AnArchiveFolderGivesEveryMusicFileBelowIt) {
  InsertAt("3");
  Call("AddToList", "C_Archiv");
  EXPECT_EQ(Entries(), (Lines{"one.mp3", "two.mp3", "three.mp3", scratch / "Pop/Old/y.WAV",
                              scratch / "Pop/x.mp3"}));
}

TEST_F(AddToListTest, ADropTakesTheDraggedItemsOfTheDragsSource) {
  InsertAt("2");
  Call("AddToList", "DND_Songs");
  EXPECT_EQ(Entries(), (Lines{"one.mp3", "two.mp3", "/music/a.mp3", "/music/b.wav",
                              "/music/c.mp3", "three.mp3"}));
}

// A file name with a line break cannot stand in a playlist: it is refused with a message, and
// the items after it still follow the ones before it.
TEST_F(AddToListTest, ANameWithALineBreakIsLeftOutAndTheOthersKeepTheirOrder) {
  engine_->Find("C_ArchivLister")->SetPath("Answers.FullPath.1", "/music/odd\nname.wav");
  platform::ScriptedMessageBox boxes;
  InsertAt("1");
  EXPECT_TRUE(Call("AddToList", "C_ArchivLister"));
  EXPECT_EQ(Entries(), (Lines{"one.mp3", "/music/a.mp3", "/music/c.mp3", "two.mp3", "three.mp3"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("/music/odd?name.wav"), std::string::npos);
}

TEST_F(AddToListTest, ARefusedOrEmptySourceAddsNothing) {
  player_->SetPath("DragDrop.AddToList.Allow", "C_ExplorerLister");
  EXPECT_TRUE(Call("AddToList", "C_ArchivLister"));
  EXPECT_EQ(Entries(), (Lines{"one.mp3", "two.mp3", "three.mp3"}));
  EXPECT_FALSE(CurrentPlaylist::IsModified());
  EXPECT_TRUE(Logged("C_PlaylistFileLister").empty());
}

}  // namespace
