// The file commands through the real PlayerCommand, on real files in a scratch folder: the
// listers, trees and the text edit are probes that answer from the database.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include <filesystem>
#include <fstream>

#include "commands/tests/command_fixture.h"
#include "platform/fakes/fake_window_backend.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/slow_reads.h"
#include "platform/fakes/test_fs_mount.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/files/text_file.h"
#include "playlists/current_playlist.h"
#include "platform/fakes/eventually.h"

namespace {

namespace fs = std::filesystem;
using commandtest::Log;
using commandtest::TypedTexts;
using Lines = std::vector<std::string>;
namespace slow_reads = platform::fakes::slow_reads;

// Runs the Delete, Copy, Move, Rename, NewFolder and NewSubFolder handlers of PlayerCommand on
// real files, then checks the disk, the message boxes and the probes' log. A test first gives the
// probes their answers through Items and Answer, and Drop fills in DND where a source and a target
// are needed; Call then runs the handler directly, so its bool answer can be checked too. The
// rules here are appended to the player's section by Start: Allow names the controls a command may
// come from, Attribute names what is asked of each item. Log, typed texts, trash and ShiftKeyHeld
// outlive a single test, so SetUp resets them before the next.
constexpr const char* kRules = R"(
(PlayerCommand (PC_PlayerCommand
  .Window = W_MainScreen
  .Text.RenameFile = File name
  .Text.RenameFolder = Folder name
  .Text.NewFolder = New folder
  (DragDrop
    (Delete
    .Allow = all
      (Attribute
      .Default = FullPath
      .C_PlaylistFileLister = ListIndex
      )
    )
    (Copy
    .Allow = all
      (Attribute
      .Default = FullPath
      )
    )
    (Move
      (Allow
      : C_Playlist
      )
      (Attribute
      .Default = FullPath
      )
    )
    (Rename
      (Allow
      : C_ArchivLister
      : C_Archiv
      )
    )
    (NewFolder
      (Allow
      : C_Archiv
      )
    )
    (NewSubFolder
      (Allow
      : C_Archiv
      )
    )
  )
))
(Window (W_MainScreen
.Title = main
))
(ArchivLister (C_ArchivLister
.X = 0
))
(ArchivTree (C_Archiv
.X = 0
))
(ExplorerLister (C_ExplorerLister
.X = 0
))
(PlaylistTree (C_Playlist
.X = 0
))
(PlaylistFileLister (C_PlaylistFileLister
.X = 0
))
(TextEdit (TE_TextEdit
.X = 0
))
(DragDrop (DND
.X = 0
))
(Texte (T_Texte
  .RenameError.Text = cannot rename %s
  .RenameExists.Text = cannot rename %s: %s is there
  .NewFolderError.Text = cannot make %s: %s
  .FileOperationError.Text = %s
  .DeleteForGood.Text = delete %s for good?
))
)";

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// bytes are in the file before the next line runs. The parent folder must exist, because a failed
// open raises nothing here.
void Touch(const std::string& path, const std::string& content = "tone") {
  std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as "", so a comparison with a non-empty text also proves that
// the file is there.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// HOME must be set, since a std::string cannot be made from a null pointer. It is read again at
// each call.
std::string Trash() { return std::string(std::getenv("HOME")) + "/.local/share/Trash"; }

class FileOperationsTest : public commandtest::CommandTest {
 protected:
  // The trash is emptied because the tests expect exact names in it: a song.mp3 left by an earlier
  // test would push the next one to song.mp3.2. The error code keeps remove_all from throwing.
  void SetUp() override {
    Start(kRules);
    commands::ShiftKeyHeld = [] { return false; };
    std::error_code ignored;
    fs::remove_all(Trash(), ignored);
  }
  // ShiftKeyHeld is global, so a test that set it, even one cut short by an ASSERT, must not leave
  // Shift held for the next.
  void TearDown() override { commands::ShiftKeyHeld = [] { return false; }; }

  platform::fakes::ScratchFolder folder_;
  // Shown() keeps growing through a test, so a test that loops over cases compares its size before
  // and after the call.
  platform::ScriptedMessageBox boxes_;
};

TEST_F(FileOperationsTest, DeleteSendsTheItemsToTheTrashWithTheirInformation) {
  Touch(folder_ / "one song.mp3");
  fs::create_directory(folder_ / "Album");
  Touch(folder_ / "Album/two.wav");
  // A file and a folder with content go in one command, so the folder has to arrive in the trash
  // with its tree whole.
  Items("ArchivLister", "C_ArchivLister", "FullPath",
        {folder_ / "one song.mp3", folder_ / "Album"});
  EXPECT_TRUE(Call("Delete", "C_ArchivLister"));
  EXPECT_FALSE(fs::exists(folder_ / "one song.mp3"));
  EXPECT_FALSE(fs::exists(folder_ / "Album"));
  EXPECT_EQ(Read(Trash() + "/files/one song.mp3"), "tone");
  EXPECT_TRUE(fs::exists(Trash() + "/files/Album/two.wav"));
  const std::string info = Read(Trash() + "/info/one song.mp3.trashinfo");
  // rfind at position 0 tests for a prefix, which leaves the changing date open. The space is
  // written as %20 in Path, while the trashed file keeps its plain name. The scratch folder's own
  // path is compared as it stands, so it must hold no character that needs encoding.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + folder_.Path() + "/one%20song.mp3\nDeletionDate=",
                       0),
            0u)
      << info;
  // Two items give a single reload of the lister, and comparing the whole log shows that no other
  // probe was told anything.
  EXPECT_EQ(Log(), (Lines{"C_ArchivLister.Visible=reload.0"}));
  for (const auto& box : boxes_.Shown()) ADD_FAILURE() << box.caption << ": " << box.text;
}

