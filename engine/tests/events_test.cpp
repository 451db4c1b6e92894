/*
 * Checks how SendEvent chooses a handler and what happens when that handler fails, using a small
 * struct in place of a real window. The class stored in the record selects the handler, and the
 * Dispatch handler receives what has none of its own. Sending with dispatchevent as the template
 * argument goes straight to Dispatch. A disabled window gets nothing, and an exception from a
 * handler is reported and swallowed unless it asks for the end of the program.
 */
#include "engine/event_delivery.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/fatal_exit.h"

namespace {

// The two members SendEvent needs of a window; handlers record what reached them.
struct FakeWindow {
  bool eventsEnabled = true;
  // A class without an entry here has no handler, which is the case that falls back to Dispatch.
  std::map<base::EventClass, bool (*)(FakeWindow&, base::event&)> handlers;
  std::vector<std::string> seen;
};

// The cast relies on this handler being registered under Command only and being sent commandevent
// records. The words throw and end choose the two failure paths; any other word is recorded.
bool OnCommand(FakeWindow& window, base::event& record) {
  auto& command = static_cast<base::commandevent&>(record);
  if (command.command == "throw") throw std::runtime_error("handler failed");
  if (command.command == "end") throw engine::ProgramEndRequested{1};
  window.seen.push_back("command " + command.command);
  return true;
}

// Records the number of the record's own class, so a test can tell which event came through the
// fallback.
bool OnDispatch(FakeWindow& window, base::event& record) {
  window.seen.push_back("dispatch " + std::to_string(static_cast<int>(record.eventClass)));
  return true;
}

TEST(SendEvent, TheInstanceClassChoosesTheHandlerAndDispatchTakesTheRest) {
  FakeWindow window;
  window.handlers[base::EventClass::Command] = &OnCommand;
  window.handlers[base::EventClass::Dispatch] = &OnDispatch;
  base::commandevent tick("timer");
  engine::SendEvent<base::commandevent>(tick, window);
  base::mousedownevent press;
  // The template argument says mouse up but the record is a mouse down. No handler exists for it,
  // so it must reach Dispatch with the number of MouseDown.
  engine::SendEvent<base::mouseupevent>(press, window);  // routed by the record's own class
  EXPECT_EQ(window.seen,
            (std::vector<std::string>{
                "command timer",
                "dispatch " + std::to_string(static_cast<int>(base::EventClass::MouseDown))}));
}

TEST(SendEvent, TheDispatchInstanceSkipsTheWindowsOwnHandler) {
  FakeWindow window;
  window.handlers[base::dispatchevent::kClass] = &OnDispatch;
  window.handlers[base::EventClass::Command] = &OnCommand;
  base::commandevent tick("timer");
  engine::SendEvent<base::dispatchevent>(tick, window);
  EXPECT_EQ(window.seen, std::vector<std::string>{
                             "dispatch " + std::to_string(static_cast<int>(base::EventClass::Command))});
}

TEST(SendEvent, DisabledWindowOrNoHandlerDeliversNothing) {
  FakeWindow window;
  window.handlers[base::EventClass::Command] = &OnCommand;
  base::commandevent tick("timer");
  base::keydownevent key;
  engine::SendEvent<base::keydownevent>(key, window);  // no handler, no dispatch
  window.eventsEnabled = false;
  // A handler for Command exists, so only the disabled flag can stop this one; the key before it
  // was lost for lack of a handler.
  engine::SendEvent<base::commandevent>(tick, window);
  EXPECT_TRUE(window.seen.empty());
}

TEST(SendEvent, AThrowingHandlerPrintsEventCrashedAndTheNextTickArrives) {
  FakeWindow window;
  window.handlers[base::EventClass::Command] = &OnCommand;
  base::commandevent bad("throw");
  base::commandevent tick("timer");
  testing::internal::CaptureStdout();
  engine::SendEvent<base::commandevent>(bad, window);
  engine::SendEvent<base::commandevent>(tick, window);
  // The text appears once for two events, and the second event is still delivered, so one failure
  // does not disable the window.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "event crashed\n");
  EXPECT_EQ(window.seen, std::vector<std::string>{"command timer"});
}

TEST(SendEvent, ARequestedEndOfTheProgramPassesThrough) {
  FakeWindow window;
  window.handlers[base::EventClass::Command] = &OnCommand;
  base::commandevent end("end");
  // The general catch for failing handlers must let this type through, or a fatal error raised
  // inside a handler would be printed as a crash and the program would go on.
  EXPECT_THROW(engine::SendEvent<base::commandevent>(end, window), engine::ProgramEndRequested);
}

TEST(EventRecords, StartAtZeroWithTheirClass) {
  base::dropevent drop;
  EXPECT_EQ(drop.eventClass, base::EventClass::Drop);
  EXPECT_FALSE(drop.consumed);
  EXPECT_EQ(drop.moving + drop.moved + drop.firstMove + drop.dropped + drop.iconShown, 0);
  base::keydownevent key;
  EXPECT_EQ(key.eventClass, base::EventClass::KeyDown);
  EXPECT_EQ(key.character + key.keyCode + key.modifier, 0);
  base::resizeevent resize;
  EXPECT_EQ(resize.kind, 0);
  EXPECT_TRUE(resize.window.empty());
}

}  // namespace
