// The control itself: its table, Engine and Shutdown.
#include "commands/player_command.h"

#include <filesystem>
#include <fstream>

#include "commands/tests/command_fixture.h"

namespace {

using commandtest::CommandTest;
using commandtest::Log;

// Has no SetUp: each test calls Start itself, because several need their own option text before
// the engine runs.
class PlayerCommandTest : public CommandTest {};

TEST_F(PlayerCommandTest, EngineNewShowsTheVolumeAndSetsTheNormalRate) {
  SetVol(12000);
  Start();
  // The volume is read back instead of assuming 12000, so the test holds even if the device rounds
  // the value.
  const int32_t volume = GetVol();
  // Set away from the normal rate, so that the 44100 found later must come from Engine.
  KomSetVar(kom::kVarPitch, 0);
  Send("Engine", "new");
  EXPECT_EQ(Log(), (std::vector<std::string>{"MBM_VOLUMESLIDER.StepTo=" +
                                             std::to_string(volume)}));
  EXPECT_EQ(KomGetVar(kom::kVarPitch), 44100);
  EXPECT_TRUE(commands::VisualiserEnabled);
}

TEST_F(PlayerCommandTest, EngineNewTakesTheAnimationOptionOnlyWhenItIsOff) {
  for (const char* option : {"On", "Off"}) {
    Start(std::string("(Options (O_General (Option (Animation\n.Value = ") + option +
          "\n))))\n");
    // Starts out enabled in both rounds: "On" has to leave it so and "Off" has to clear it.
    commands::VisualiserEnabled = true;
    Send("Engine", "new");
    EXPECT_EQ(commands::VisualiserEnabled, std::string(option) == "On") << option;
  }
}

// Put in place of the real handler, it merely logs the call, so the test can count how often the
// writer type is handed on.
bool LogWriterFormat(engine::Control& control, const std::string& attribute,
                     const std::string& value) {
  return commandtest::LogAttribute(control, attribute, value);
}

TEST_F(PlayerCommandTest, EngineNewHandsTheWriterTypeOnOnlyWhenOneIsSet) {
  for (const char* writer : {"", "Cdrom"}) {
    Start(std::string("(Options (O_General (Option (WriterTyp\n.Value = ") + writer +
          "\n))))\n");
    // Exchanged after Start, which sets up the player and its table, and before Engine is sent.
    player_->attributeHandlers["SetWriterFormat"] = &LogWriterFormat;
    Log().clear();
    Send("Engine", "new");
    EXPECT_EQ(commandtest::CommandTest::Logged("PC_PlayerCommand.SetWriterFormat").size(),
              std::string(writer).empty() ? 0u : 1u)
        << writer;
  }
}

TEST_F(PlayerCommandTest, EngineNewForgetsTheLastAdvancedJobAndOtherValuesChangeNothing) {
  Start();
  player_->lastAdvancedJob = "7";
  KomSetVar(kom::kVarPitch, 30000);
  // Another value is accepted with true but does nothing; the job and the pitch set above must
  // survive it.
  EXPECT_TRUE(Call("Engine", "delete"));
  EXPECT_EQ(player_->lastAdvancedJob, "7");
  EXPECT_EQ(KomGetVar(kom::kVarPitch), 30000);
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(Call("Engine", "new"));
  // Cleared so that a new engine does not take a fresh job for one it has already advanced from.
  EXPECT_EQ(player_->lastAdvancedJob, "");
}

TEST_F(PlayerCommandTest, ShutdownDeletesTheStagingFolderAndTheBurnList) {
  Start();
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "tg-commands-shutdown";
  // Leftovers of an earlier run that broke off are removed, so the checks rest on the files made
  // here.
  fs::remove_all(root);
  fs::create_directories(root / "Tunegarden" / "album");
  std::ofstream(root / "Tunegarden" / "album" / "a.mp3") << "x";
  std::ofstream(root / "burnfertig.tmp") << "list";
  // A neighbour of both targets: Shutdown may delete the staging folder with its content and the
  // one list file, but nothing else beside them.
  std::ofstream(root / "keep.txt") << "mine";
  // Both paths are pointed into the test's folder before the call, since Shutdown deletes whatever
  // they name.
  player_->stagingFolder = (root / "Tunegarden").string();
  player_->burnListPath = (root / "burnfertig.tmp").string();
  EXPECT_TRUE(Call("Shutdown"));
  EXPECT_FALSE(fs::exists(root / "Tunegarden"));
  EXPECT_FALSE(fs::exists(root / "burnfertig.tmp"));
  EXPECT_TRUE(fs::exists(root / "keep.txt"));
  EXPECT_TRUE(Call("Shutdown"));  // what is gone already is passed over
  fs::remove_all(root);
}

TEST_F(PlayerCommandTest, CdCalcAcceptsAnyValueAndChangesNothing) {
  Start();
  EXPECT_TRUE(Call("CDCalc", "whatever"));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(JobSlot(), "");
}

TEST_F(PlayerCommandTest, TheTableHoldsTheBuiltCommands) {
  // A command is found by its name in this table, so a missing entry would make it unreachable
  // from the controls. Each name is checked singly and printed when it fails.
  Start();
  for (const char* command :
       {"Play", "PlayList", "PlaySingle", "PlayShell", "Stop", "Seek", "CDCalc", "SetVolume",
        "SetPitch", "SetJog", "ResetJog", "Cancel", "PlaySong", "NextSong", "PrevSong", "Loop",
        "Engine", "SwitchAnimation", "Shutdown", "Record", "Grab", "GrabWav", "GrabMp3", "Encode",
        "Decode"})
    EXPECT_EQ(player_->attributeHandlers.count(command), 1u) << command;
  EXPECT_EQ(player_->eventHandlers.count(base::EventClass::Command), 1u);
}

}  // namespace