TEST_F(FileOperationsTest, TheSameNameTrashedTwiceKeepsBoth) {
  for (const char* content : {"first", "second"}) {
    Touch(folder_ / "song.mp3", content);
    Items("ArchivLister", "C_ArchivLister", "FullPath", {folder_ / "song.mp3"});
    EXPECT_TRUE(Call("Delete", "C_ArchivLister"));
  }
  // The first song keeps its name; the second finds it taken and gets .2 after the whole name,
  // extension included. Its information file carries the same number, which keeps the pair
  // together.
  EXPECT_EQ(Read(Trash() + "/files/song.mp3"), "first");
  EXPECT_EQ(Read(Trash() + "/files/song.mp3.2"), "second");
  EXPECT_TRUE(fs::exists(Trash() + "/info/song.mp3.2.trashinfo"));
}

TEST_F(FileOperationsTest, TheTreesWorkingFolderIsNeverDeleted) {
  fs::create_directories(folder_ / "Working");
  fs::create_directories(folder_ / "Other");
  // The protected folder is whatever the tree's own WorkingPath holds, so it must be set before
  // Delete is called.
  engine_->Set("ArchivTree", "C_Archiv", "WorkingPath", folder_ / "Working");
  // Alone (also written with a trailing separator) it deletes nothing and is not handled.
  Items("ArchivTree", "C_Archiv", "FullPath", {folder_ / "Working/"});
  EXPECT_FALSE(Call("Delete", "C_Archiv"));
  EXPECT_TRUE(fs::exists(folder_ / "Working"));
  // Count goes from 1 to 2 and item 0 is overwritten. The working folder is passed over and the
  // rest of the selection is still deleted, so this time the command counts as handled.
  Items("ArchivTree", "C_Archiv", "FullPath", {folder_ / "Working", folder_ / "Other"});
  EXPECT_TRUE(Call("Delete", "C_Archiv"));
  EXPECT_TRUE(fs::exists(folder_ / "Working"));
  EXPECT_FALSE(fs::exists(folder_ / "Other"));
}

