// Listing drives, folders and CD track names, and the order of entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "browsers/directory_listing.h"
#include "browsers/tests/cd_image.h"
#include "browsers/tests/temp_folder.h"

namespace {

using browsers::DirectoryEntry;
using browsers::DirectoryListing;
using browsertest::TempFolder;

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// content.
std::vector<std::string> Names(const DirectoryListing& listing) {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : listing.Entries) names.push_back(entry.Name);
  return names;
}

// The pointer leads into listing.Entries, so it is good only until the listing is filled again or
// destroyed. A name that is not listed gives null.
const DirectoryEntry* Find(const DirectoryListing& listing, const std::string& name) {
  for (const DirectoryEntry& entry : listing.Entries)
    if (entry.Name == name) return &entry;
  return nullptr;
}

TEST(DirectoryListing, DrivesKeepTheVolumeOrderWithTheirKinds) {
  using platform::VolumeKind;
  std::vector<platform::Volume> volumes = {
      {'C', "/", VolumeKind::Fixed, "/dev/sda1", "", "ext4"},
      {'D', "", VolumeKind::CdRom, "/dev/sr0", "", ""},
      {'E', "/media/stick", VolumeKind::Removable, "/dev/sdb1", "", "vfat"},
      {'F', "/net", VolumeKind::Network, "srv:/x", "", "nfs"},
  };
  DirectoryListing listing;
  // A made-up volume table stands in for the machine's drives, so letters, kinds and count are
  // known beforehand.
  listing.ListDrivesFrom(volumes);
  ASSERT_EQ(Names(listing), (std::vector<std::string>{"C:", "D:", "E:", "F:"}));
  // Kinds in letter order: fixed 1, CD 3, removable 2, network 4. They don't rise with the
  // letters, so a listing sorted by kind would fail here.
  int kinds[] = {1, 3, 2, 4};
  for (size_t i = 0; i < 4; ++i) {
    const DirectoryEntry& entry = listing.Entries[i];
    EXPECT_EQ(entry.Kind, kinds[i]) << entry.Name;
    EXPECT_EQ(entry.Text, entry.Name);
    // The path of a drive is its letter, such as "E:", and not the folder it is mounted on, here
    // "/media/stick".
    EXPECT_EQ(entry.FullPath, entry.Name);
    EXPECT_EQ(entry.Extension, "");
  }
}

TEST(DirectoryListing, ANewListingHoldsTheDrivesOfThisMachine) {
  // Construction alone fills the entries; no List call is needed to start at the drives.
  DirectoryListing listing;
  ASSERT_FALSE(listing.Entries.empty());
  EXPECT_EQ(listing.Entries[0].Name, "C:");
  EXPECT_EQ(listing.Entries[0].Kind, browsers::kKindFixedDrive);
}

TEST(DirectoryListing, EntriesSplitNameTextAndExtension) {
  TempFolder temp;
  temp.Folder("My.Folder");
  temp.File("song.live.mp3");
  temp.File("README");
  temp.File(".hidden");
  DirectoryListing listing;
  listing.ListFolder(temp.Path());
  // A file name is split at its last dot, so song.live.mp3 gives "song.live" and "mp3", and
  // .hidden gives an empty text. A folder keeps its whole name, dots included, and has "<dir>" in
  // place of an extension.
  struct Case {
    const char* name;
    const char* text;
    const char* extension;
    int kind;
  } cases[] = {
      {"My.Folder", "My.Folder", "<dir>", 5},
      {"song.live.mp3", "song.live", "mp3", 6},
      {"README", "README", "", 6},
      {".hidden", "", "hidden", 6},
  };
  ASSERT_EQ(listing.Entries.size(), 4u);
  for (const Case& c : cases) {
    const DirectoryEntry* entry = Find(listing, c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->Text, c.text);
    EXPECT_EQ(entry->Extension, c.extension);
    EXPECT_EQ(entry->Kind, c.kind);
    EXPECT_EQ(entry->FullPath, temp / c.name);
  }
}

TEST(DirectoryListing, DoubledAndTrailingSeparatorsListTheSamePlace) {
  TempFolder temp;
  temp.File("a.mp3");
  std::string doubled = temp.Path();
  // Doubles the separator before the last part: "/tmp/x" becomes "/tmp//x", and the loop lists it
  // as "/tmp//x//". FullPath must still come out with single separators.
  doubled.insert(doubled.rfind('/'), "/");
  for (const std::string& path : {temp.Path(), temp.Path() + "/", doubled + "//"}) {
    DirectoryListing listing;
    listing.ListFolder(path);
    ASSERT_EQ(listing.Entries.size(), 1u) << path;
    EXPECT_EQ(listing.Entries[0].FullPath, temp / "a.mp3") << path;
  }
}

