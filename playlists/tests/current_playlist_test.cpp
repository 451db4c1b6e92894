// The current playlist: every edit reaches "temp.m3u" at once, line numbers stay put until the
// next load, the modified flag, the name on the label and in the option.
#include "playlists/current_playlist.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/fakes/scripted_message_box.h"
#include "playlists/tests/playlist_fixture.h"

namespace {

using playlists::CurrentPlaylist;
using playlists::test::PlaylistTest;
using playlists::test::ProbeLog;
using Lines = std::map<int32_t, std::string>;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class CurrentPlaylistTest : public PlaylistTest {};

TEST_F(CurrentPlaylistTest, RemoveKeepsTheNumbersTheCallerSaw) {
  StartWith("a\r\nb\r\nc\r\n");
  // Line numbers reach Remove as text.
  CurrentPlaylist::Remove("1");
  EXPECT_EQ(folder.Read("temp.m3u"), "a\r\nc\r\n");
  // The removed line stays in the map as an empty text, which saving skips. That is why the file
  // has two entries while c keeps number 2.
  EXPECT_EQ(CurrentPlaylist::WorkingFile().Lines, (Lines{{0, "a"}, {1, ""}, {2, "c"}}));
  EXPECT_TRUE(CurrentPlaylist::IsModified());
  // A leading blank does not stop the number from being read.
  CurrentPlaylist::Remove(" 2");
  EXPECT_EQ(folder.Read("temp.m3u"), "a\r\n") << "line 2 is still c, not a line that moved up";
}

TEST_F(CurrentPlaylistTest, RemoveOfATextWithoutNumberDoesNothing) {
  StartWith("a\r\n");
  // The digit does not count, because the text does not begin with a number.
  CurrentPlaylist::Remove("x1");
  CurrentPlaylist::Remove("");
  EXPECT_EQ(CurrentPlaylist::WorkingFile().Lines, (Lines{{0, "a"}}));
  EXPECT_FALSE(CurrentPlaylist::IsModified());
}

TEST_F(CurrentPlaylistTest, AppendsTakeTheNextNumbersAndLandAtTheEnd) {
  StartWith("a\r\nb\r\nc\r\n");
  CurrentPlaylist::Append("d");
  CurrentPlaylist::Append("e");
  EXPECT_EQ(CurrentPlaylist::WorkingFile().Lines.at(3), "d");
  EXPECT_EQ(CurrentPlaylist::WorkingFile().Lines.at(4), "e");
  EXPECT_EQ(CurrentPlaylist::WorkingFile().NextNumber, 5);
  EXPECT_EQ(folder.Read("temp.m3u"), "a\r\nb\r\nc\r\nd\r\ne\r\n");
  EXPECT_TRUE(CurrentPlaylist::IsModified());
}

TEST_F(CurrentPlaylistTest, InsertAtPlacesTheEntryAndMarksModified) {
  StartWith("a\r\nb\r\n");
  // The new entry goes in front of the line that had number 1, so b moves from 1 to 2.
  EXPECT_TRUE(CurrentPlaylist::InsertAt("n", 1));
  EXPECT_EQ(folder.Read("temp.m3u"), "a\r\nn\r\nb\r\n");
  EXPECT_TRUE(CurrentPlaylist::IsModified());
}

// "/music/odd<LF>name.mp3" would come back as two songs: refused with a message on both ways in,
// and neither the file, the lines nor the flag change.
// The message is the text file's, like every other: its header, and the name on its own line.
TEST_F(CurrentPlaylistTest, ANameWithALineBreakIsRefusedWithAMessage) {
  engine::ControlDatabase& texts = Engine().MainDatabase();
  texts.SetAbsolute("Texte.T_Texte.NameNotListed.Type", "Error");
  texts.SetAbsolute("Texte.T_Texte.NameNotListed.Header", "Songs");
  // The box takes its caption from Header and its text from Text, with %s replaced by a line break
  // and the name.
  texts.SetAbsolute("Texte.T_Texte.NameNotListed.Text", "not listed:%s");
  struct Case {
    std::string name, shown;
  };
  // Each break character in the name is shown as one question mark, so CR LF gives two and the
  // name stays on a single line of the message.
  const Case cases[] = {{"/music/odd\nname.mp3", "not listed:\n/music/odd?name.mp3"},
                        {"/music/odd\rname.mp3", "not listed:\n/music/odd?name.mp3"},
                        {"\r\n", "not listed:\n??"},
                        {"a.mp3\n", "not listed:\na.mp3?"}};
  for (const Case& c : cases) {
    StartWith("a\r\n");
    // Made anew for each case, so that Shown counts only the boxes of that case.
    platform::ScriptedMessageBox boxes;
    CurrentPlaylist::Append(c.name, Engine());
    CurrentPlaylist::InsertAt(c.name, 0, Engine());
    EXPECT_EQ(folder.Read("temp.m3u"), "a\r\n") << testing::PrintToString(c.name);
    EXPECT_EQ(CurrentPlaylist::WorkingFile().Lines, (Lines{{0, "a"}}));
    EXPECT_FALSE(CurrentPlaylist::IsModified());
    // One box from Append and one from InsertAt. ASSERT ends the test here if the count is off,
    // before the boxes are compared.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    for (const auto& box : boxes.Shown()) {
      EXPECT_EQ(box.text, c.shown);
      EXPECT_EQ(box.caption, "Songs");
    }
  }
  platform::ScriptedMessageBox boxes;
  // The counterpart: a blank in the name is no line break, so the entry is accepted without a
  // message.
  EXPECT_TRUE(CurrentPlaylist::Append("/music/plain name.mp3", Engine()));
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(CurrentPlaylistTest, InsertAtBeforeTheWorkingFileHasANameFails) {
  // Set directly instead of through StartWith, so there are lines but no file name to rewrite.
  CurrentPlaylist::WorkingFile().Lines = {{0, "a"}};
  EXPECT_FALSE(CurrentPlaylist::InsertAt("n", 0));
  // The flag is up although nothing was inserted, so a caller has to learn of the failure from the
  // return value. LineListFile's own InsertAt leaves its flag down in this situation.
  EXPECT_TRUE(CurrentPlaylist::IsModified());
  EXPECT_EQ(CurrentPlaylist::WorkingFile().Lines, (Lines{{0, "a"}}));
}

TEST_F(CurrentPlaylistTest, MoveTakesTheEntryToTheGap) {
  struct Case {
    const char* bytes;
    int32_t from, to;
    const char* written;
  };
  // The cases count `from` from 0, while `to` matches the place in the result counted from 1:
  // moving 0 to 3 makes a the third entry, and moving 3 to 2 makes d the second. A `to` past the
  // end, such as 99, puts the entry last.
  const Case cases[] = {
      {"a\r\nb\r\nc\r\nd\r\ne\r\n", 0, 3, "b\r\nc\r\na\r\nd\r\ne\r\n"},
      {"a\r\nb\r\nc\r\nd\r\ne\r\n", 3, 2, "a\r\nd\r\nb\r\nc\r\ne\r\n"},
      {"a\r\nb\r\nc\r\n", 1, 99, "a\r\nc\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    StartWith(c.bytes);
    // Lowered first, so that the flag seen below can only come from Move.
    CurrentPlaylist::WorkingFile().Modified = false;
    CurrentPlaylist::Move(c.from, c.to);
    EXPECT_EQ(folder.Read("temp.m3u"), c.written) << c.from << " to " << c.to;
    EXPECT_TRUE(CurrentPlaylist::IsModified());
  }
}

TEST_F(CurrentPlaylistTest, ClearEmptiesTheFileAndTheName) {
  StartWith("a\r\nb\r\n");
  // The label must exist beforehand, because showing the name does not create one.
  Engine().FindOrCreate("Bitmap", "BM_Playlist");
  CurrentPlaylist::State().Name = folder.Path() + "/party.m3u";
  CurrentPlaylist::WorkingFile().Modified = true;
  CurrentPlaylist::Clear(Engine());
  EXPECT_EQ(folder.Read("temp.m3u"), "");
  EXPECT_TRUE(CurrentPlaylist::WorkingFile().Lines.empty());
  EXPECT_EQ(CurrentPlaylist::WorkingFile().NextNumber, 0);
  EXPECT_EQ(CurrentPlaylist::Name(), "");
  // Without a name the label gets a single blank rather than an empty text.
  EXPECT_EQ(ProbeLog().back(), "BM_Playlist.SetText= ");
  // A cleared playlist is stored in the option as a dot, not as an empty text.
  EXPECT_EQ(PlaylistOption(), ".");
  EXPECT_FALSE(CurrentPlaylist::IsModified());
}

TEST_F(CurrentPlaylistTest, SaveAsWritesThePlaylistFileAndTakesItsName) {
  StartWith("a\r\n\r\nb\r\n");
  Engine().FindOrCreate("Bitmap", "BM_Playlist");
  CurrentPlaylist::WorkingFile().Modified = true;
  // The relative name depends on the scratch folder being the current directory.
  std::filesystem::create_directory("lists");
  // The doubled slash checks that the path is tidied before it becomes the name and the option.
  const std::string given = folder.Path() + "//lists/party.m3u";
  const std::string path = folder.Path() + "/lists/party.m3u";
  ASSERT_TRUE(CurrentPlaylist::SaveAs(given, Engine()));
  // The empty line is left out of the saved playlist, while the working file keeps it.
  EXPECT_EQ(folder.Read("lists/party.m3u"), "a\r\nb\r\n");
  EXPECT_EQ(folder.Read("temp.m3u"), "a\r\n\r\nb\r\n") << "the working file is left alone";
  EXPECT_EQ(CurrentPlaylist::WorkingFile().FileName, "temp.m3u");
  EXPECT_EQ(CurrentPlaylist::Name(), path);
  EXPECT_EQ(PlaylistOption(), path);
  EXPECT_EQ(ProbeLog().back(), "BM_Playlist.SetText=party");
  EXPECT_FALSE(CurrentPlaylist::IsModified());
}

TEST_F(CurrentPlaylistTest, SaveAsThatCannotWriteKeepsNameAndFlag) {
  StartWith("a\r\n");
  CurrentPlaylist::State().Name = "/old/name.m3u";
  CurrentPlaylist::WorkingFile().Modified = true;
  EXPECT_FALSE(CurrentPlaylist::SaveAs(folder.Path() + "/missing/party.m3u", Engine()));
  EXPECT_EQ(CurrentPlaylist::Name(), "/old/name.m3u");
  // The option is still empty, so the failed save must not have stored the new path.
  EXPECT_EQ(PlaylistOption(), "");
  EXPECT_TRUE(CurrentPlaylist::IsModified());
}

TEST_F(CurrentPlaylistTest, ShowPlaylistNameShowsTheBaseName) {
  // Only the last extension is cut off, so "x.y.m3u" shows as "x.y"; a name without an extension
  // shows as a blank.
  const std::pair<const char*, const char*> cases[] = {
      {"/lists/x.y.m3u", "x.y"},
      {"/lists/odd\\name.m3u", "odd\\name"},  // "\\" is part of the name
      {"/lists/noextension", " "},
      {"", " "},
  };
  // Has to run before FindOrCreate below, while there is still no label.
  playlists::ShowPlaylistName(Engine());
  EXPECT_TRUE(ProbeLog().empty()) << "no label lives, none is made";
  EXPECT_EQ(Engine().Find("BM_Playlist"), nullptr);
  Engine().FindOrCreate("Bitmap", "BM_Playlist");
  for (const auto& [name, shown] : cases) {
    CurrentPlaylist::State().Name = name;
    playlists::ShowPlaylistName(Engine());
    EXPECT_EQ(ProbeLog().back(), std::string("BM_Playlist.SetText=") + shown) << name;
  }
}

TEST_F(CurrentPlaylistTest, ShuffleKeepsTheModifiedFlag) {
  for (bool modified : {true, false}) {
    StartWith("a\r\nb\r\nc\r\n");
    // Both values are tried, because the shuffle of LineListFile saves and so lowers the flag;
    // here it has to come out as it went in.
    CurrentPlaylist::WorkingFile().Modified = modified;
    CurrentPlaylist::Shuffle();
    EXPECT_EQ(CurrentPlaylist::IsModified(), modified);
    EXPECT_EQ(CurrentPlaylist::WorkingFile().Lines.size(), 3u);
    // The order is random, so only the size is checked: three entries of one letter plus CR LF
    // make 9 bytes.
    EXPECT_EQ(folder.Read("temp.m3u").size(), 9u);
  }
}

}  // namespace