// The playlist tree shows its playlist folder itself as a row: deleting it deletes nothing.
TEST_F(FileOperationsTest, TheFolderHoldingTheWorkingFolderIsNeverDeleted) {
  fs::create_directories(folder_ / "Playlists/New");
  engine_->Set("PlaylistTree", "C_Playlist", "WorkingPath", folder_ / "Playlists/New");
  Items("PlaylistTree", "C_Playlist", "FullPath", {folder_ / "Playlists"});
  // The item is the parent of WorkingPath, not equal to it. Comparing for equality alone would let
  // it through and take New along with it.
  EXPECT_FALSE(Call("Delete", "C_Playlist"));
  EXPECT_TRUE(fs::exists(folder_ / "Playlists/New"));
}

TEST_F(FileOperationsTest, DeleteWithShiftAsksAndThenDeletesForGood) {
  commands::ShiftKeyHeld = [] { return true; };
  Touch(folder_ / "a.mp3");
  Items("ArchivLister", "C_ArchivLister", "FullPath", {folder_ / "a.mp3"});
  // The answer must be queued before the call that shows the box. A No keeps the file, yet the
  // command still counts as handled.
  boxes_.Answer(platform::BoxAnswer::No);
  EXPECT_TRUE(Call("Delete", "C_ArchivLister"));
  EXPECT_TRUE(fs::exists(folder_ / "a.mp3"));
  boxes_.Answer(platform::BoxAnswer::Yes);
  EXPECT_TRUE(Call("Delete", "C_ArchivLister"));
  EXPECT_FALSE(fs::exists(folder_ / "a.mp3"));
  // Delete with Shift goes past the trash, so the file must not turn up there either.
  EXPECT_FALSE(fs::exists(Trash() + "/files/a.mp3"));
  // An ASSERT, because the next line indexes the list. Both calls asked, one box each.
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(boxes_.Shown()[0].text, "delete " + (folder_ / "a.mp3") + " for good?");
}

TEST_F(FileOperationsTest, DeleteInThePlaylistRemovesEntriesAndKeepsTheFiles) {
  Touch(folder_ / "a.mp3");
  // The / binds tighter than the +, so this joins two full paths, each ended by \r\n: entry 0 is
  // a.mp3 and entry 1 is b.mp3, which need not exist on disk.
  platform::WriteFileAtomic(folder_ / "temp.m3u", folder_ / "a.mp3\r\n" + folder_ / "b.mp3\r\n");
  // The working file is shared by the whole process, so it is pointed at this test's list and
  // loaded before the command uses it.
  playlists::LineListFile& file = playlists::CurrentPlaylist::WorkingFile();
  file.SetFileName(folder_ / "temp.m3u");
  file.Load();
  // The rules name ListIndex for this lister in place of FullPath, so Delete receives the position
  // 0 and drops a line of the list, leaving the song on disk.
  Items("PlaylistFileLister", "C_PlaylistFileLister", "ListIndex", {"0"});
  EXPECT_TRUE(Call("Delete", "C_PlaylistFileLister"));
  EXPECT_EQ(Read(folder_ / "temp.m3u"), folder_ / "b.mp3\r\n");
  EXPECT_TRUE(fs::exists(folder_ / "a.mp3"));
  EXPECT_EQ(Log(), (Lines{"C_PlaylistFileLister.Visible=reload.0"}));
}

TEST_F(FileOperationsTest, ADroppedCopyRenamesOnCollisionAndShiftMoves) {
  fs::create_directories(folder_ / "from");
  fs::create_directories(folder_ / "to");
  Touch(folder_ / "from/song.mp3", "new");
  Touch(folder_ / "to/song.mp3", "old");
  Items("ExplorerLister", "C_ExplorerLister", "FullPath", {folder_ / "from/song.mp3"});
  Answer("ArchivTree", "C_Archiv", "FullPath", folder_ / "to");
  Drop("ExplorerLister", "C_ExplorerLister", "ArchivTree", "C_Archiv");
  EXPECT_TRUE(Call("Copy", "DND"));
  EXPECT_EQ(Read(folder_ / "to/song.mp3"), "old");
  EXPECT_EQ(Read(folder_ / "to/song (2).mp3"), "new");
  EXPECT_TRUE(fs::exists(folder_ / "from/song.mp3"));
  // Both sides are reloaded, the source first and then the target.
  EXPECT_EQ(Log(), (Lines{"C_ExplorerLister.Visible=reload.0", "C_Archiv.Visible=reload.0"}));

  commands::ShiftKeyHeld = [] { return true; };
  // The drop and the answers still stand from the first call. With song.mp3 and song (2).mp3 now
  // taken, the moved file becomes song (3).mp3.
  EXPECT_TRUE(Call("Copy", "DND"));
  EXPECT_FALSE(fs::exists(folder_ / "from/song.mp3"));
  EXPECT_EQ(Read(folder_ / "to/song (3).mp3"), "new");
}