TEST(DirectoryListing, ABackSlashIsPartOfAFolderNameNotASeparator) {
  TempFolder temp;
  // Both places exist on disk: one folder named "a\b", and a folder b inside a. If the back slash
  // were read as a separator, other.mp3 would be listed instead of inner.mp3.
  temp.File("a\\b/inner.mp3");
  temp.File("a/b/other.mp3");
  DirectoryListing listing;
  listing.ListFolder(temp / "a\\b");
  ASSERT_EQ(listing.Entries.size(), 1u);
  EXPECT_EQ(listing.Entries[0].FullPath, temp / "a\\b/inner.mp3");
}

TEST(DirectoryListing, TheEmptyPathListsTheCurrentFolderByRelativeNames) {
  TempFolder temp;
  temp.File("here.mp3");
  std::string before = std::filesystem::current_path().string();
  std::filesystem::current_path(temp.Path());
  DirectoryListing listing;
  listing.ListFolder("");
  // The current folder belongs to the whole process. It is put back before the first ASSERT, which
  // would otherwise leave the function early and leave later tests in the scratch folder.
  std::filesystem::current_path(before);
  ASSERT_EQ(listing.Entries.size(), 1u);
  EXPECT_EQ(listing.Entries[0].FullPath, "here.mp3");
}

// Texts equal but for case ("Rock", "rock") keep a fixed order: by the whole name.
TEST(DirectoryListing, FoldersComeFirstThenTextsWithoutRegardToCase) {
  TempFolder temp;
  for (const char* file :
       {"zz.mp3", "rock.wav", "Zulu.mp3", "ABD.wav", "abc.wav", "Rocky.mp3", "Rock.mp3"})
    temp.File(file);
  temp.Folder("zfolder");
  temp.Folder("Afolder");
  DirectoryListing listing;
  listing.ListFolder(temp.Path());
  // "abc" precedes "ABD" because c and d are compared without case. Rock.mp3 and rock.wav tie on
  // their text, and the whole name then decides: "R" (82) comes before "r" (114).
  EXPECT_EQ(Names(listing),
            (std::vector<std::string>{"Afolder", "zfolder", "abc.wav", "ABD.wav", "Rock.mp3",
                                      "rock.wav", "Rocky.mp3", "Zulu.mp3", "zz.mp3"}));
}

TEST(DirectoryListing, EntryOrderRules) {
  // Name stays empty, so a tie on kind and text can't be settled by the whole name. That is why
  // "same" and "SAME" give false, as a strict ordering requires for equal entries.
  auto entry = [](const std::string& text, int kind) {
    DirectoryEntry e;
    e.Text = text;
    e.Kind = kind;
    return e;
  };
  struct Case {
    DirectoryEntry a, b;
    bool less;
  } cases[] = {
      {entry("z", 5), entry("a", 6), true},     // folders before files
      {entry("a", 6), entry("z", 5), false},
      {entry("abc", 6), entry("ABD", 6), true},
      {entry("Zulu", 6), entry("zz", 6), true},
      {entry("Rock", 6), entry("Rocky", 6), true},
      {entry("\xc3\x84", 6), entry("A", 6), true},  // bytes above 127 count as negative
      {entry("same", 6), entry("SAME", 6), false},  // equal texts: neither first
      {entry("[", 6), entry("a", 6), false},        // only a..z are folded: "[" > "A"
  };
  // Two of the byte cases in numbers: 0xC3 is 195, or -61 as a signed byte, and so sorts before
  // "A" (65). "a" is folded up to 65, which puts "[" (91) after it; folding down to 97 would turn
  // that result around.
  for (const Case& c : cases)
    EXPECT_EQ(browsers::DirectoryEntryLess(c.a, c.b), c.less) << c.a.Text << " < " << c.b.Text;
}

TEST(DirectoryListing, AMissingOrEmptyFolderListsNothing) {
  TempFolder temp;
  temp.Folder("empty");
  temp.File("file.mp3");
  DirectoryListing listing;
  for (const std::string& path : {temp / "empty", temp / "missing", temp / "file.mp3"}) {
    // The listing is filled anew before each path, so an empty result shows that the old entries
    // were cleared and not that there were none. The three paths are an empty folder, a missing
    // one and a plain file.
    listing.ListFolder(temp.Path());
    ASSERT_FALSE(listing.Entries.empty());
    listing.ListFolder(path);
    EXPECT_TRUE(listing.Entries.empty()) << path;  // never the previous content
  }
}

