// The program runs from a read-only program folder and keeps every file it writes in the user's
// own folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey {
namespace {

// Every entry of a folder tree with its size and change time.
std::map<std::string, std::pair<uintmax_t, long>> Snapshot(const fs::path& top) {
  std::map<std::string, std::pair<uintmax_t, long>> entries;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    entries[fs::relative(entry.path(), top).string()] = {uintmax_t(st.st_size), long(st.st_mtime)};
  }
  return entries;
}

// The close button of the main window, window-relative.
constexpr Point kClose{730, 20};

TEST(Places, TheProgramRunsFromAReadOnlyFolderAndWritesOnlyIntoTheUsersFolders) {
  Session session({.read_only_stage = true});
  ASSERT_TRUE(session.Ready()) << session.Problem();
  const auto before = Snapshot(session.ProgramFolder());
  const std::string song = (session.MusicFolder() / "tone.wav").string();
  ASSERT_TRUE(WriteToneWav(song, {550, 6, 0.5}));

  ASSERT_TRUE(session.Start({song}));
  auto window = session.WaitForMainWindow();
  ASSERT_TRUE(window) << session.Output();
  EXPECT_TRUE(WaitFor([&] { return session.WorkerAudio().Playing(550); }))
      << session.Output();
  session.input().Click(window->At(kClose));
  EXPECT_TRUE(session.WaitForExit()) << "the program did not end on its close button";

  EXPECT_EQ(Snapshot(session.ProgramFolder()), before) << "the program folder changed";
  // The options it keeps at its end are in the user folder.
  EXPECT_TRUE(fs::exists(session.UserFolder() / "tunegarden.opt")) << session.Output();
  EXPECT_EQ(fs::status(session.UserFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
}  // namespace journey