TEST_F(FileOperationsTest, CopyWithoutADropTargetDoesNothing) {
  Touch(folder_ / "song.mp3");
  Items("ArchivLister", "C_ArchivLister", "FullPath", {folder_ / "song.mp3"});
  // The value names the lister itself and not DND, so there is no target. The command still
  // answers true, and the empty log shows that nothing was reloaded.
  EXPECT_TRUE(Call("Copy", "C_ArchivLister"));
  EXPECT_TRUE(Log().empty());
}

TEST_F(FileOperationsTest, MoveGoesToTheTargetsCommandTarget) {
  fs::create_directories(folder_ / "lists/sub");
  Touch(folder_ / "lists/a.m3u");
  Items("PlaylistTree", "C_Playlist", "FullPath", {folder_ / "lists/a.m3u"});
  // Move takes its destination from the target's CommandTarget, where Copy asks the target for
  // FullPath.
  engine_->Set("PlaylistTree", "C_Playlist", "CommandTarget", folder_ / "lists/sub");
  Drop("PlaylistTree", "C_Playlist", "PlaylistTree", "C_Playlist");
  EXPECT_TRUE(Call("Move", "DND"));
  EXPECT_TRUE(fs::exists(folder_ / "lists/sub/a.m3u"));
  // Source and target are the same control, which is reloaded once and not twice.
  EXPECT_EQ(Log(), (Lines{"C_Playlist.Visible=reload.0"}));
}

