// Runs the staged Install from a scratch medium with a scratch home, answering on standard input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "install/tests/installer_fixture.h"
#include "platform/fakes/eventually.h"

namespace install {
namespace {

using testing::FileExists;
using testing::InstText;
using testing::ReadText;
using testing::WriteText;

// Builds a medium on disk and runs the real program as a child process, so the tests see only its
// exit, its output and the files it leaves.
class InstallProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string staged = std::string(std::getenv("TG_STAGE")) + "/runtime/Install";
    ASSERT_TRUE(FileExists(staged)) << staged;
    platform::MakeFolders(medium + "runtime", 0755);
    // "Apps" exists before the installation, so the record written later has no made folder to
    // name and stays at one line.
    platform::MakeFolders(scratch / "home/Apps", 0700);
    std::filesystem::copy_file(staged, medium + "runtime/Install");
    WriteText(medium + "runtime/inst",
              InstText({{5, "Tunegarden"}, {12, "Apps"}, {15, "Uninstall"}, {22, "Start now?"}}));
    // The list names the installer and its two data files as well, because the uninstallation is
    // run from the installed copy.
    WriteText(medium + "runtime/iliste",
              "6\r\n#runtime\r\nruntime\\Install\r\nruntime/inst\r\nruntime/iliste\r\ntunegarden\r\n");
    WriteText(medium + "tunegarden", "program");
  }

  // Runs an Install with the scratch home and the given input; gives its exit status.
  int Run(const std::string& program, const std::string& argument, const std::string& input) {
    WriteText(scratch / "input", input);
    std::string home = scratch / "home";
    // Without a display variable the program has no window to open, and the XDG folders under the
    // scratch home keep menus and records out of the real one. The paths stand in single quotes
    // for the shell. "scratch / name" gives a string and binds tighter than +, so it needs no
    // brackets.
    std::string command = "cd / && env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home +
                          "' XDG_DATA_HOME='" + home + "/data' XDG_CONFIG_HOME='" + home +
                          "/config' XDG_STATE_HOME='" + home + "/state' XDG_RUNTIME_DIR='" + home +
                          "/run' '" + program + "' " + argument + " < '" + scratch / "input" +
                          "' > '" + scratch / "output" + "' 2>&1";
    return std::system(command.c_str());
  }

  // Must stay above "medium", whose initialiser uses it.
  platform::fakes::ScratchFolder scratch;
  std::string medium = scratch / "medium/";
};

TEST_F(InstallProgram, InstallsFromTheMediumAndUninstallsAgain) {
  std::string target = scratch / "home/Apps/Tunegarden";
  // "n" answers the question whether to start the program; the form stays open after a no, so one
  // more line follows for it.
  ASSERT_EQ(Run(medium + "runtime/Install", "", "i\nn\nc\n"), 0);
  std::string output = ReadText(scratch / "output");
  EXPECT_NE(output.find("Start now?"), std::string::npos) << output;
  EXPECT_EQ(ReadText(target + "/tunegarden"), "program");
  EXPECT_TRUE(FileExists(target + "/runtime/Install"));
  EXPECT_EQ(ReadText(scratch / "home/state/tunegarden/wubomp3.inf"), "\"" + target + "/\"\r\n");
  std::string entry = scratch / "home/data/applications/tunegarden-Tunegarden-Uninstall.desktop";
  EXPECT_NE(ReadText(entry).find("Exec=\"" + target + "/runtime/Install\" \"d\""),
            std::string::npos);

  // "y" confirms the removal and the empty line answers the closing message. The installed copy is
  // run here, so its own folder cannot be emptied until it has ended.
  ASSERT_EQ(Run(target + "/runtime/Install", "d", "y\n\n"), 0);
  // The clean-up script runs on its own once the installer has ended.
  platform::fakes::Eventually([&] { return !FileExists(target); }, platform::fakes::kGuard,
                              std::chrono::milliseconds(50));
  EXPECT_FALSE(FileExists(target)) << ReadText(scratch / "output");
  EXPECT_FALSE(FileExists(entry));
  // The record outlives the uninstallation.
  EXPECT_TRUE(FileExists(scratch / "home/state/tunegarden/wubomp3.inf"));
}

TEST_F(InstallProgram, EndOfInputEndsTheFormWithoutInstalling) {
  ASSERT_EQ(Run(medium + "runtime/Install", "", ""), 0);
  EXPECT_FALSE(FileExists(scratch / "home/Apps/Tunegarden"));
  // The filler texts beginning with "t2" show that the form was printed before the input ran out.
  EXPECT_NE(ReadText(scratch / "output").find("t2"), std::string::npos);
}

}  // namespace
}  // namespace install
