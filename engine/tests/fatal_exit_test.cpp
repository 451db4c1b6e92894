/*
 * Follows a fatal message to the end of the program: the box is shown, the shut-down steps run in
 * the order they were added, the global engine is torn down and the process exits with the fatal
 * code. The first test replaces the exit by an exception to look at the order from inside; the
 * others let a child process really end.
 */
#include "engine/fatal_exit.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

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
  // Not reached, because the step before it ends the program and the remaining steps are given up.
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
  // The statement runs in a child process, so the real exit ends only that child and the test
  // program goes on.
  EXPECT_EXIT(
      {
        platform::ScriptedMessageBox boxes;
        engine::FatalMessage("Critical Runtime Error", "class type < X > ist not registered");
      },
      ::testing::ExitedWithCode(engine::kFatalExitCode), "");
}

// The program's controls hear Engine = "delete" on a fatal end too, after the shut-down steps.
TEST(FatalExit, TheProgramsEngineIsTornDownAtTheEnd) {
  // The controls and steps write to standard error because that is the stream the pattern is
  // matched against. The pattern also demands the order: shut-down steps first, then the delete.
  // The class and the control exist only in the child process.
  EXPECT_EXIT(
      {
        platform::ScriptedMessageBox boxes;
        engine::ClassRegistry::Global().Register("Speaker", [] {
          auto control = std::make_unique<engine::Control>();
          control->attributeHandlers["Engine"] = [](engine::Control& self, const std::string&,
                                                    const std::string& value) {
            std::cerr << self.name << " Engine=" << value << std::endl;
            return true;
          };
          return control;
        });
        engine::TheEngine().FindOrCreate("Speaker", "P_Last");
        engine::AddShutdownStep([] { std::cerr << "shut-down steps" << std::endl; });
        engine::FatalMessage("database error", "cannot load file zrtdb.txt");
      },
      ::testing::ExitedWithCode(engine::kFatalExitCode), "shut-down steps.*P_Last Engine=delete");
}

}  // namespace