// While a dropped song is copied or moved, the main thread goes on pumping: a task posted
// meanwhile runs before the operation ends, and sees the progress window titled after it.
TEST_F(FileOperationsTest, ACopyRunsBesideTheWindowsUnderAProgressWindowNamedAfterIt) {
  platform::ManualClock clock;
  auto owned = std::make_unique<platform::FakeWindowBackend>(clock);
  // Ownership passes to the window system below; this plain pointer stays good for looking at the
  // windows as long as system lives.
  platform::FakeWindowBackend* backend = owned.get();
  platform::WindowSystem system(std::move(owned), clock);
  platform::WindowSystem::SetCurrent(&system);
  struct Case {
    bool shift;
    std::string target;  // a move to another file system copies, as slowly
    const char* title;
  } cases[] = {{false, folder_ / "to", "Copy"}, {true, "/dev/shm", "Move"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fs::create_directories(c.target);
    const std::string song(3 << 20, 's');
    Touch(folder_ / "song.wav", song);
    // The hold is in place before the command starts and is let go by the poster thread, so the
    // copy cannot finish before the window has been looked for.
    slow_reads::Hold("song.wav", 1);
    Items("ExplorerLister", "C_ExplorerLister", "FullPath", {folder_ / "song.wav"});
    Answer("ArchivTree", "C_Archiv", "FullPath", c.target);
    Drop("ExplorerLister", "C_ExplorerLister", "ArchivTree", "C_Archiv");
    // The unary plus turns each lambda into a plain function pointer, giving both arms the same
    // type.
    commands::ShiftKeyHeld = c.shift ? +[] { return true; } : +[] { return false; };
    // Set by a task on the main thread and read by the poster thread, hence atomic. The title is
    // written and read on the main thread alone.
    std::atomic<bool> seen{false};
    std::string title;
    // The window shows once the copy has lasted a moment: tasks posted one after another look
    // for it from the main thread until one finds it (a minute at most), then the copy may end.
    std::thread poster([&] {
      platform::fakes::Eventually([&] {
        // The look owns its flag: a look the guard gave up on still runs safely later.
        auto looked = std::make_shared<std::atomic<bool>>(false);
        system.PostToMainThread([&, looked] {
          for (platform::WindowId id = 1; id < 100; ++id)
            if (const auto* window = backend->Window(id); window && window->shown) {
              title = window->title;
              seen = true;
            }
          *looked = true;
        });
        // Waits for this look to have run before judging it, so looks do not pile up. A look that
        // found no window gives false, and the outer Eventually posts another.
        return platform::fakes::Eventually([looked] { return looked->load(); }) && seen;
      });
      // Reached also when the outer wait gives up: the copy can then end, Call can return, and the
      // test fails on seen instead of hanging.
      slow_reads::Release();
    });
    EXPECT_TRUE(Call("Copy", "DND"));
    // The thread uses locals of this pass by reference, so it must end before they are checked and
    // go out of scope.
    poster.join();
    EXPECT_TRUE(seen) << "no task found the progress window while the copy ran";
    EXPECT_EQ(title, c.title);
    const std::string copied = c.target + "/song.wav";
    EXPECT_EQ(Read(copied), song);
    EXPECT_EQ(fs::exists(folder_ / "song.wav"), !c.shift);
    // /dev/shm lies outside the scratch folder, which would not clear it, and a copy left there
    // would make the next run's song take another name.
    fs::remove(copied);
    fs::remove(folder_ / "song.wav");
  }
  // system is a local, so the global pointer to it must be cleared before it is destroyed.
  platform::WindowSystem::SetCurrent(nullptr);
}

// The archive lister's first item is folder_/old.mp3, shown as "old".
struct RenameCase {
  std::string typed;
  // The answer expected from Call. A refused name still counts as handled; Escape and an unchanged
  // name do not.
  bool handled;
  std::string present;  // the file that holds the song afterwards
  bool errorBox;
};

TEST_F(FileOperationsTest, RenameOfAFileKeepsItsExtensionAndNeverReplaces) {
  const RenameCase cases[] = {
      {"new", true, "new.mp3", false},
      {"a/b", true, "a_b.mp3", false},     // a separator never moves it elsewhere
      {"taken", true, "old.mp3", true},    // an existing name is refused
      {"", false, "old.mp3", false},       // Escape
      {"old", false, "old.mp3", false},    // unchanged
  };
  for (const RenameCase& test : cases) {
    SCOPED_TRACE(test.typed);
    // A case may have renamed old.mp3, so each starts from a new folder with the same two files.
    fs::remove_all(folder_.Path());
    fs::create_directories(folder_.Path());
    Touch(folder_ / "old.mp3", "song");
    Touch(folder_ / "taken.mp3", "other");
    Make("ArchivLister", "C_ArchivLister");
    for (const auto& [query, answer] :
         std::map<std::string, std::string>{{"Y.0", "34"},
                                            {"X.0", "20"},
                                            {"FullPath.0", folder_ / "old.mp3"},
                                            {"Name.0", "old.mp3"},
                                            {"Text.0", "old"},
                                            {"Typ.0", "File"},
                                            {"Extension.0", "mp3"}})
      Answer("ArchivLister", "C_ArchivLister", query, answer);
    // Drops the lines of the case before, so that front() below is the first line of this one.
    Log().clear();
    TypedTexts() = {test.typed};
    const size_t boxesBefore = boxes_.Shown().size();
    EXPECT_EQ(Call("Rename", "C_ArchivLister"), test.handled);
    EXPECT_EQ(Read(folder_ / test.present), "song");
    EXPECT_EQ(Read(folder_ / "taken.mp3"), "other");
    EXPECT_EQ(boxes_.Shown().size() - boxesBefore, test.errorBox ? 1u : 0u);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().front(), "TE_TextEdit.Label=File name");
    // The text offered is the item's Text, "old", without its extension. Typing "new" therefore
    // gives new.mp3, and typing "taken" runs into taken.mp3.
    EXPECT_EQ(Logged("TE_TextEdit.Get"), Lines{"TE_TextEdit.Get=old"});
  }
  // Refused because the name is taken, the message says so.
  EXPECT_EQ(boxes_.Shown().back().text, "cannot rename old.mp3: taken.mp3 is there");
}

