#include "engine/fatal_exit.h"

#include <gtest/gtest.h>

#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;

TEST(FatalExit, MessageThenShutDownStepsOnceThenANonZeroExit) {
  enginetest::ThrowingExit exit;
  platform::ScriptedMessageBox boxes;
  Lines steps;
  engine::AddShutdownStep([&] { steps.push_back("fonts"); });
  engine::AddShutdownStep([&] {
    steps.push_back("worker");
    // A step that fails fatally itself must not run the steps again.
    engine::EndProgram(engine::kFatalExitCode);
  });
  engine::AddShutdownStep([&] { steps.push_back("never reached"); });
  try {
    engine::FatalMessage("database error", "cannot load file zrtdb.txt");
    ADD_FAILURE() << "the program went on";
  } catch (const engine::ProgramEndRequested& end) {
    EXPECT_EQ(end.exitCode, engine::kFatalExitCode);
  }
  EXPECT_EQ(steps, (Lines{"fonts", "worker"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].buttons, platform::BoxButtons::Ok);
  EXPECT_NE(engine::kFatalExitCode, 0);
}

TEST(FatalExit, TheDefaultExitEndsTheProcessWithTheCode) {
  EXPECT_EXIT(
      {
        platform::ScriptedMessageBox boxes;
        engine::FatalMessage("Critical Runtime Error", "class type < X > ist not registered");
      },
      ::testing::ExitedWithCode(engine::kFatalExitCode), "");
}

}  // namespace
