/*
 * Checks how bracketed group commands become desktop menu files. Execute takes one command at a
 * time and remembers the group created last, so later item commands need no group name. The tests
 * then read the entry, menu and directory files back from a scratch folder. A command that cannot
 * be carried out returns false.
 */
#include "install/program_group.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "install/tests/installer_fixture.h"

namespace install {
namespace {

using testing::FileExists;
using testing::ReadText;
using testing::WriteText;

// Each argument gets its own double quotes, with a backslash before a dollar sign, backquote,
// double quote or backslash inside them. A percent sign is doubled because a single one starts a
// field code in an Exec line.
TEST(DesktopExec, QuotesAndEscapesEveryArgument) {
  EXPECT_EQ(DesktopExec({"/opt/a b/prog", "d"}), "\"/opt/a b/prog\" \"d\"");
  EXPECT_EQ(DesktopExec({"/x/$HOME`id`\"q\\"}), "\"/x/\\$HOME\\`id\\`\\\"q\\\\\"");
  EXPECT_EQ(DesktopExec({"/x/100%"}), "\"/x/100%%\"");
}

TEST(ProgramGroups, BuildsAndRemovesAMenuGroup) {
  platform::fakes::ScratchFolder scratch;
  std::string program = scratch / "p/tunegarden";
  platform::MakeFolders(scratch / "p", 0755);
  WriteText(program, "#!/bin/sh\n");
  ::chmod(program.c_str(), 0755);
  ProgramGroups groups({scratch / "data", scratch / "config"});
  // Refused because no group has been created yet; the same command form succeeds after
  // CreateGroup.
  EXPECT_FALSE(groups.Execute("[AddItem(\"" + program + "\", Early,,,)]"));
  ASSERT_TRUE(groups.Execute("[CreateGroup(My Group,/s/MMP3ZRT.GRP)]"));
  ASSERT_TRUE(groups.Execute("[AddItem(\"" + program + "\", Player,,,)]"));
  ASSERT_TRUE(groups.Execute("[AddItem(\"" + scratch / "p/help.html" + "\", Help,,,)]"));

  std::string player = ReadText(groups.ItemPath("My Group", "Player"));
  EXPECT_NE(player.find("Name=Player\n"), std::string::npos);
  // The program is a file with its execute bits set and is run directly. help.html is not, so its
  // entry opens it through xdg-open.
  EXPECT_NE(player.find("Exec=\"" + program + "\"\n"), std::string::npos);
  EXPECT_NE(player.find("Path=" + scratch / "p" + "\n"), std::string::npos);
  // The category that ties the entry to its group has the blank replaced, "My Group" becoming
  // "My_Group", while the shown name keeps it.
  EXPECT_NE(player.find("Categories=AudioVideo;Audio;X-tunegarden-My_Group;"), std::string::npos);
  std::string help = ReadText(groups.ItemPath("My Group", "Help"));
  EXPECT_NE(help.find("Exec=\"xdg-open\" \"" + scratch / "p/help.html" + "\"\n"), std::string::npos);
  EXPECT_NE(ReadText(groups.MenuFilePath("My Group")).find("<Name>My Group</Name>"),
            std::string::npos);
  EXPECT_NE(ReadText(groups.DirectoryEntryPath("My Group")).find("Name=My Group"),
            std::string::npos);

  // On its own, ReplaceItem just removes the old entry; a following AddItem would write the new
  // one.
  ASSERT_TRUE(groups.Execute("[ReplaceItem(Help)]"));
  EXPECT_FALSE(FileExists(groups.ItemPath("My Group", "Help")));

  // Help is already gone at this point, so deleting the group has to clear Player and the group's
  // own two files.
  ASSERT_TRUE(groups.Execute("[DeleteGroup(My Group)]"));
  EXPECT_FALSE(FileExists(groups.ItemPath("My Group", "Player")));
  EXPECT_FALSE(FileExists(groups.MenuFilePath("My Group")));
  EXPECT_FALSE(FileExists(groups.DirectoryEntryPath("My Group")));
}

TEST(ProgramGroups, MalformedCommandsAreRefused) {
  platform::fakes::ScratchFolder scratch;
  ProgramGroups groups({scratch / "data", scratch / "config"});
  for (const char* command : {"", "CreateGroup(x)", "[CreateGroup x]", "[Explode(x)]",
                              "[CreateGroup()]", "[AddItem(relative, x,,,)]"})
    EXPECT_FALSE(groups.Execute(command)) << command;
  // The command is well formed, but with both menu folders empty there is nowhere to put the
  // group.
  ProgramGroups homeless({"", ""});
  EXPECT_FALSE(homeless.Execute("[CreateGroup(x,y)]"));
}

}  // namespace
}  // namespace install