TEST(DirectoryListing, LinksAreListedAndMarked) {
  TempFolder temp;
  temp.Folder("real");
  std::filesystem::create_directory_symlink(temp / "real", temp / "loop");
  DirectoryListing listing;
  listing.ListFolder(temp.Path());
  ASSERT_EQ(listing.Entries.size(), 2u);
  const DirectoryEntry* loop = Find(listing, "loop");
  ASSERT_NE(loop, nullptr);
  // A link to a folder counts as a folder, so it sorts and shows like one; the Link flag alone
  // tells it from the real folder.
  EXPECT_EQ(loop->Kind, browsers::kKindFolder);
  EXPECT_TRUE(loop->Link);
  EXPECT_FALSE(Find(listing, "real")->Link);
}

TEST(DirectoryListing, TheRootDriveListsTheRootFolder) {
  DirectoryListing listing;
  listing.ListFolder("C:");
  const DirectoryEntry* tmp = Find(listing, "tmp");
  ASSERT_NE(tmp, nullptr);
  // The drive letter is replaced by the folder it stands for, without a doubled separator: "/tmp",
  // not "C:/tmp" or "//tmp".
  EXPECT_EQ(tmp->FullPath, "/tmp");
}

TEST(DirectoryListing, TrackNamesFollowTheDrive) {
  DirectoryListing listing;
  // The names are made from the drive and the count alone, with no disc read. Numbers are padded
  // to two digits, so track 1 is Track01 and track 12 is Track12.
  listing.ListTrackNames("D:", 12);
  ASSERT_EQ(listing.Entries.size(), 12u);
  EXPECT_EQ(listing.Entries[0].Name, "Track01.cda");
  EXPECT_EQ(listing.Entries[0].Text, "Track01");
  EXPECT_EQ(listing.Entries[0].Extension, "cda");
  EXPECT_EQ(listing.Entries[0].FullPath, "D:/Track01.cda");
  EXPECT_EQ(listing.Entries[11].FullPath, "D:/Track12.cda");
  for (const DirectoryEntry& entry : listing.Entries) EXPECT_EQ(entry.Kind, 6);
  // Each call replaces the entries of the one before: twelve become one, and a count of zero
  // leaves none.
  listing.ListTrackNames("D:", 1);
  ASSERT_EQ(listing.Entries.size(), 1u);
  EXPECT_EQ(listing.Entries[0].FullPath, "D:/Track01.cda");
  listing.ListTrackNames("D:", 0);
  EXPECT_TRUE(listing.Entries.empty());
}

TEST(DirectoryListing, AnAudioCdListsItsTracksInOrder) {
  TempFolder temp;
  // 75 sectors make a second, so each track of 150 lasts two seconds.
  std::vector<cdimage::Track> twelve(12, cdimage::Track{150});
  std::string album = cdimage::Write(temp.Path(), "album", twelve);
  std::string single = cdimage::Write(temp.Path(), "single", {cdimage::Track{300}});
  // The images join the drive table only while this object lives, so it has to exist before
  // DriveOf looks up a letter and until the last listing is made.
  cdimage::Drives drives({album, single});
  DirectoryListing listing;
  // The letter is looked up by image path, since it depends on which other volumes the machine
  // has.
  std::string drive = cdimage::Drives::DriveOf(album);
  listing.ListCdTracks(drive);
  ASSERT_EQ(listing.Entries.size(), 12u);
  EXPECT_EQ(listing.Entries[0].FullPath, drive + "/Track01.cda");
  EXPECT_EQ(listing.Entries[11].Name, "Track12.cda");
  listing.ListCdTracks(cdimage::Drives::DriveOf(single));
  ASSERT_EQ(listing.Entries.size(), 1u);  // a one-track disc is a CD with one track
  EXPECT_EQ(listing.Entries[0].Name, "Track01.cda");
}

TEST(DirectoryListing, ADriveWithoutAReadableDiscListsNoTracks) {
  DirectoryListing listing;
  // Three entries are put in first, so that the failed read has something to clear.
  listing.ListTrackNames("D:", 3);
  listing.ListCdTracks("Q:");  // no such drive
  EXPECT_TRUE(listing.Entries.empty());
}

}  // namespace
