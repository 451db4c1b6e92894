/*
 * Checks that ShowMessageBox hands each request to the responder in force: a ScriptedMessageBox
 * while one is alive, otherwise the built-in one. Scripted answers are queued first and then used
 * up one per box, while the requests are kept for inspection.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include "platform/fakes/scripted_message_box.h"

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
  // Icon and buttons are left out here, so the request's defaults apply.
  EXPECT_EQ(platform::ShowMessageBox({"second", "two"}), BoxAnswer::No);
  EXPECT_EQ(platform::ShowMessageBox({"third", "three"}), BoxAnswer::None);  // script used up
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
    // Takes over from the outer responder until the end of this block, without using up the Yes
    // queued there.
    platform::ScriptedMessageBox inner;
    inner.Answer(BoxAnswer::Cancel);
    EXPECT_EQ(platform::ShowMessageBox({"c", "t"}), BoxAnswer::Cancel);
  }
  EXPECT_EQ(platform::ShowMessageBox({"c", "t"}), BoxAnswer::Yes);
  // One, not two: the box shown inside the block went to the inner responder alone.
  EXPECT_EQ(outer.Shown().size(), 1u);
}

TEST(MessageBox, BuiltInResponderWritesToStandardErrorAndAnswersNone) {
  testing::internal::CaptureStderr();
  BoxAnswer answer = platform::ShowMessageBox({"database error", "cannot load file zrtdb.txt"});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, BoxAnswer::None);
  EXPECT_NE(err.find("database error"), std::string::npos);
  EXPECT_NE(err.find("cannot load file zrtdb.txt"), std::string::npos);
}

}  // namespace
