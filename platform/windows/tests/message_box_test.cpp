/*
 * Checks who answers a message box request, and which keys typed around a box's closing go on to
 * the program. A ScriptedMessageBox takes over ShowMessageBox while it lives: replies are queued
 * with Answer before the calls, handed out in order, and the requests are kept in Shown. Which
 * responder is current is state shared behind ShowMessageBox, so the objects' lifetimes decide who
 * answers. The key test opens no box and gives KeysAfterClosing its key lists directly.
 */
#include "platform/windows/message_box.h"

#include <gtest/gtest.h>

#include "platform/fakes/scripted_message_box.h"
#include "platform/sdl/message_box.h"

namespace {

using platform::BoxAnswer;
using platform::MessageBoxRequest;

TEST(MessageBox, ScriptedResponderRecordsBoxesAndAnswersInOrder) {
  platform::ScriptedMessageBox boxes;
  boxes.Answer(BoxAnswer::Retry);
  boxes.Answer(BoxAnswer::No);
  EXPECT_EQ(platform::ShowMessageBox({"first", "one", platform::BoxIcon::Error,
                                      platform::BoxButtons::RetryCancel}),
            BoxAnswer::Retry);
  EXPECT_EQ(platform::ShowMessageBox({"second", "two"}), BoxAnswer::No);
  EXPECT_EQ(platform::ShowMessageBox({"third", "three"}), BoxAnswer::None);  // script used up
  // The box that found no answer left is recorded too; a wrong count must stop here, before the
  // indexing below.
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0].caption, "first");
  EXPECT_EQ(boxes.Shown()[0].text, "one");
  EXPECT_EQ(boxes.Shown()[0].icon, platform::BoxIcon::Error);
  EXPECT_EQ(boxes.Shown()[0].buttons, platform::BoxButtons::RetryCancel);
  EXPECT_EQ(boxes.Shown()[2].caption, "third");
}

TEST(MessageBox, NestedRespondersRestoreTheOuterOne) {
  platform::ScriptedMessageBox outer;
  outer.Answer(BoxAnswer::Yes);
  {
    // The scope matters: inner has to be destroyed before the next request for outer to answer it.
    platform::ScriptedMessageBox inner;
    inner.Answer(BoxAnswer::Cancel);
    EXPECT_EQ(platform::ShowMessageBox({"c", "t"}), BoxAnswer::Cancel);
  }
  EXPECT_EQ(platform::ShowMessageBox({"c", "t"}), BoxAnswer::Yes);
  // The box inner answered is not recorded in outer.
  EXPECT_EQ(outer.Shown().size(), 1u);
}

// No scripted responder may be alive here, or it would take the request.
TEST(MessageBox, BuiltInResponderWritesToStandardErrorAndAnswersNone) {
  testing::internal::CaptureStderr();
  BoxAnswer answer = platform::ShowMessageBox({"database error", "cannot load file zrtdb.txt"});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, BoxAnswer::None);
  EXPECT_NE(err.find("database error"), std::string::npos);
  EXPECT_NE(err.find("cannot load file zrtdb.txt"), std::string::npos);
}

}  // namespace

// The keys a box's window received: those after the key that closed it are the program's.
TEST(MessageBox, KeysAfterTheClosingKeyAreHandedOn) {
  using platform::LoanedKey;
  auto press = [](const char* name) { return LoanedKey{name, "", true}; };
  auto release = [](const char* name) { return LoanedKey{name, "", false}; };
  // Every key leaves a trailing space, so a press and release of F1 read "+F1 -F1 ".
  auto names = [](const std::vector<LoanedKey>& keys) {
    std::string all;
    for (const LoanedKey& key : keys) all += (key.down ? "+" : "-") + key.name + " ";
    return all;
  };
  struct Case {
    const char* what;
    std::vector<LoanedKey> seen;
    bool escapeCloses;
    std::string handedOn;
  };
  // In the first row Return closes the box, so its press and release are dropped and F1 is left.
  // In the third Escape has already closed it, so the later Return is an ordinary key. Where no
  // key in the list closes the box, nothing is handed on.
  const std::vector<Case> cases = {
      {"F1 right after Return", {press("Return"), release("Return"), press("F1"), release("F1")},
       true, "+F1 -F1 "},
      {"Return's release without its press (pressed before the box)",
       {release("Return"), press("a"), release("a")}, true, ""},
      {"only the first closing key counts",
       {press("Escape"), release("Escape"), press("Return"), release("Return")}, true,
       "+Return -Return "},
      {"Escape where no button answers it", {press("Escape"), release("Escape"), press("F1")},
       false, ""},
      {"closed by the mouse: typed into the box", {press("a"), release("a")}, true, ""},
      {"a release left over from the box", {press("KP_Enter"), press("F1"), release("KP_Enter")},
       true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(platform::KeysAfterClosing(c.seen, c.escapeCloses)), c.handedOn) << c.what;
}