TEST_F(FileOperationsTest, RenamingTheArchiveWorkingFolderLeavesItInPlace) {
  fs::create_directories(folder_ / "Working");
  engine_->Set("ArchivTree", "C_Archiv", "WorkingPath", folder_ / "Working");
  for (const auto& [query, answer] : std::map<std::string, std::string>{
           {"Y.0", "17"}, {"FullPath.0", folder_ / "Working"}, {"Name.0", "Working"},
           {"Typ.0", "Folder"}})
    Answer("ArchivTree", "C_Archiv", query, answer);
  // This item has no X.0 answer: the text edit's X=5 comes from the tree's own X, while its Y=17
  // comes from the item's Y.0.
  engine_->Set("ArchivTree", "C_Archiv", "X", "5");
  TypedTexts() = {"Done"};
  EXPECT_TRUE(Call("Rename", "C_Archiv"));
  EXPECT_TRUE(fs::is_directory(folder_ / "Done"));
  // Only Working existed before. It was renamed to Done, and a folder is there again under the old
  // name, so WorkingPath still leads somewhere.
  EXPECT_TRUE(fs::is_directory(folder_ / "Working"));
  EXPECT_EQ(Logged("TE_TextEdit"), (Lines{"TE_TextEdit.Label=Folder name", "TE_TextEdit.X=5",
                                          "TE_TextEdit.Y=17", "TE_TextEdit.Get=Working"}));
}

TEST_F(FileOperationsTest, NewFoldersGoBesideOrInsideAndATakenNameIsReported) {
  fs::create_directories(folder_ / "Shown/Picked");
  Answer("ArchivTree", "C_Archiv", "Current.0", folder_ / "Shown");
  Answer("ArchivTree", "C_Archiv", "FullPath.0", folder_ / "Shown/Picked");
  Answer("ArchivTree", "C_Archiv", "X.0", "40");
  Answer("ArchivTree", "C_Archiv", "Y.0", "51");
  // One text for each of the next four calls, in order: Inner for NewSubFolder, then for NewFolder
  // Beside, Beside again (now taken) and Escape.
  TypedTexts() = {"Inner", "Beside", "Beside", ""};
  // NewSubFolder builds inside the picked item, FullPath.0, and reloads with reload.0. NewFolder
  // builds beside it, in Current.0, and reloads with a bare reload.
  EXPECT_TRUE(Call("NewSubFolder", "C_Archiv"));
  EXPECT_TRUE(fs::is_directory(folder_ / "Shown/Picked/Inner"));
  EXPECT_EQ(Logged("TE_TextEdit"),
            (Lines{"TE_TextEdit.X=40", "TE_TextEdit.Y=51", "TE_TextEdit.Get=New folder"}));
  EXPECT_EQ(Logged("C_Archiv.Visible"), Lines{"C_Archiv.Visible=reload.0"});
  Log().clear();
  EXPECT_TRUE(Call("NewFolder", "C_Archiv"));
  EXPECT_TRUE(fs::is_directory(folder_ / "Shown/Beside"));
  EXPECT_EQ(Logged("C_Archiv.Visible"), Lines{"C_Archiv.Visible=reload"});
  EXPECT_TRUE(boxes_.Shown().empty());
  // A taken name is reported in a box, but the command still counts as handled.
  EXPECT_TRUE(Call("NewFolder", "C_Archiv"));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "cannot make " + folder_ / "Shown/Beside: File exists");
  EXPECT_FALSE(Call("NewFolder", "C_Archiv"));  // Escape
  EXPECT_FALSE(Call("NewFolder", "C_ArchivLister"));  // not allowed from there
}

// A folder the system refuses is reported with the folder and the system's reason.
TEST_F(FileOperationsTest, ANewFolderTheSystemRefusesIsReportedWithItsReason) {
  // A path that goes through a plain file is refused for every user, root included, which a folder
  // closed by its permissions would not be.
  std::ofstream(folder_ / "not a folder") << "a file";
  Answer("ArchivTree", "C_Archiv", "FullPath.0", folder_ / "not a folder");
  TypedTexts() = {"Inner"};
  EXPECT_TRUE(Call("NewSubFolder", "C_Archiv"));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "cannot make " + folder_ / "not a folder/Inner: Not a directory");
}

// The disks users keep music on (tools/test_fs): songs copied and moved onto a FAT stick, a
// network share and a plain disk arrive whole under their names, with nothing else left there,
// and no box says otherwise.
class FileOperationsOnDiskTest : public FileOperationsTest,
                                 public ::testing::WithParamInterface<platform::fakes::TestDisk> {
 protected:
  // Lists one level only. A sorted set makes the order of the directory listing irrelevant, and
  // comparing it whole reveals any stray or temporary file.
  static std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  }
};

TEST_P(FileOperationsOnDiskTest, CopyAndMoveArriveWholeUnderTheirNames) {
  // Mounted below the scratch folder. As a local of the test body it is destroyed before the
  // fixture's folder_.
  platform::fakes::TestFsMount disk(TG_TEST_FS_PROGRAM, folder_.Path(), GetParam().options);
  // A machine that cannot offer such a disk skips the test; a mount that should have worked and
  // did not is a failure.
  if (disk.Unavailable()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  const std::string album = disk.Path() + "/Album", lists = disk.Path() + "/lists";
  fs::create_directories(album);
  fs::create_directories(lists + "/sub");
  Touch(album + "/song.wav", "older");
  Touch(folder_ / "song.wav", "new");
  Touch(folder_ / "moved.wav", "moved");
  Touch(lists + "/a.m3u", "list");

  // A copy beside an older song of the same name: a name of its own.
  Items("ExplorerLister", "C_ExplorerLister", "FullPath", {folder_ / "song.wav"});
  Answer("ArchivTree", "C_Archiv", "FullPath", album);
  Drop("ExplorerLister", "C_ExplorerLister", "ArchivTree", "C_Archiv");
  EXPECT_TRUE(Call("Copy", "DND"));
  // Copy with Shift held moves the song from another disk.
  Items("ExplorerLister", "C_ExplorerLister", "FullPath", {folder_ / "moved.wav"});
  commands::ShiftKeyHeld = [] { return true; };
  // Only the item and the Shift key changed: the drop on C_Archiv and its answer, the album
  // folder, still stand from the copy above.
  EXPECT_TRUE(Call("Copy", "DND"));
  // Move within the disk.
  Items("PlaylistTree", "C_Playlist", "FullPath", {lists + "/a.m3u"});
  engine_->Set("PlaylistTree", "C_Playlist", "CommandTarget", lists + "/sub");
  Drop("PlaylistTree", "C_Playlist", "PlaylistTree", "C_Playlist");
  EXPECT_TRUE(Call("Move", "DND"));

  for (const auto& box : boxes_.Shown()) ADD_FAILURE() << box.caption << ": " << box.text;
  EXPECT_EQ(Read(album + "/song.wav"), "older");
  EXPECT_EQ(Read(album + "/song (2).wav"), "new");
  EXPECT_EQ(Read(album + "/moved.wav"), "moved");
  EXPECT_EQ(Read(lists + "/sub/a.m3u"), "list");
  // The exact set also rules out leftovers of an unfinished copy beside the three songs.
  EXPECT_EQ(Names(album), (std::set<std::string>{"moved.wav", "song (2).wav", "song.wav"}));
  EXPECT_EQ(Names(lists), std::set<std::string>{"sub"});
  EXPECT_EQ(Names(lists + "/sub"), std::set<std::string>{"a.m3u"});
  EXPECT_TRUE(fs::exists(folder_ / "song.wav"));
  EXPECT_FALSE(fs::exists(folder_ / "moved.wav"));
}

// Runs the test once for each disk in kTestDisks. The disk's name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Disks, FileOperationsOnDiskTest,
                         ::testing::ValuesIn(platform::fakes::kTestDisks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
